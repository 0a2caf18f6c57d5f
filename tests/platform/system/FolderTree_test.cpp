// Deleting, copying and moving folder trees: refusals, links, failures.
#include "platform/system/FolderTree.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using platform::copyFolderTree;
using platform::DeleteFolderTree;
using platform::moveFolderTree;

namespace {

void makeFile(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray content(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A small data folder: files at two depths, a hidden file and a read-only file.
QString makeTree(const QString &root)
{
    makeFile(root + "/Facturi.dbf", "facturi");
    makeFile(root + "/Sub/Oameni.dbf", "oameni");
    makeFile(root + "/Sub/Adanc/.ascuns", "ascuns");
    makeFile(root + "/Ixo.i", "[CONST]\r\n");
    QFile::setPermissions(root + "/Ixo.i", QFile::ReadOwner);
    QDir().mkpath(root + "/Gol");
    return root;
}

// Enters a private mount namespace (inside a user namespace when not root)
// in which every mount is read-only. Only for a forked child.
bool sandboxReadOnly(const QString &writable)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    int flags = CLONE_NEWNS;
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

class FolderTreeTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString at(const QString &name) const { return dir.filePath(name); }
};

// The spelling alone: every way of naming a root, a drive root or the home
// folder is refused without asking the file system.
TEST(TreePathSafety, RefusesRootsAndHomeHoweverSpelt)
{
    const QString home = QStringLiteral("/home/casier");
    struct Case
    {
        const char *path;
        bool safe;
    };
    const Case cases[] = {
        {"", false},
        {"   ", false},
        {"pastrat", false},
        {"./pastrat", false},
        {".", false},
        {"..", false},
        {"../..", false},
        {"/", false},
        {"//", false},
        {"///", false},
        {"/..", false},
        {"//..", false},
        {"/./..", false},
        {"/../..", false},
        {"/tmp/..", false},
        {"/tmp/../..", false},
        {"/tmp/./../tmp/../..", false},
        {"/tmp/../etc/..", false},
        {"\\\\", false},
        {"\\\\..", false},
        {"\\", false},
        {"C:\\", false},
        {"C:/", false},
        {"c:", false},
        {"c:x", false},
        {"C:\\Windows\\..", false},
        {"C:/Windows/../..", false},
        {"d:/./", false},
        {"/home", false},
        {"/home/", false},
        {"/home/casier", false},
        {"/home/casier/", false},
        {"/home/casier/Documente/..", false},
        {"/home/./casier", false},
        {"/tmp/x", true},
        {"/tmp/x/", true},
        {"/tmp/x/..y", true},
        {"/home/casier/Salvari_Ixo", true},
        {"/home/casierul", true},
        {"C:/Ixo/Temp", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::isSafeTreePathText(QString::fromUtf8(c.path), home), c.safe) << c.path;
}

TEST(TreePathSafety, NormalFormsFollowTheFileSystemsRules)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/..", "/"},
        {"//..", "/"},
        {"/./..", "/"},
        {"/tmp/../..", "/"},
        {"/tmp/a/./b/", "/tmp/a/b"},
        {"c:\\x\\..\\y", "C:/y"},
        {"relativ", ""},
        {"", ""},
    };
    for (const auto &[path, normal] : cases)
        EXPECT_EQ(platform::normalTreePath(QString::fromUtf8(path)), QString::fromUtf8(normal)) << path;
}

// The real location: a link in the parent chain or the path itself leading to
// a root or the home folder is refused, checked here without deleting anything.
TEST_F(FolderTreeTest, SafetyResolvesLinksToTheirRealPlace)
{
    const QString home = at("acasa");
    QDir().mkpath(home + "/Documente");
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), at("radacina")));
    ASSERT_TRUE(QFile::link(home, at("spre-acasa")));
    ASSERT_TRUE(QFile::link(home + "/Documente", at("documente")));
    QDir().mkpath(at("bun/Sub"));
    ASSERT_TRUE(QFile::link(at("bun"), at("spre-bun")));

    const std::pair<QString, bool> cases[] = {
        {at("radacina"), false},
        {at("radacina/"), false},
        {at("radacina/.."), false},
        {at("radacina/tmp/.."), false},
        {at("spre-acasa"), false},
        {at("documente/.."), false},
        {at("spre-acasa/Documente/.."), false},
        {home, false},
        {at("spre-acasa/Documente"), true},
        {at("spre-bun"), true},
        {at("spre-bun/Sub"), true},
        {at("bun/Sub/../Sub"), true},
    };
    for (const auto &[path, safe] : cases)
        EXPECT_EQ(platform::isSafeTreePath(path, home), safe) << path.toStdString();
}

// The deleting function itself, given the dangerous spellings, in a child
// process that sees every file system read-only: whatever it decides, it can
// harm nothing, and a marker outside its folder shows what happened.
TEST_F(FolderTreeTest, DeleteRefusesPathsItMustNotTouch)
{
    const QString kept = makeTree(at("pastrat"));
    QTemporaryDir outside;
    const QString marker = outside.filePath("martor");
    makeFile(marker, "martor");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!sandboxReadOnly(dir.path()))
            ::_exit(77);
        if (!QDir::setCurrent(dir.path()))
            ::_exit(2);
        const char *refused[] = {
            "",    "   ",  "pastrat", "./pastrat", ".",    "/",   "//", "/tmp/..",
            "/..", "//..", "/./..",   "..",        "C:\\", "C:/", "c:", "C:\\Windows\\..",
            "\\"};
        int accepted = 0;
        for (const char *path : refused)
            accepted += DeleteFolderTree(QString::fromUtf8(path)) ? 1 : 0;
        accepted += DeleteFolderTree(QDir::homePath()) ? 1 : 0;
        ::_exit(accepted == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no read-only mount namespace here; the decision is covered by the tables above";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a dangerous path was accepted";
    EXPECT_EQ(content(marker), "martor");
    EXPECT_TRUE(QFileInfo::exists(kept + "/Sub/Oameni.dbf"));

    EXPECT_FALSE(DeleteFolderTree(at("lipsa"))) << "a missing folder is a failure";
    EXPECT_FALSE(DeleteFolderTree(kept + "/Facturi.dbf")) << "a file is not a folder";
    EXPECT_TRUE(QFileInfo::exists(kept + "/Facturi.dbf"));
}

TEST_F(FolderTreeTest, DeleteRemovesTheWholeTree)
{
    const QString tree = makeTree(at("Temp/KWX0"));
    EXPECT_TRUE(DeleteFolderTree(tree + "/"));
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_TRUE(QFileInfo::exists(at("Temp")));
}

TEST_F(FolderTreeTest, DeleteNeverFollowsALinkOutOfTheTree)
{
    const QString outside = makeTree(at("afara"));
    const QString tree = makeTree(at("Temp/KWX1"));
    ASSERT_TRUE(QFile::link(outside, tree + "/Sub/legatura"));
    ASSERT_TRUE(QFile::link(outside + "/Facturi.dbf", tree + "/fisier"));
    ASSERT_TRUE(QFile::link(at("nicaieri"), tree + "/rupta")); // dangling

    EXPECT_TRUE(DeleteFolderTree(tree));
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_EQ(content(outside + "/Facturi.dbf"), "facturi");
    EXPECT_EQ(content(outside + "/Sub/Adanc/.ascuns"), "ascuns");

    // A path that is itself a link loses the link, not what it points to.
    ASSERT_TRUE(QFile::link(outside, at("scurtatura")));
    EXPECT_TRUE(DeleteFolderTree(at("scurtatura")));
    EXPECT_FALSE(QFileInfo(at("scurtatura")).isSymLink());
    EXPECT_EQ(content(outside + "/Sub/Oameni.dbf"), "oameni");
}

TEST_F(FolderTreeTest, DeleteReportsAFolderItCannotEmpty)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind root; tools/test runs the suite unprivileged";
    const QString tree = makeTree(at("blocat"));
    QFile::setPermissions(tree + "/Sub", QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_FALSE(DeleteFolderTree(tree));
    QFile::setPermissions(tree + "/Sub", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(QFileInfo::exists(tree + "/Sub/Oameni.dbf"));
}

TEST_F(FolderTreeTest, CopyCopiesTheTreeAndKeepsLinksAsLinks)
{
    const QString source = makeTree(at("Data"));
    ASSERT_TRUE(QFile::link(at("afara"), source + "/legatura"));
    makeFile(at("Copie/Facturi.dbf"), "vechi");

    EXPECT_TRUE(copyFolderTree(source, at("Copie")));
    EXPECT_EQ(content(at("Copie/Facturi.dbf")), "facturi");
    EXPECT_EQ(content(at("Copie/Sub/Adanc/.ascuns")), "ascuns");
    EXPECT_EQ(content(at("Copie/Ixo.i")), "[CONST]\r\n");
    EXPECT_TRUE(QFileInfo(at("Copie/Gol")).isDir());
    EXPECT_TRUE(QFileInfo(at("Copie/legatura")).isSymLink());
    EXPECT_EQ(content(source + "/Facturi.dbf"), "facturi");

    EXPECT_FALSE(copyFolderTree(source, source + "/Sub/Copie")) << "into itself";
    EXPECT_FALSE(copyFolderTree(source, source));
    EXPECT_FALSE(copyFolderTree(at("lipsa"), at("Alta")));
    EXPECT_FALSE(copyFolderTree(source + "/Facturi.dbf", at("Alta")));
}

TEST_F(FolderTreeTest, MoveMovesOnlyToAFreeName)
{
    const QString source = makeTree(at("Data"));
    makeFile(at("Ocupat/x"));
    EXPECT_FALSE(moveFolderTree(source, at("Ocupat")));
    EXPECT_TRUE(QFileInfo::exists(source + "/Facturi.dbf"));

    EXPECT_TRUE(moveFolderTree(source, at("DataVeche")));
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(content(at("DataVeche/Sub/Oameni.dbf")), "oameni");
    EXPECT_FALSE(moveFolderTree(at("lipsa"), at("Alta")));
    EXPECT_FALSE(moveFolderTree(QStringLiteral("relativ"), at("Alta")));
}

} // namespace
