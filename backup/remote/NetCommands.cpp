/*
 * Drives the remote-copy form: its button handlers check the fields in `state`, send commands to
 * the service and choose the panels to show from the reply. Requests go through request(), after
 * which applyReply() copies the answer into `state` or failed() shows the exchange's error.
 * Changes to `state` reach the window through changed(). The list of stored copies is a table in
 * the temp folder, read through its own connection between openS1() and closeS1(). Execute() comes
 * first: it sets the starting panels, the archive to store and the remembered account.
 */
#include "backup/remote/NetCommands.h"

#include "backup/archive/FileOps.h"
#include "backup/remote/LocalSet.h"
#include "backup/service/BackupHost.h"
#include "backup/service/SaveRestore.h"
#include "frame/core/Checks.h"
#include "platform/ini/IniFile.h"
#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"
#include "platform/sql/SqlQueryModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace backup::remote {

namespace {

const QLatin1Char CR('\r');

// '@' is not among them, so CheckEmail() also refuses a second '@' in the domain.
bool emailChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' ||
           u == '.' || u == '_';
}

// DATAORA counts days from 1899-12-30 with the time of day as the fraction;
// 25569 of them lie before 1970-01-01. Rounded to the second, so that a
// stored 12:00 that reads as 11:59:59.9999 shows as 12:00:00.
const char *const kListQuery =
    "SELECT IDSTOC, DATAORA, OBS,"
    " strftime('%d.%m.%Y', CAST(round((DATAORA - 25569) * 86400) AS INTEGER), 'unixepoch') AS DATAS,"
    " strftime('%H:%M:%S', CAST(round((DATAORA - 25569) * 86400) AS INTEGER), 'unixepoch') AS ORAS"
    " FROM Stoc";

} // namespace

// Padding makes a missing digit read as hidden: "00110" still answers for index 5. Any character
// other than '0' means shown.
bool panelShown(const QString &flags, NetPanel panel)
{
    const QString padded = flags + QStringLiteral("00000");
    return padded.at(int(panel)) != QLatin1Char('0');
}

// Only the panels listed here add height; a panel added to the form must join this list.
int formHeight(const QString &flags)
{
    int height = kFormBaseHeight;
    for (NetPanel p : {Panel2, Panel1, Panel4, Panel5, Panel6})
        if (panelShown(flags, p))
            height += kPanelHeights[p];
    return height;
}

// With '@' at index 3, the earliest allowed, the text needs 9 characters or more, so at least 5
// follow the '@'. A missing '@' gives index -1 and fails the same test.
bool CheckEmail(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    // 1-based: position 4 or later, and at most the length minus 5.
    if (at < 3 || at + 1 > text.size() - 5)
        return false;
    const QString domain = text.mid(at + 1);
    for (const QString &part : {text.left(at), domain})
        for (QChar c : part)
            if (!emailChar(c))
                return false;
    const qsizetype dot = domain.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    // For the domain "abc.ro" this is 6 - 3 - 1 = 2.
    const qsizetype after = domain.size() - dot - 1;
    return after == 2 || after == 3;
}

// Never returns an empty text, so "/PUT_FILE" always has a value. The cut to 120 comes after the
// spaces are collapsed.
QString storeRemark(const QString &answer)
{
    const QString remark = frame::CollapseSpaces(answer);
    return remark.isEmpty() ? QStringLiteral("***") : remark.left(120);
}

// The exchange is held by reference and its callbacks capture `this`, so it must outlive this
// object; the destructor takes the callbacks off again.
NetCommands::NetCommands(backup::BackupHost &host, RemoteExchange &exchange, NetSurroundings surroundings)
    : m_host(host), m_exchange(exchange), m_env(std::move(surroundings))
{
    m_exchange.onDescr = [this](const QString &text) {
        state.descr = text;
        changed();
    };
    m_exchange.onBusy = [this](bool shown) {
        state.progressShown = shown;
        changed();
    };
}

// closeS1() can still call the window's `changed` hook, so whatever that hook uses must exist
// until here.
NetCommands::~NetCommands()
{
    closeS1();
    m_exchange.onDescr = nullptr;
    m_exchange.onBusy = nullptr;
}

void NetCommands::changed()
{
    if (m_env.changed)
        m_env.changed();
}

int NetCommands::mesaj(const QString &title, const QString &text, int kind, int buttons)
{
    return m_host.mesaj(title, text, kind, buttons);
}

QString NetCommands::localIni() const
{
    return QDir(m_host.localDataFolder()).filePath(QStringLiteral("Ixo.i"));
}

QString NetCommands::stocPath() const
{
    return QDir(m_host.tempFolder()).filePath(QStringLiteral("Stoc.dbf"));
}

void NetCommands::ShowPanels(const QString &flags)
{
    state.flags = flags;
    changed();
}

// A non-empty archive makes this a close-time run: LoginBClick() then stores it as soon as the
// login succeeds. With an empty one the user picks the next step.
void NetCommands::Execute(const QString &archive)
{
    ShowPanels(QStringLiteral("100000"));
    m_archive = archive;
    const QString memo =
        platform::IniFile(localIni()).read(QStringLiteral("CONST"), QStringLiteral("MEMOPASS"));
    // Anything but "DA", a missing value included, leaves the box unticked and the fields empty.
    state.memoCheck = memo == QLatin1String("DA");
    if (state.memoCheck) {
        const auto [email, password] = RememberedAccount(m_host.programFolder());
        state.email = email;
        state.pass = password;
    } else {
        state.email.clear();
        state.pass.clear();
    }
    changed();
}

// Sends one request under the account now in `state` and returns true only when the reply was
// parsed. The caller must then call applyReply(), or failed() on false.
bool NetCommands::request(const QStringList &commands, const QStringList &attachments)
{
    m_exchange.Email = state.email;
    m_exchange.Pass = state.pass;
    m_exchange.NewCommand();
    for (const QString &line : commands) {
        // Cut at the first blank only: "/PUT_FILE ana are" is the word "/PUT_FILE" with the value
        // "ana are".
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        m_exchange.addCommand(blank < 0 ? line : line.left(blank),
                              blank < 0 ? QString() : line.mid(blank + 1));
    }
    for (const QString &path : attachments)
        m_exchange.addAttachment(path);
    // Each step runs only if the one before it succeeded.
    return m_exchange.BuildCommandFile() && m_exchange.SendCommand() && m_exchange.ParseReply();
}

void NetCommands::failed()
{
    mesaj(nettexts::kTransmitereDate, CR + m_exchange.errorText(), KindEroare, ButtonOK);
}

// Changes only what the reply carries; an absent field leaves the earlier value in `state`.
void NetCommands::applyReply()
{
    const ReplyHead &reply = m_exchange.reply();
    // After a wrong password nothing else in the reply is used, its messages included. Callers
    // recognise the case by sendPassShown.
    if (reply.status == ReplyHead::Status::PassNo) {
        state.sendPassShown = true;
        changed();
        return;
    }
    if (reply.codeConfirmed)
        state.checkCodShown = !*reply.codeConfirmed;
    if (reply.createdOn)
        state.dataInL = *reply.createdOn;
    changed();
    // The message boxes come last, after the window has been told of the new state.
    for (const QString &text : reply.messages)
        mesaj(QStringLiteral("Mesaj de la Server"), CR + text, KindInformatie, ButtonOK);
}

// Validates and stores the fields in `state`, updates the remembered account, then asks for
// "/INFO". The reply leads to one of three ends: wrong password, code still to be confirmed, or
// the main panels.
void NetCommands::LoginBClick()
{
    state.email = frame::CollapseSpaces(state.email);
    changed();
    if (!CheckEmail(state.email)) {
        m_env.showProblem(QStringLiteral("Email"), nettexts::kEmailIncorect);
        return;
    }
    state.pass = frame::CollapseSpaces(state.pass);
    changed();
    if (state.pass.isEmpty()) {
        m_env.showProblem(QStringLiteral("Pass"), nettexts::kLipsesteParola);
        return;
    }
    const QString program = m_host.programFolder();
    try {
        platform::IniFile local(localIni());
        // A password that cannot be written as three-digit codes is not
        // remembered, and the box says so the next time; the login goes ahead.
        if (state.memoCheck && RememberAccount(program, state.email, state.pass)) {
            local.write(QStringLiteral("CONST"), QStringLiteral("MEMOPASS"), QStringLiteral("DA"));
        } else {
            // Unticking forgets the account, not only the wish to remember it.
            RemoveLocalSet(program, QStringLiteral("CONST"), QStringLiteral("EM"));
            RemoveLocalSet(program, QStringLiteral("CONST"), QStringLiteral("PS"));
            local.write(QStringLiteral("CONST"), QStringLiteral("MEMOPASS"), QStringLiteral("NU"));
        }
    } catch (const platform::IniError &) {
        // Remembering is a convenience: a settings file that cannot be
        // written does not keep the user from the account.
    }

    // Off while the request runs, so the login cannot be started again; both ways out turn it on.
    state.panel2Enabled = false;
    changed();
    if (!request({QStringLiteral("/INFO")})) {
        state.panel2Enabled = true;
        changed();
        failed();
        return;
    }
    state.codConf = QStringLiteral("0");
    // applyReply() only ever sets this flag, so it must be cleared first for the test below to
    // speak of this reply.
    state.sendPassShown = false;
    applyReply();
    state.panel2Enabled = true;
    changed();
    if (state.sendPassShown) {
        mesaj(QStringLiteral("Conectare la server"), CR + QStringLiteral("Parola este incorecta!"),
              KindEroare, ButtonOK);
        return;
    }
    state.emailL = state.email;
    // The code is not confirmed yet: the code panel comes up, and a waiting archive is not stored
    // from here.
    if (state.checkCodShown) {
        ShowPanels(QStringLiteral("011000"));
        return;
    }
    ShowPanels(QStringLiteral("001100"));
    if (!m_archive.isEmpty())
        SaveButClick();
}

// On success the reply to "/INFO", sent in the same request, updates checkCodShown, and that
// decides between the error box and the main panels.
void NetCommands::CheckCodBClick()
{
    if (state.codConf.size() >= 7) {
        m_env.showProblem(QStringLiteral("CodConf"), nettexts::kCodIncorect);
        return;
    }
    // Padded to six digits: "42" goes out as "000042". Text that is not a number converts to 0 and
    // goes out as "000000".
    const QString code = QStringLiteral("%1").arg(state.codConf.toLongLong(), 6, 10, QLatin1Char('0'));
    state.panel1Enabled = false;
    changed();
    const bool ok = request({QStringLiteral("/CHECKCOD ") + code, QStringLiteral("/INFO")});
    if (ok)
        applyReply();
    state.panel1Enabled = true;
    changed();
    if (!ok) {
        failed();
        return;
    }
    if (state.checkCodShown)
        mesaj(QStringLiteral("Verificare Cod"), CR + QStringLiteral("Codul introdus este incorect!"),
              KindEroare, ButtonOK);
    else
        ShowPanels(QStringLiteral("00110"));
}

// Hides the offer before asking, so it shows again only if the reply reports a wrong password.
void NetCommands::SendPassBClick()
{
    state.sendPassShown = false;
    state.panel1Enabled = false;
    changed();
    if (request({QStringLiteral("/EMAIL_PASS")}))
        applyReply();
    else
        failed();
    state.panel1Enabled = true;
    changed();
}

void NetCommands::PassChangeBClick()
{
    // No value means the dialog was given up; nothing is sent.
    const std::optional<QString> password = m_env.editPass();
    if (!password)
        return;
    state.passChangeEnabled = false;
    changed();
    // The new password goes out in upper case, whatever the user typed.
    if (request({QStringLiteral("/SET_PASS ") + password->toUpper()}))
        applyReply();
    else
        failed();
    state.passChangeEnabled = true;
    changed();
}

void NetCommands::SaveButClick()
{
    // No remark is given: storeArchive() uses the fixed close remark when there is an archive, and
    // asks the user when there is none.
    storeArchive(m_archive, std::nullopt);
}

// Puts the archive under the name "Srv" in the temp folder, then sends that file. A given archive
// is copied there; an empty path makes a fresh save of the current data instead.
void NetCommands::storeArchive(const QString &archive, const std::optional<QString> &remarkGiven)
{
    const QString srv = QDir(m_host.tempFolder()).filePath(QStringLiteral("Srv"));
    const auto notDone = [&](const QString &why = {}) {
        mesaj(nettexts::kSalvarePeServer, withReason(CR + nettexts::kSalvareaNu, why), KindEroare, ButtonOK);
    };
    FileOps &ops = m_host.fileOps();
    // A leftover from an earlier run must go first, or it could pass the size test below and be
    // sent as the new archive.
    if (QFileInfo::exists(srv) && !ops.remove(srv))
        return notDone();
    QString remark;
    if (!archive.isEmpty()) {
        remark = remarkGiven ? storeRemark(*remarkGiven) : nettexts::kCloseRemark;
        if (!ops.copyFile(archive, srv))
            return notDone();
    } else {
        // No answer from the box counts as an empty remark, which storeRemark() turns into "***";
        // the store goes on.
        remark = storeRemark(
            remarkGiven
                ? *remarkGiven
                : m_env.inputQuery(QStringLiteral("Transmitere salvare"), QStringLiteral("Observatii"))
                      .value_or(QString()));
        if (QString why; !SaveArchiveTo(m_host, srv, &why))
            return notDone(why);
    }
    // Only a real archive goes out: a store without one must not be reported done.
    if (QFileInfo(srv).size() <= 0)
        return notDone();

    if (!request({QStringLiteral("/PUT_FILE ") + remark}, {srv})) {
        // The exchange's own error first, then the box saying that the save was not made.
        failed();
        return notDone();
    }
    applyReply();
    state.descr = nettexts::kTerminat;
    changed();
    // Lets the window show the final text before it may be closed below.
    QCoreApplication::processEvents();
    if (!archive.isEmpty() && archive == m_archive) {
        // The close-time store: the program's shutdown goes on.
        if (m_env.closeForm)
            m_env.closeForm();
    } else {
        ops.remove(srv);
    }
}

// Opens the fetched list again from its file, then brings the buttons and the selected row in line
// with it. A missing or unreadable list ends with no rows, both buttons off and row -1.
void NetCommands::openS1()
{
    closeS1();
    if (QFileInfo::exists(stocPath())) {
        // The list gets a connection of its own, over the folder that holds it: a table is
        // written (and journaled) only through a connection on its own folder.
        try {
            m_listDb =
                std::make_unique<platform::Database>(QFile::encodeName(m_host.tempFolder()).toStdString());
            if (m_listDb->hasTable("Stoc"))
                queryS1();
            else
                closeS1();
        } catch (const platform::SqlError &) {
            // A list the service sent broken shows as an empty one.
            closeS1();
        }
    }
    const bool rows = m_s1 && m_s1->rowCount() > 0;
    state.loadSBEnabled = state.delSBEnabled = rows;
    // A selection still within the list is kept; otherwise the first row is taken.
    if (!rows)
        state.s1Row = -1;
    else if (state.s1Row < 0 || state.s1Row >= m_s1->rowCount())
        state.s1Row = 0;
    changed();
}

// Needs m_listDb open, and lets SqlError through to the caller, which then closes the list.
void NetCommands::queryS1()
{
    m_s1 = std::make_unique<platform::SqlQueryModel>(*m_listDb);
    m_s1->setIdColumn(QStringLiteral("IDSTOC"));
    m_s1->setQuery(kListQuery);
    // All rows at once, since the selection's limits and the last row are taken from rowCount().
    m_s1->fetchAll();
}

// The model is built on the connection, so it goes first. May be called when nothing is open; the
// window is told only if a list was there.
void NetCommands::closeS1()
{
    const bool wasOpen = m_s1 != nullptr;
    m_s1.reset();
    m_listDb.reset();
    if (wasOpen)
        changed();
}

// Column 0 is IDSTOC, the first in the list query. A whole or a floating value is accepted, so 12
// and 12.0 both give "12"; another type, or no valid row, gives the empty text.
QString NetCommands::currentId() const
{
    if (!m_s1 || state.s1Row < 0 || state.s1Row >= m_s1->rowCount())
        return {};
    const platform::Value id = m_s1->value(state.s1Row, 0);
    if (const auto *i = std::get_if<std::int64_t>(&id))
        return QString::number(*i);
    if (const auto *d = std::get_if<double>(&id))
        return QString::number(qint64(*d));
    return {};
}

// Sends one line with the panels disabled. They are enabled again before the error box, so a
// failure leaves the form usable.
bool NetCommands::listRequest(const QString &line)
{
    state.panelsEnabled = false;
    changed();
    const bool ok = request({line});
    if (ok)
        applyReply();
    state.panelsEnabled = true;
    changed();
    if (!ok)
        failed();
    return ok;
}

// Empty both when the user declines and when no row is selected, so callers need one test for the
// two.
QString NetCommands::confirmSelected(const QString &title, const QString &question)
{
    if (mesaj(title, CR + question, KindAtentie, ButtonDa | ButtonNu) != kResultDa)
        return {};
    return currentId();
}

void NetCommands::LoadButClick()
{
    if (!listRequest(QStringLiteral("/GET_STOC")))
        return;
    ShowPanels(QStringLiteral("00101"));
    // A starting value only: openS1() turns it into -1 when the list is empty.
    state.s1Row = 0;
    openS1();
}

// The service deletes first; the local row goes only after that succeeded, so a refused request
// leaves the list as it was.
void NetCommands::DelSBClick()
{
    const QString id = confirmSelected(QStringLiteral("Stergere Salvare"),
                                       QStringLiteral("Doriti sa stergeti salvarea selectata?"));
    if (id.isEmpty() || !listRequest(QStringLiteral("/DEL ") + id) || !m_listDb)
        return;
    // The old model is dropped before its table changes; queryS1() builds a new one.
    m_s1.reset();
    try {
        m_listDb->execute("DELETE FROM Stoc WHERE IDSTOC = ?", {platform::Value(id.toLongLong())});
        queryS1();
    } catch (const platform::SqlError &) {
        // The service has dropped it; the list is only a copy.
        closeS1();
    }
    // The selection moves to the last row: 3 rows left give row 2, and an empty list gives -1,
    // which turns both buttons off.
    state.s1Row = m_s1 ? m_s1->rowCount() - 1 : -1;
    state.loadSBEnabled = state.delSBEnabled = state.s1Row >= 0;
    changed();
}

// Fetches the selected copy and restores the data from it. The program is asked to quit only after
// a successful restore; otherwise the form stays open.
void NetCommands::LoadSBClick()
{
    const QString id =
        confirmSelected(QStringLiteral("Incarcare date"),
                        QStringLiteral("Doriti sa inlocuim datele cu cele din Salvarea selectata?"));
    if (id.isEmpty() || !listRequest(QStringLiteral("/GET_FILE ") + id))
        return;
    // The connection must be closed before the list's file is removed below.
    closeS1();
    state.loadSBEnabled = state.delSBEnabled = false;
    changed();
    const QDir temp(m_host.tempFolder());
    QFile::remove(stocPath());
    // The download is looked for in the temp folder under its id as the file name.
    const QString fetched = temp.filePath(id);
    const bool restored = RestoreArchive(m_host, fetched);
    // The download has served its turn either way; the service still keeps it.
    QFile::remove(fetched);
    QFile::remove(temp.filePath(QStringLiteral("Srv")));
    if (restored)
        m_host.requestQuit();
}

// Returns to the main panels and drops the fetched list, so that it has to be requested again.
void NetCommands::BackButClick()
{
    closeS1();
    QFile::remove(stocPath());
    state.loadSBEnabled = state.delSBEnabled = false;
    state.s1Row = -1;
    ShowPanels(QStringLiteral("00110"));
}

void NetCommands::FormClose()
{
    // Stops the exchange before the list is closed.
    m_exchange.Abort();
    closeS1();
}

} // namespace backup::remote
