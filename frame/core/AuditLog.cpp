// Writing and trimming Log.dbf.
#include "frame/core/AuditLog.h"

#include "frame/core/SettingsStore.h"
#include "platform/sql/Database.h"

#include <QDateTime>

#include <utility>

namespace frame {

QString MakeLogUser(const QString &computer, const QString &user)
{
    return computer.left(ComputerNameLength) + QStringLiteral(" - ") +
           (user.isEmpty() ? QStringLiteral("Unknown") : user);
}

AuditLog::AuditLog(platform::Database &db, SettingsStore &settings, QString logUser)
    : m_db(db), m_settings(settings), m_logUser(std::move(logUser))
{
}

void AuditLog::WriteLog(const QString &action)
{
    const QDateTime now = QDateTime::currentDateTime();
    const std::int64_t id = m_settings.NextID(QStringLiteral("IDLOG"));
    m_db.execute("INSERT INTO Log (IDLOG, DATAL, ORA, ACTIUNE, UTILIZATOR) VALUES (?, ?, ?, ?, ?)",
                 {id, now.date().toString(Qt::ISODate).toStdString(),
                  now.time().toString(QStringLiteral("HH:mm:ss")).toStdString(), action.toStdString(),
                  m_logUser.toStdString()});
}

void AuditLog::TrimLog()
{
    // Without ORDER BY the rows come in file order, so the last one read is the
    // record appended last, whatever ids other workstations handed out.
    platform::Statement rows = m_db.prepare("SELECT IDLOG FROM Log");
    std::int64_t count = 0;
    std::int64_t lastId = 0;
    while (rows.step()) {
        ++count;
        lastId = rows.toInt(0);
    }
    rows = platform::Statement();
    if (count < KeptCount)
        return;
    m_db.execute("DELETE FROM Log WHERE IDLOG < ?", {lastId - KeptCount});
}

} // namespace frame
