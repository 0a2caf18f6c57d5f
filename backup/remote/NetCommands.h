// The remote-copy form's logic without widgets: its panels and the state of
// the controls the buttons change, and the nine button handlers, each one
// request through the exchange. TNetF only mirrors this state on screen.
#pragma once

#include "backup/remote/RemoteExchange.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Database;
class SqlQueryModel;
} // namespace platform

namespace backup {
class BackupHost;
}

namespace backup::remote {

namespace nettexts {
inline const QString kTransmitereDate = QStringLiteral("Transmitere date");
inline const QString kSalvarePeServer = QStringLiteral("Salvare pe server");
inline const QString kSalvareaNu = QStringLiteral("Salvarea nu s-a facut!");
inline const QString kCloseRemark = QStringLiteral("Salvare la inchiderea programului.");
inline const QString kTerminat = QStringLiteral("Terminat.");
inline const QString kEmailIncorect = QStringLiteral("Email incorect!!");
inline const QString kLipsesteParola = QStringLiteral("Lipseste parola!!");
inline const QString kCodIncorect = QStringLiteral("Cod incorect!");
inline const QString kNicioParola = QStringLiteral("Nu ati scris nicio parola!");
} // namespace nettexts

// Panel positions in the flag text of ShowPanels, and their heights on the form.
enum NetPanel { Panel2 = 0, Panel1 = 1, Panel4 = 2, Panel5 = 3, Panel6 = 4 };
inline constexpr int kPanelHeights[] = {150, 84, 64, 56, 260};
inline constexpr int kPanel3Height = 56; // the progress panel
inline constexpr int kFormBaseHeight = 30;

bool panelShown(const QString &flags, NetPanel panel);
// 30 plus the heights of the shown panels.
int formHeight(const QString &flags);

// TNetF.CheckEmail.
bool CheckEmail(const QString &text);
// The remark a store is sent with: collapsed, "***" when empty, at most 120 characters.
QString storeRemark(const QString &answer);

// What the form shows, as the handlers leave it.
struct NetState
{
    QString flags = QStringLiteral("100000");
    bool progressShown = false; // Panel3
    QString descr;
    // The login panel.
    QString email;
    QString pass;
    bool memoCheck = false;
    bool sendPassShown = false;
    // The code panel.
    QString codConf = QStringLiteral("0");
    bool checkCodShown = true;
    // The account panel.
    QString emailL;
    QString dataInL;
    // Enabled state of what the handlers disable while a request runs. The
    // list handlers disable every panel, but never the form's closing.
    bool panel2Enabled = true;
    bool panel1Enabled = true;
    bool passChangeEnabled = true;
    bool panelsEnabled = true;
    // The list.
    bool loadSBEnabled = false;
    bool delSBEnabled = false;
    int s1Row = -1;

    int height() const { return formHeight(flags) + (progressShown ? kPanel3Height : 0); }
};

// What the handlers need beside the exchange: the backup host (folders, the
// message form, the save and restore, the quit request) and the dialogs.
struct NetSurroundings
{
    // The validation balloon on a control named as in the form ("Email", "Pass", "CodConf").
    std::function<void(const QString &control, const QString &text)> showProblem;
    // The input dialog (caption, prompt); nullopt when cancelled.
    std::function<std::optional<QString>(const QString &caption, const QString &prompt)> inputQuery;
    // TEditPassF.Execute: the new password, nullopt when not accepted.
    std::function<std::optional<QString>()> editPass;
    // Called after every change of the state, so the form can mirror it and let messages run.
    std::function<void()> changed;
    // Closes the form (after a close-time store).
    std::function<void()> closeForm;
};

class NetCommands
{
public:
    NetCommands(backup::BackupHost &host, RemoteExchange &exchange, NetSurroundings surroundings);
    ~NetCommands();

    NetState state;

    // TNetF.Execute before the form shows: the login panel, the remembered account.
    void Execute(const QString &archive);
    void ShowPanels(const QString &flags);

    void LoginBClick();
    void CheckCodBClick();
    void SendPassBClick();
    void PassChangeBClick();
    void SaveButClick();
    // The store behind SaveButClick: `archive` (empty: a fresh archive of the
    // data folder) sent with `remark` (none: the close-time remark for a
    // given archive, or the one the user is asked for).
    void storeArchive(const QString &archive, const std::optional<QString> &remark);
    void LoadButClick();
    void DelSBClick();
    void LoadSBClick();
    void BackButClick();
    // TNetF.FormClose: ends a running request; afterwards the list is closed.
    void FormClose();

    // `S1`: the stored backups with DATAS and ORAS; null while the list is closed.
    platform::SqlQueryModel *S1() const { return m_s1.get(); }
    const QString &archive() const { return m_archive; }
    QString stocPath() const;

private:
    bool request(const QStringList &commands, const QStringList &attachments = {});
    void applyReply();
    void failed();
    void changed();
    int mesaj(const QString &title, const QString &text, int kind, int buttons);
    // A request of the list handlers, every panel disabled meanwhile.
    bool listRequest(const QString &line);
    // The selected backup's id once the user said Da; empty otherwise.
    QString confirmSelected(const QString &title, const QString &question);
    void openS1();
    void queryS1();
    void closeS1();
    QString currentId() const;
    QString localIni() const;

    backup::BackupHost &m_host;
    RemoteExchange &m_exchange;
    NetSurroundings m_env;
    QString m_archive;
    std::unique_ptr<platform::Database> m_listDb;
    std::unique_ptr<platform::SqlQueryModel> m_s1;
};

} // namespace backup::remote
