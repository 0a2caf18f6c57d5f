// The shared services object.
#include "frame/core/Services.h"

#include "platform/sql/Database.h"
#include "platform/system/Machine.h"

#include <utility>

namespace frame {

Services::Services(Folders folders, const QString &logUser)
    : m_folders(std::move(folders)), m_settings(m_folders.DataFolder, m_folders.LocalDataFolder),
      m_db(std::make_unique<platform::Database>(m_folders.DataFolder.toStdString())),
      m_log(std::make_unique<AuditLog>(*m_db, m_settings, logUser))
{
    // The shared settings file changes with the folder's commits, never beside them.
    m_settings.attach(m_db.get());
}

Services::~Services()
{
    m_settings.attach(nullptr);
}

void Services::closeDatabase()
{
    m_settings.attach(nullptr);
    m_log.reset();
    m_db.reset();
}

void Services::reloadAdminSettings(const QString &homeFolder)
{
    LoadSettings(m_admin, m_settings, homeFolder);
}

QString CurrentLogUser()
{
    return MakeLogUser(platform::computerName(), platform::userName());
}

} // namespace frame
