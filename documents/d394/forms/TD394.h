// The dialog of declaration 394 ("Declaratia 394 - TVA"): the declarant's,
// representative's and preparer's data and the period, checked and remembered.
#pragma once

#include "documents/d394/Figures.h"
#include "documents/d394/Run.h"
#include "documents/d394/Settings.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace controls {
class TCNPEdit;
class TFadeButton;
class TNumericF;
} // namespace controls

namespace frame {
class SettingsStore;
}
namespace platform {
class Database;
}

namespace d394 {

class TD394 : public QDialog
{
    Q_OBJECT

public:
    // today fills the year list (its year and the one before) and serves check 1.
    TD394(frame::SettingsStore &store, const QDate &today, QWidget *parent = nullptr);

    void LoadSettings();
    void SaveSettings();
    // The controls' values as the checks and the settings take them.
    StoredValues Values() const;
    // The document's texts: the dialog's values and the type's letter.
    Declarant DeclarantValues() const;
    // Runs the checks; on a failure shows its balloon on its control and stays open.
    void MemoButClick();

    // The whole run: dialog, settings, period, folder, the document, the closing
    // message and the folder opened. sales gives the period's rows of the sales journal.
    void Execute(platform::Database &db, const SalesSource &sales);
    // What follows the accepted dialog: from the period to the opened folder.
    void Run(platform::Database &db, const SalesSource &sales);

    bool Accepted = false;
    // The user's side of Execute; the platform's folder chooser and the message form unless set.
    std::function<QString()> chooseFolder;
    std::function<bool(const QString &text)> askReplace;
    std::function<void(const QString &title, const QString &text, bool error)> tell;
    // The balloon of a failed check; the frame's balloons unless a test sets its own.
    std::function<void(QWidget *control, const QString &text)> problem;

    QComboBox *Tip_D394 = nullptr;
    QComboBox *Luna = nullptr;
    QComboBox *An = nullptr;
    controls::TNumericF *CUI = nullptr;
    controls::TNumericF *Caen = nullptr;
    QLineEdit *Den = nullptr;
    QLineEdit *Adresa = nullptr;
    QLineEdit *Telefon = nullptr;
    QLineEdit *DenR = nullptr;
    QLineEdit *Functie_reprez = nullptr;
    QLineEdit *adresaR = nullptr;
    QCheckBox *tip_intocmit = nullptr;
    QLineEdit *den_intocmit = nullptr;
    controls::TCNPEdit *cif_intocmit = nullptr;
    QLineEdit *calitate_intocmit = nullptr;
    controls::TFadeButton *MemoBut = nullptr;
    controls::TFadeButton *CancelBut = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setValues(const StoredValues &stored);
    QWidget *control(const QString &name) const;

    frame::SettingsStore &m_store;
    QDate m_today;
};

} // namespace d394
