// Opening produced files is recorded, not performed, when the record variable is set.
#include "platform/system/Machine.h"
#include "platform/system/Shell.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Points the record variable at a value for one scope and puts the former state back at the end,
// so tests do not affect each other through the environment.
class RecordVariable
{
public:
    // The initializers read the old state before the body overwrites it.
    explicit RecordVariable(const QByteArray &value)
        : m_old(qgetenv(platform::OpenRecordVariable)),
          m_hadOld(qEnvironmentVariableIsSet(platform::OpenRecordVariable))
    {
        qputenv(platform::OpenRecordVariable, value);
    }
    ~RecordVariable()
    {
        // An unset variable and an empty one both read as an empty QByteArray, so the flag decides
        // between setting and unsetting.
        if (m_hadOld)
            qputenv(platform::OpenRecordVariable, m_old);
        else
            qunsetenv(platform::OpenRecordVariable);
    }

private:
    QByteArray m_old;
    bool m_hadOld;
};

// None of these documents is created by the test: with the variable set, the path is only written
// down. The names cover a space, letters outside ASCII, which must come back as UTF-8, and a file
// without an extension. The three calls must append in order rather than overwrite.
TEST(Shell, OpeningIsRecordedLineByLine)
{
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("deschise.log"));
    RecordVariable variable(QFile::encodeName(record));

    EXPECT_TRUE(platform::openWithDefaultApp(QStringLiteral("/opt/quenta/Rap1.xls")));
    EXPECT_TRUE(platform::openWithDefaultApp(QStringLiteral("/opt/quenta/Temp/Factură Ştefan.rtf")));
    EXPECT_TRUE(platform::openWithDefaultApp(QStringLiteral("/opt/quenta/Decl394ANAF")));
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("/opt/quenta/Rap1.xls\n"
                                                             "/opt/quenta/Temp/Factură Ştefan.rtf\n"
                                                             "/opt/quenta/Decl394ANAF\n"));
}

TEST(Shell, ARecordThatCannotBeWrittenIsAFailure)
{
    QTemporaryDir dir;
    // The folder "lipsa" is never made, so the record file cannot be created in it.
    RecordVariable variable(QFile::encodeName(dir.filePath(QStringLiteral("lipsa/deschise.log"))));
    EXPECT_FALSE(platform::openWithDefaultApp(QStringLiteral("/opt/quenta/Rap1.xls")));
}

// Collects what the failure reporter hears while it lives.
class HeardFailures
{
public:
    HeardFailures()
    {
        // The callback holds a pointer to this object, so the destructor has to replace it with an
        // empty one before `paths` is gone.
        platform::setOpenFailureReporter([this](const QString &path) { paths << path; });
    }
    ~HeardFailures() { platform::setOpenFailureReporter({}); }
    QStringList paths;
};

// One listener hears a success and then a failure; only the second may reach it, and with the path
// exactly as it was passed in.
TEST(Shell, AFailureIsToldWithTheDocumentsFullPath)
{
    QTemporaryDir dir;
    HeardFailures heard;
    {
        RecordVariable variable(QFile::encodeName(dir.filePath(QStringLiteral("deschise.log"))));
        EXPECT_TRUE(platform::openWithDefaultApp(QStringLiteral("/opt/quenta/Rap1.xls")));
    }
    EXPECT_TRUE(heard.paths.isEmpty());
    {
        RecordVariable variable(QFile::encodeName(dir.filePath(QStringLiteral("lipsa/deschise.log"))));
        EXPECT_FALSE(platform::openWithDefaultApp(QStringLiteral("/opt/quenta/Rap2.xls")));
    }
    EXPECT_EQ(heard.paths, QStringList{QStringLiteral("/opt/quenta/Rap2.xls")});
    const QString text = platform::openFailureText(QStringLiteral("/opt/quenta/Temp/Fact3.rtf"));
    EXPECT_TRUE(text.contains(QStringLiteral("/opt/quenta/Temp/Fact3.rtf"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("scris"))) << text.toStdString();
}

TEST(Shell, ADesktopWithoutAnApplicationForTheFileIsAFailure)
{
    // A desktop whose registry knows no application for any kind of file.
    QTemporaryDir dir;
    const QString tool = dir.filePath(QStringLiteral("xdg-mime"));
    {
        QFile script(tool);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit 0\n");
    }
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // The folder goes in front of the old PATH, so the script is found before an installed
    // xdg-mime while `sh` and other tools stay reachable.
    qputenv("PATH", QFile::encodeName(dir.path()) + ':' + oldPath);
    const QByteArray oldRecord = qgetenv(platform::OpenRecordVariable);
    const bool hadRecord = qEnvironmentVariableIsSet(platform::OpenRecordVariable);
    // With the variable set the call would be recorded and succeed without asking the desktop.
    qunsetenv(platform::OpenRecordVariable);

    const QString document = dir.filePath(QStringLiteral("Rap0.xls"));
    // The document has to exist, so that the failure comes from the lack of an application and not
    // from a missing file.
    QFile(document).open(QIODevice::WriteOnly);
    HeardFailures heard;
    EXPECT_FALSE(platform::openWithDefaultApp(document));
    EXPECT_EQ(heard.paths, QStringList{document});

    qputenv("PATH", oldPath);
    if (hadRecord)
        qputenv(platform::OpenRecordVariable, oldRecord);
}

TEST(Machine, NamesTheProgramFolderComputerAndUser)
{
    int argc = 1;
    char name[] = "Shell_test";
    char *argv[] = {name, nullptr};
    // applicationFilePath() needs a live application object, and `argc` and `argv` must outlive it
    // because Qt keeps references to them.
    QCoreApplication app(argc, argv);
    EXPECT_EQ(platform::programFolder(), QFileInfo(QCoreApplication::applicationFilePath()).path());
    EXPECT_FALSE(platform::programFolder().endsWith(QLatin1Char('/')));
    EXPECT_FALSE(platform::computerName().isEmpty());

    const QByteArray saved = qgetenv("USER");
    const QByteArray savedWin = qgetenv("USERNAME");
    qputenv("USERNAME", "operator");
    // Both variables are set to different names, so the result shows which one was read; with
    // USERNAME removed, USER has to answer.
    qputenv("USER", "casier");
    EXPECT_EQ(platform::userName(), QStringLiteral("operator")) << "the Windows variable comes first";
    qunsetenv("USERNAME");
    EXPECT_EQ(platform::userName(), QStringLiteral("casier"));
    qputenv("USER", saved);
    // USERNAME was unset above, so when it had no value before it simply stays that way.
    if (!savedWin.isEmpty())
        qputenv("USERNAME", savedWin);
}

} // namespace
