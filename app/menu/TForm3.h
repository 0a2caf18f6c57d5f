// The main menu: one row of command buttons across the top of the screen and
// the status bar. Most buttons stay hidden until the administrator unlocks
// them; closing the menu ends the program after its audit record.
#pragma once

#include "frame/forms/Frame.h"

#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QMenu;

namespace controls {
class TFadeButton;
}
namespace platform {
class Statement;
}

namespace frame {

class TForm4;

// What the backup offered at close answers.
enum class CloseAnswer { Quit, StayOpen };

class TForm3 : public MainWindowPlaceholder
{
    Q_OBJECT

public:
    explicit TForm3(Frame &frame, QWidget *parent = nullptr);
    ~TForm3() override;

    // The date, at the other end of the strip from the balloon that points at "Administrare".
    QWidget *StartBalloonAnchor() override;

    // "Administrare": unlocks, or opens the administration once unlocked.
    void MB5Click();
    void ShowAdminButtons();
    // "Facturi. Consumuri.": the tariff guard, then the distribution form.
    void MB1Click();
    void Declaratia3941Click();
    void Listaconsumatorilorcucanalizare1Click();
    void Istoriculmodificarilordatelor1Click();
    void ListaClick(int mode);
    void ListaIncasari(int mode);
    void ListaConsumuri1Click();
    void Balantaanalitica1Click();
    void BalantaSintetica1Click();
    void BorderouConsumuriapafacturate1Click();
    // The report entry of that caption, in the menu or a submenu; null when there is none.
    QAction *ReportEntry(const QString &caption) const;
    void Timer1Timer();

    bool AdminUnlocked() const { return m_adminUnlocked; }
    // The administration form, made at the first need (the settings exist by then).
    TForm4 &Admin();

    // The backup offered at close; unset, closing quits.
    std::function<CloseAnswer()> closeBackup;
    // Fills a workbook template with the rows of a statement and opens it;
    // unset, "Lista consumatorilor cu canalizare" stays disabled.
    std::function<void(const QString &workbook, platform::Statement &rows)> fillTemplate;
    // "Listeaza facturi" of the distribution form; unset, its button stays disabled.
    std::function<void(QWidget *parent)> listInvoices;
    // The screens of the other buttons; an unset one leaves its button disabled.
    std::function<void()> openRecords, openSupplierInvoices, openCashRegister, openBackup, openDeclaration394;
    // The reports of "Rapoarte": each asks for its values and writes its workbook; an unset
    // one leaves its entry disabled. The balances and the collections take the mode (1, 2, 3).
    std::function<void(int mode)> listBalances, listReceipts;
    std::function<void()> salesJournal, analyticBalance, syntheticBalance, waterBordereau;
    // "Lista Facturi neincasate - Penalitati" and the consumer situations: each asks for its values.
    std::function<void()> unpaidPenalties, listToCollect, detailedSituation, summarySituation;
    // The password prompt; empty when cancelled. Tests put their own here.
    std::function<std::optional<QString>()> askPassword;
    // The end of the program: the event loop stops.
    std::function<void()> quit;

    // Enables the entries whose actions are set; call after setting them.
    void UpdateEntries();
    // The audit record of the program's end, "Inchidere Program.", written once: by the close,
    // or by the end the session asked for (a logout's SIGTERM), which asks no questions.
    void LogClose();

    controls::TFadeButton *MB0 = nullptr, *MB1 = nullptr, *MB2 = nullptr, *MB3 = nullptr, *MB4 = nullptr,
                          *MB5 = nullptr, *MB6 = nullptr, *MB8 = nullptr;
    QLabel *Label1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Listaconsumatorilorcucanalizare1 = nullptr, *Declaratia3941 = nullptr,
            *Istoriculmodificarilordatelor1 = nullptr;
    QTimer Timer1;

    // Along the top of the screen, its whole width, title bar included.
    void DockToTop();

    // Whether the start-up opened the data; when it did not, says so under the action's title.
    bool DataOpen(const QString &title);

protected:
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    controls::TFadeButton *addButton(const QString &caption, const QString &hint, QChar symbol);
    void tell(const QString &title, const QString &text);
    // Runs a report of "Rapoarte" when it is set and the data is open.
    void runReport(const std::function<void()> &report);
    void writeLog(const QString &action);

    Frame &m_frame;
    std::unique_ptr<TForm4> m_admin;
    QImage m_unlocked, m_locked;
    bool m_adminUnlocked = false;
    bool m_shown = false;
    // The window manager's frame, left and right, when the menu was last docked.
    int m_frameWidth = 0;
    bool m_closeLogged = false;
};

} // namespace frame
