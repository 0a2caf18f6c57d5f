// The safety decision of the folder-tree functions, checked as a pure function: no test
// here hands a path to anything that deletes, moves or writes.
#include "platform/system/FolderTree.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <utility>

namespace {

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

} // namespace
