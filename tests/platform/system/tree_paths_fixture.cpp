// The dangerous spellings and the read-only sandbox of the folder-tree tests.
#include "tree_paths_fixture.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace treetest {

// Supplies path spellings for the folder-tree tests and makes the calling process see its mounts
// as read-only. sandboxReadOnly enters new namespaces, maps its ids, makes mount propagation
// private, sets the read-only attribute and then probes one path. A false result may come after
// some of these steps have already taken effect.
const char *const kDangerousSpellings[17] = {
    "",     "   ", "pastrat", "./pastrat",       ".", "/", "//", "/tmp/..", "/..", "//..", "/./..", "..",
    "C:\\", "C:/", "c:",      "C:\\Windows\\..", "\\"};

bool sandboxReadOnly(const QString &writable)
{
    // Read before unshare(): in a new user namespace without mappings, both would return the
    // overflow id.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    int flags = CLONE_NEWNS;
    // Without root, the new user namespace supplies the capability needed to create and change the
    // mount namespace.
    if (uid != 0)
        flags |= CLONE_NEWUSER;
    if (::unshare(flags) != 0)
        return false;
    if (uid != 0) {
        auto write = [](const char *file, const std::string &text) {
            const int fd = ::open(file, O_WRONLY);
            if (fd < 0)
                return false;
            const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            ::close(fd);
            return ok;
        };
        // The kernel refuses an unprivileged gid_map write until setgroups is denied, so this
        // comes first.
        write("/proc/self/setgroups", "deny");
        if (!write("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !write("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            return false;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    // mount_setattr(2); glibc's headers for it clash with <sys/mount.h>.
    struct
    {
        std::uint64_t attrSet, attrClr, propagation, userns;
    } attr = {0x00000001 /* MOUNT_ATTR_RDONLY */, 0, 0, 0};
    if (::syscall(SYS_mount_setattr, AT_FDCWD, "/", AT_RECURSIVE, &attr, sizeof attr) != 0)
        return false;
    // Proof rather than trust: a folder this user could write is now read-only.
    return ::access(writable.toLocal8Bit().constData(), W_OK) != 0 && errno == EROFS;
}

} // namespace treetest
