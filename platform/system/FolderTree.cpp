// Folder trees through std::filesystem with error codes, which removes and
// copies symbolic links as links instead of following them.
#include "platform/system/FolderTree.h"

#include "platform/file/ReplacingFile.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;
#endif

fs::path toPath(const QString &path)
{
#ifdef _WIN32
    return fs::path(QDir::toNativeSeparators(path).toStdWString());
#else
    return fs::path(path.toStdString());
#endif
}

QString fromPath(const fs::path &path)
{
#ifdef _WIN32
    return QDir::fromNativeSeparators(QString::fromStdWString(path.wstring()));
#else
    return QString::fromStdString(path.string());
#endif
}

// "/" or "X:/": the part of a normal path that no ".." climbs above.
bool isRoot(const QString &normal)
{
    static const QRegularExpression driveRoot(QStringLiteral("^[A-Za-z]:/$"));
    return normal == QLatin1String("/") || driveRoot.match(normal).hasMatch();
}

// `normal` is `home` or a folder that holds it.
bool holdsHome(const QString &normal, const QString &home)
{
    const QString h = normalTreePath(home);
    if (h.isEmpty())
        return false;
    if (h.compare(normal, kPathCase) == 0)
        return true;
    const QString withSlash = normal.endsWith(QLatin1Char('/')) ? normal : normal + QLatin1Char('/');
    return h.startsWith(withSlash, kPathCase);
}

// The location the file system will act on: the parent with its links
// resolved, and the last name as given (a link there stays the link).
// Empty when it cannot be worked out.
QString realLocation(const QString &path)
{
    const QString normal = normalTreePath(path);
    if (normal.isEmpty())
        return {};
    std::error_code ec;
    // Resolved from the spelling as typed, so a ".." after a link climbs from
    // the link's target as the kernel does, not from the link's own folder.
    QString slashed = path;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (slashed.size() > 1 && slashed.endsWith(QLatin1Char('/')))
        slashed.chop(1);
    const fs::path raw = toPath(slashed);
    const fs::path name = raw.filename();
    fs::path real;
    if (name.empty() || name == "." || name == "..") {
        real = fs::weakly_canonical(raw, ec);
    } else {
        const fs::path parent = fs::weakly_canonical(raw.parent_path(), ec);
        real = parent / name;
    }
    if (ec)
        return {};
    return fromPath(real.lexically_normal());
}

} // namespace

QString normalTreePath(const QString &path)
{
    if (path.trimmed().isEmpty())
        return {};
    QString slashed = path;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression drivePath(QStringLiteral("^[A-Za-z]:/"));
    QString prefix;
    QString rest;
    if (slashed.startsWith(QLatin1Char('/'))) {
        prefix = QStringLiteral("/");
        rest = slashed.mid(1);
    } else if (drivePath.match(slashed).hasMatch()) {
        prefix = slashed.left(2).toUpper() + QLatin1Char('/');
        rest = slashed.mid(3);
    } else {
        return {};
    }
    QStringList parts;
    for (const QString &part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // Above the root is the root itself.
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << part;
    }
    return prefix + parts.join(QLatin1Char('/'));
}

bool isSafeTreePathText(const QString &path, const QString &home)
{
    const QString normal = normalTreePath(path);
    return !normal.isEmpty() && !isRoot(normal) && !holdsHome(normal, home);
}

bool isSafeTreePath(const QString &path, const QString &home)
{
    if (!isSafeTreePathText(path, home))
        return false;
    const QString real = realLocation(path);
    if (real.isEmpty() || !isSafeTreePathText(real, home))
        return false;
    // The home folder may itself be reached through a link.
    const QString realHome = realLocation(home);
    if (!realHome.isEmpty() && holdsHome(real, realHome))
        return false;
    std::error_code ec;
    const fs::path location = toPath(real);
    if (fs::is_symlink(fs::symlink_status(location, ec))) {
        // Only the link would go, but a link to a root is refused all the same.
        const fs::path target = fs::weakly_canonical(location, ec);
        if (ec)
            return false;
        const QString normalTarget = fromPath(target.lexically_normal());
        if (!isSafeTreePathText(normalTarget, home) ||
            (!realHome.isEmpty() && holdsHome(normalTreePath(normalTarget), realHome)))
            return false;
    }
    return true;
}

bool isSafeTreePath(const QString &path)
{
    return isSafeTreePath(path, QDir::homePath());
}

namespace {

bool isRealFolder(const fs::path &p)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(p, ec);
    return !ec && fs::is_directory(status);
}

} // namespace

bool DeleteFolderTree(const QString &path)
{
    if (!isSafeTreePath(path))
        return false;
    // The checked location, not the spelling: what was judged is what goes.
    const fs::path target = toPath(realLocation(path));
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    if (ec)
        return false;
    if (fs::is_symlink(status))
        return fs::remove(target, ec) && !ec;
    if (!fs::is_directory(status))
        return false;
    fs::remove_all(target, ec);
    return !ec;
}

namespace {

// One file copied through the checked writer: the target is replaced only by a whole copy.
bool copyFile(const fs::path &from, const fs::path &to)
{
    const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ReplacingFile out(to.string());
    std::vector<char> buffer(1 << 20);
    bool ok = !out.failed();
    while (ok) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = out.write(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    return ok && out.commit();
}

// The tree below `from` into `to` (made when missing): folders made, links copied as links,
// files through copyFile.
bool copyTree(const fs::path &from, const fs::path &to)
{
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec || !fs::is_directory(to, ec))
        return false;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path target = to / it->path().filename();
        const fs::file_status status = it->symlink_status(ec);
        if (ec)
            return false;
        if (fs::is_symlink(status)) {
            fs::remove(target, ec);
            fs::copy_symlink(it->path(), target, ec);
        } else if (fs::is_directory(status)) {
            if (!copyTree(it->path(), target))
                return false;
        } else if (!fs::is_regular_file(status) || !copyFile(it->path(), target)) {
            return false; // a device or a pipe is no data to copy
        }
        if (ec)
            return false;
    }
    return !ec;
}

} // namespace

bool copyFolderTree(const QString &from, const QString &to)
{
    if (from.isEmpty() || !isSafeTreePath(to))
        return false;
    // A target inside the source would be copied into itself without end.
    const QString cleanFrom = QDir::cleanPath(QDir(from).absolutePath());
    const QString cleanTo = realLocation(to);
    if (cleanTo == cleanFrom || cleanTo.startsWith(cleanFrom + QLatin1Char('/')))
        return false;
    const fs::path source = toPath(from);
    if (!isRealFolder(source))
        return false;
    return copyTree(source, toPath(cleanTo));
}

bool moveFolderTree(const QString &from, const QString &to)
{
    if (!isSafeTreePath(from) || !isSafeTreePath(to))
        return false;
    const QString realFrom = realLocation(from);
    const fs::path source = toPath(realFrom);
    const fs::path target = toPath(realLocation(to));
    std::error_code ec;
    if (!isRealFolder(source) || fs::exists(fs::symlink_status(target, ec)))
        return false;
    fs::rename(source, target, ec);
    if (!ec)
        return true;
    if (ec != std::errc::cross_device_link)
        return false;
    if (!copyFolderTree(realFrom, fromPath(target))) {
        DeleteFolderTree(fromPath(target));
        return false;
    }
    return DeleteFolderTree(realFrom);
}

} // namespace platform
