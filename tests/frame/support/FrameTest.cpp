// Scratch program folders for the frame tests.
#include "FrameTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

// Gives a test its own program, settings and home folders under one temporary folder, with helpers
// to write and read files there. SetUp must run before makeFolders, which builds on program, and
// before user settings are opened, since setPath does not affect QSettings objects that already
// exist.
void FrameTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    program = dir.path() + QStringLiteral("/Program");
    registryDir = dir.path() + QStringLiteral("/config");
    home = dir.path() + QStringLiteral("/home");
    QDir().mkpath(home);
    QDir().mkpath(program);
    QDir().mkpath(registryDir);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, registryDir);
}

frame::Folders FrameTest::makeFolders()
{
    frame::Folders folders = frame::Folders::ForProgram(program);
    QDir().mkpath(folders.LocalDataFolder);
    QDir().mkpath(folders.TempFolder);
    return folders;
}

void FrameTest::writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray FrameTest::readFile(const QString &path)
{
    QFile f(path);
    // The marker tells a file that cannot be opened from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
