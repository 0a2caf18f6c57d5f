// An exclusive lock on the lock file beside a settings file, held for the life
// of the object. Other workstations on the shared folder take the same lock.
#pragma once

#include <QString>

namespace platform {

class SettingsLock
{
public:
    // Blocks until the lock is held; throws IniError when the lock file
    // cannot be created or locked (a read-only folder).
    explicit SettingsLock(const QString &lockPath);
    ~SettingsLock();
    SettingsLock(const SettingsLock &) = delete;
    SettingsLock &operator=(const SettingsLock &) = delete;

private:
    int m_fd = -1;
};

} // namespace platform
