// The shared services every form reaches: folders, settings and counters, the
// database connection on the working data folder, the administration settings
// and the audit log. Built once at start-up and handed down; tests build their own.
#pragma once

#include "frame/core/AdminSettings.h"
#include "frame/core/AuditLog.h"
#include "frame/core/Folders.h"
#include "frame/core/SettingsStore.h"

#include <memory>

namespace platform {
class Database;
}

namespace frame {

class Services
{
public:
    // Opens the connection on folders.DataFolder, which must exist. logUser is
    // the audit user text (MakeLogUser).
    Services(Folders folders, const QString &logUser);
    ~Services();
    Services(const Services &) = delete;
    Services &operator=(const Services &) = delete;

    const Folders &folders() const { return m_folders; }
    SettingsStore &settings() { return m_settings; }
    platform::Database &db() { return *m_db; }
    AuditLog &log() { return *m_log; }

    // The live administration settings; they change only through
    // reloadAdminSettings, after the administration form saved or closed.
    const AdminSettings &admin() const { return m_admin; }
    AdminSettings &admin() { return m_admin; }
    // LoadSettings into the live settings; homeFolder is where a default backup folder goes.
    void reloadAdminSettings(const QString &homeFolder);

    // Shortcuts to the routines every form calls.
    std::int64_t NextID(const QString &key) { return m_settings.NextID(key); }
    void WriteLog(const QString &action)
    {
        if (m_log)
            m_log->WriteLog(action);
    }

    // Closes the connection for good (a restore replaces the tables, then the program ends);
    // the audit log goes with it.
    void closeDatabase();

private:
    Folders m_folders;
    SettingsStore m_settings;
    std::unique_ptr<platform::Database> m_db;
    std::unique_ptr<AuditLog> m_log;
    AdminSettings m_admin;
};

// The audit user text of this workstation and user.
QString CurrentLogUser();

} // namespace frame
