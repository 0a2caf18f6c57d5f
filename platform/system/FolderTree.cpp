// Folder trees through std::filesystem with error codes, which removes and
// copies symbolic links as links instead of following them.
#include "platform/system/FolderTree.h"

#include <QDir>
#include <QRegularExpression>

#include <filesystem>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

fs::path toPath(const QString &path)
{
#ifdef _WIN32
    return fs::path(QDir::toNativeSeparators(path).toStdWString());
#else
    return fs::path(path.toStdString());
#endif
}

// A path this module may delete or move: absolute, and neither a file-system
// root nor a drive root once "." and ".." are resolved.
bool isSafeTreePath(const QString &path)
{
    if (path.trimmed().isEmpty())
        return false;
    const QString slashed = QDir::fromNativeSeparators(path);
    static const QRegularExpression driveRoot(QStringLiteral("^[A-Za-z]:/*$"));
    static const QRegularExpression drivePath(QStringLiteral("^[A-Za-z]:/"));
    const bool absolute = slashed.startsWith(QLatin1Char('/')) || drivePath.match(slashed).hasMatch();
    if (!absolute)
        return false;
    const QString clean = QDir::cleanPath(slashed);
    return clean != QLatin1String("/") && !driveRoot.match(clean).hasMatch() && clean != QLatin1String("//");
}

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
    const fs::path target = toPath(QDir::cleanPath(QDir::fromNativeSeparators(path)));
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

bool copyFolderTree(const QString &from, const QString &to)
{
    if (from.isEmpty() || to.isEmpty())
        return false;
    // A target inside the source would be copied into itself without end.
    const QString cleanFrom = QDir::cleanPath(QDir(from).absolutePath());
    const QString cleanTo = QDir::cleanPath(QDir(to).absolutePath());
    if (cleanTo == cleanFrom || cleanTo.startsWith(cleanFrom + QLatin1Char('/')))
        return false;
    const fs::path source = toPath(from);
    if (!isRealFolder(source))
        return false;
    std::error_code ec;
    fs::copy(source, toPath(to),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks |
                 fs::copy_options::overwrite_existing,
             ec);
    return !ec;
}

bool moveFolderTree(const QString &from, const QString &to)
{
    if (!isSafeTreePath(from) || to.isEmpty())
        return false;
    const fs::path source = toPath(from);
    const fs::path target = toPath(to);
    std::error_code ec;
    if (!isRealFolder(source) || fs::exists(fs::symlink_status(target, ec)))
        return false;
    fs::rename(source, target, ec);
    if (!ec)
        return true;
    if (ec != std::errc::cross_device_link)
        return false;
    if (!copyFolderTree(from, to)) {
        fs::remove_all(target, ec);
        return false;
    }
    return DeleteFolderTree(from);
}

} // namespace platform
