// The administration form: tariffs, penalties, sewerage, subscription,
// company data, the templates, the automatic backup folder and the network
// data folder. It edits a copy of the live settings; only "Salveaza si
// inchide" stores them, and every way of closing loads the stored ones again.
#pragma once

#include "frame/core/AdminSettings.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QStackedWidget;
class QTabWidget;

namespace controls {
class TNumericF;
class TConvexButton;
class TFadeButton;
} // namespace controls

namespace frame {

class AccountsPanel;
class Frame;
class PasswordPanel;

class TForm4 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm4(Frame &frame, QWidget *parent = nullptr);

    // Shows the form for editing; afterwards the stored settings are loaded again.
    void ShowAdmin();
    // Loads the live settings from the stores and shows them.
    void LoadSettings();
    // "Salveaza si inchide": stores the settings; a bad company field keeps the
    // form open with a balloon on it (what was stored before it stays stored).
    void SaveIni();

    void ShowTariffMode(QRadioButton *clicked);
    void AutoCompletL();
    void EditModele(int row);
    void IniModele(int row);
    void SetAutoSave();
    void DelAutoSave();
    void ModiCaleBClick();
    void DelCaleBClick();

    // The folder chooser and the end of the program; tests put their own here.
    std::function<QString(QWidget *, const QString &caption)> chooseFolder;
    std::function<void()> endApplication;

    QTabWidget *PageControl1 = nullptr;
    QLineEdit *DenumApa = nullptr, *CodApa = nullptr, *DenumCanal = nullptr, *CodCanal = nullptr;
    QRadioButton *PretFixC = nullptr, *PretVarC = nullptr, *PretOmV = nullptr;
    controls::TNumericF *PretUApa = nullptr;
    QStackedWidget *PageControl2 = nullptr;
    controls::TNumericF *Prag[3] = {}, *Pret[4] = {}, *Om[3] = {};
    QLabel *Label18 = nullptr, *Label25 = nullptr;
    QCheckBox *Penal = nullptr;
    controls::TNumericF *ZiPen = nullptr, *PenProc = nullptr;
    QComboBox *PenPe = nullptr;
    controls::TNumericF *PretUC = nullptr, *ProcVal = nullptr;
    QRadioButton *CanalMc = nullptr, *CanalFix = nullptr, *CanalPers = nullptr, *CanalProc = nullptr;
    QCheckBox *CuTVA = nullptr, *PenalRound = nullptr, *AbDA = nullptr;
    controls::TNumericF *AbVal = nullptr;
    QLineEdit *AbonamentNume = nullptr;
    QLabel *CaleSalvari = nullptr, *CaleServer = nullptr;
    controls::TConvexButton *ConvexButton5 = nullptr, *ConvexButton6 = nullptr, *ModiCaleB = nullptr,
                            *DelCaleB = nullptr;
    QLineEdit *DenumSoc = nullptr, *CodFisc = nullptr, *Localit = nullptr, *Adresa = nullptr;
    QComboBox *Jud = nullptr;
    controls::TFadeButton *MBut1 = nullptr, *FadeButton2 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    // "Conturi Banci" on the "Date Facturare" tab, " Schimbare parola  " on "Setari".
    AccountsPanel *Accounts = nullptr;
    PasswordPanel *Password = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildSettingsTab();
    QWidget *buildCompanyTab();
    void buildTemplateMenu();
    void show(const AdminSettings &s);
    AdminSettings edited() const;
    QString templateFile(int row) const;

    Frame &m_frame;
};

} // namespace frame
