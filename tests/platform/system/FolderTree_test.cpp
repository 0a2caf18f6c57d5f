// Deleting, copying and moving folder trees: refusals, links, failures.
#include "platform/system/FolderTree.h"

#include "tree_paths_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

using platform::copyFolderTree;
using platform::DeleteFolderTree;
using platform::moveFolderTree;

namespace {

// Makes missing parent folders too, so a test can name a deep path outright.
void makeFile(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives "<missing>", which keeps it apart from an empty file.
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
    // Made read-only after its bytes are written, since it could not be opened for writing
    // afterwards.
    QFile::setPermissions(root + "/Ixo.i", QFile::ReadOwner);
    // An empty folder, which a copy that only walks files would lose.
    QDir().mkpath(root + "/Gol");
    return root;
}

// GoogleTest builds a new fixture object for each test, so each one starts in an empty temporary
// folder.
class FolderTreeTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString at(const QString &name) const { return dir.filePath(name); }
};

// The deleting function itself, given the dangerous spellings, in a child
// process that sees every file system read-only: whatever it decides, it can
// harm nothing, and a marker outside its folder shows what happened.
TEST_F(FolderTreeTest, DeleteRefusesPathsItMustNotTouch)
{
    const QString kept = makeTree(at("pastrat"));
    QTemporaryDir outside;
    const QString marker = outside.filePath("martor");
    makeFile(marker, "martor");

    // The read-only view and the changed working folder would stay with the process, so they are
    // confined to a child that reports through its exit status: 0 for all refused, 1 for some
    // accepted, 2 for no working folder, 77 for no sandbox.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!treetest::sandboxReadOnly(dir.path()))
            ::_exit(77);
        // Relative spellings resolve against the working folder, so it is set to the test's own
        // before any is tried.
        if (!QDir::setCurrent(dir.path()))
            ::_exit(2);
        int accepted = 0;
        // Runs through the whole list and counts acceptances rather than stopping at the first.
        for (const char *path : treetest::kDangerousSpellings)
            accepted += DeleteFolderTree(QString::fromUtf8(path)) ? 1 : 0;
        accepted += DeleteFolderTree(QDir::homePath()) ? 1 : 0;
        ::_exit(accepted == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Checked before the status is compared with 0, or a system without the sandbox would be
    // reported as accepting a dangerous path.
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no read-only mount namespace here; the decision is covered by the tables above";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a dangerous path was accepted";
    EXPECT_EQ(content(marker), "martor");
    EXPECT_TRUE(QFileInfo::exists(kept + "/Sub/Oameni.dbf"));

    // These run in the parent, where the disk is writable, so a refusal here comes from the
    // function and not from the sandbox.
    EXPECT_FALSE(DeleteFolderTree(at("lipsa"))) << "a missing folder is a failure";
    EXPECT_FALSE(DeleteFolderTree(kept + "/Facturi.dbf")) << "a file is not a folder";
    EXPECT_TRUE(QFileInfo::exists(kept + "/Facturi.dbf"));
}

TEST_F(FolderTreeTest, DeleteRemovesTheWholeTree)
{
    const QString tree = makeTree(at("Temp/KWX0"));
    // A trailing slash is accepted, and the parent Temp must outlive the deleted folder.
    EXPECT_TRUE(DeleteFolderTree(tree + "/"));
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_TRUE(QFileInfo::exists(at("Temp")));
}

TEST_F(FolderTreeTest, DeleteNeverFollowsALinkOutOfTheTree)
{
    const QString outside = makeTree(at("afara"));
    const QString tree = makeTree(at("Temp/KWX1"));
    // Three kinds of link: to a folder, to a file and to nothing. The first would lead a recursive
    // delete into `outside`; the last does not count as existing when its target is asked for, yet
    // must go for the folder to become empty.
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
    // Asks about the link itself, because exists() would follow it to the target, which is still
    // there.
    EXPECT_FALSE(QFileInfo(at("scurtatura")).isSymLink());
    EXPECT_EQ(content(outside + "/Sub/Oameni.dbf"), "oameni");
}

TEST_F(FolderTreeTest, DeleteReportsAFolderItCannotEmpty)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind root; tools/test runs the suite unprivileged";
    const QString tree = makeTree(at("blocat"));
    // Removing an entry needs write permission on the folder that holds it, so without it Sub can
    // be listed but not emptied.
    QFile::setPermissions(tree + "/Sub", QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_FALSE(DeleteFolderTree(tree));
    // Given back before the checks, so that the temporary folder can be cleaned up at the end.
    QFile::setPermissions(tree + "/Sub", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(QFileInfo::exists(tree + "/Sub/Oameni.dbf"));
}

TEST_F(FolderTreeTest, CopyCopiesTheTreeAndKeepsLinksAsLinks)
{
    const QString source = makeTree(at("Data"));
    // Nothing was made at this target, so a copy that followed the link would find no content to
    // copy.
    ASSERT_TRUE(QFile::link(at("afara"), source + "/legatura"));
    // The destination already exists with an older Facturi.dbf: copying merges into it and
    // overwrites files of the same name.
    makeFile(at("Copie/Facturi.dbf"), "vechi");

    EXPECT_TRUE(copyFolderTree(source, at("Copie")));
    EXPECT_EQ(content(at("Copie/Facturi.dbf")), "facturi");
    EXPECT_EQ(content(at("Copie/Sub/Adanc/.ascuns")), "ascuns");
    EXPECT_EQ(content(at("Copie/Ixo.i")), "[CONST]\r\n");
    EXPECT_TRUE(QFileInfo(at("Copie/Gol")).isDir());
    EXPECT_TRUE(QFileInfo(at("Copie/legatura")).isSymLink());
    EXPECT_EQ(content(source + "/Facturi.dbf"), "facturi");

    // A copy into its own subfolder would keep meeting the files it had just written.
    EXPECT_FALSE(copyFolderTree(source, source + "/Sub/Copie")) << "into itself";
    EXPECT_FALSE(copyFolderTree(source, source));
    EXPECT_FALSE(copyFolderTree(at("lipsa"), at("Alta")));
    EXPECT_FALSE(copyFolderTree(source + "/Facturi.dbf", at("Alta")));
}

TEST_F(FolderTreeTest, MoveMovesOnlyToAFreeName)
{
    const QString source = makeTree(at("Data"));
    makeFile(at("Ocupat/x"));
    // An occupied destination is refused outright, unlike in copying, and the source must still be
    // whole afterwards.
    EXPECT_FALSE(moveFolderTree(source, at("Ocupat")));
    EXPECT_TRUE(QFileInfo::exists(source + "/Facturi.dbf"));

    EXPECT_TRUE(moveFolderTree(source, at("DataVeche")));
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(content(at("DataVeche/Sub/Oameni.dbf")), "oameni");
    EXPECT_FALSE(moveFolderTree(at("lipsa"), at("Alta")));
    EXPECT_FALSE(moveFolderTree(QStringLiteral("relativ"), at("Alta")));
}

} // namespace
