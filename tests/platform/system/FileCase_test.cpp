// Fixed file names found whatever letter case a copy from Windows gave them.
#include "platform/system/FileCase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using platform::fileInFolder;
using platform::findFileAnyCase;

namespace {

void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(FileCase, FindsTheExactNameFirstThenTheFirstMatchInNameOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path();
    touch(d + "/IXO.I");
    touch(d + "/ixo.I");
    touch(d + "/DISTRIB.DBF");
    QDir().mkpath(d + "/Distrib.dbf.d"); // a folder is never taken for the file
    QDir().mkpath(d + "/facturi.dbf");

    EXPECT_EQ(findFileAnyCase(d, "Ixo.i"), d + "/IXO.I"); // "I" sorts before "i"
    EXPECT_EQ(findFileAnyCase(d, "Distrib.dbf"), d + "/DISTRIB.DBF");
    EXPECT_EQ(findFileAnyCase(d, "Facturi.dbf"), QString());
    EXPECT_EQ(findFileAnyCase(d, "Nimic.txt"), QString());
    EXPECT_EQ(findFileAnyCase(QString(), "Ixo.i"), QString());

    touch(d + "/Ixo.i");
    EXPECT_EQ(findFileAnyCase(d, "Ixo.i"), d + "/Ixo.i");
}

TEST(FileCase, ANewFileTakesTheProgramsSpelling)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(fileInFolder(dir.path(), "Ixo.i"), dir.path() + "/Ixo.i");
    touch(dir.path() + "/IXO.I");
    EXPECT_EQ(fileInFolder(dir.path(), "Ixo.i"), dir.path() + "/IXO.I");
}

} // namespace
