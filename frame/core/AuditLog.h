// The audit log: one record in Log.dbf per change or print, kept to the
// newest 5000 or so records.
#pragma once

#include <QString>

#include <cstdint>

namespace platform {
class Database;
}

namespace frame {

class SettingsStore;

// The most a computer name holds: the system gives it in a 16-character buffer
// that ends with its terminating zero.
constexpr int ComputerNameLength = 15;

// The computer name (its first ComputerNameLength characters), " - " and the user
// name, "Unknown" standing for a user name the system does not give.
QString MakeLogUser(const QString &computer, const QString &user);

class AuditLog
{
public:
    // Records kept by TrimLog: those within this many ids of the newest one.
    static constexpr std::int64_t KeptCount = 5000;

    AuditLog(platform::Database &db, SettingsStore &settings, QString logUser);

    const QString &LogUser() const { return m_logUser; }

    // Appends one record: the next "IDLOG", today, the time as "HH:mm:ss", the
    // action text exactly as given (the column keeps 120 characters) and LogUser
    // (16). Throws platform::SqlError when the table refuses the write.
    void WriteLog(const QString &action);

    // With KeptCount records or more, deletes those whose IDLOG is below the
    // IDLOG of the last record in file order minus KeptCount.
    void TrimLog();

private:
    platform::Database &m_db;
    SettingsStore &m_settings;
    QString m_logUser;
};

} // namespace frame
