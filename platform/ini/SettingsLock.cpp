// POSIX record locks on the whole lock file. Open-file-description locks are
// used where the system has them, so two threads of one process exclude each
// other as well; plain fcntl locks (per process) otherwise.
#include "platform/ini/SettingsLock.h"

#include "platform/file/SystemErrorText.h"
#include "platform/ini/IniFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

SettingsLock::SettingsLock(const QString &lockPath)
{
    const QByteArray name = QFile::encodeName(lockPath);
    do {
        m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0)
        throw IniError("Fisierul de blocare a setarilor " + lockPath.toStdString() +
                       " nu poate fi creat: " + systemErrorText(errno));

    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // the whole file
#ifdef F_OFD_SETLKW
    const int command = F_OFD_SETLKW;
#else
    const int command = F_SETLKW;
#endif
    int rc;
    do {
        rc = ::fcntl(m_fd, command, &lock);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        throw IniError("Fisierul de blocare a setarilor " + lockPath.toStdString() +
                       " nu poate fi blocat: " + systemErrorText(error));
    }
}

SettingsLock::~SettingsLock()
{
    // Closing the descriptor releases the lock. The file stays: removing it
    // would let a waiter lock a name that a newcomer then creates afresh.
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace platform
