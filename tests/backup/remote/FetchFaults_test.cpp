// The restore of an archive fetched from the remote service (ixoremote's fetch against the
// loopback service), with every write point failed and killed at through the preloaded
// fault-injection library, and the program's start after it.
//
// A clean run counts the calls by which the fetch changes the program folder. For each of them
// the fetch runs on a fresh copy, once with that call failing (ENOSPC, or EIO) and once killed
// right after it; then the program starts. The data folder and DataBAK must then hold, table by
// table and record by record, what they held before the fetch or what the clean run left; no
// table empty where data was, no temporary anywhere; a fetch that said it succeeded must have
// left the "after" state, one that said it failed the "before" state; and whatever the start
// settled is said in the audit log.
#include "../archive_fixture.h"
#include "FakeBackupService.h"
#include "FaultRun.h"
#include "remote_fixture.h"

#include "platform/dbase/DbfTable.h"
#include "platform/sql/Database.h"
#include "platform/system/FolderTree.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

using fakeservice::FakeBackupService;

namespace {

// Runs that go on at once.
constexpr int kRunsAtOnce = 4;

struct Fault
{
    long at = 0; // 0: none
    const char *mode = "enospc";
};

struct Outcome
{
    int status = -2; // -1: killed
    QString out;
};

// With `serve`, this thread runs the loopback service's events while the child works; the
// runs going on at once wait on their own.
Outcome runProcess(const QString &program, const QStringList &arguments, const QProcessEnvironment &env,
                   bool serve = false)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    const bool ended =
        serve ? remotetest::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 120000)
              : process.waitForFinished(120000);
    if (!ended)
        process.kill();
    process.waitForFinished();
    return {process.exitStatus() == QProcess::CrashExit ? -1 : process.exitCode(),
            QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())};
}

// The program's start; its output is what it settled, one line each.
Outcome startProgram(const QString &program)
{
    return runProcess(QStringLiteral(BACKUP_START_WORKER), {program},
                      QProcessEnvironment::systemEnvironment());
}

// Rows of the tables that tell old from new data apart.
void fillTables(const QString &data, int rows, int seed)
{
    platform::Database db(QFile::encodeName(data).toStdString());
    for (int i = 1; i <= rows; ++i) {
        db.execute("INSERT INTO Oameni (IDOM, NUMEP, LOC) VALUES (?, ?, ?)",
                   {platform::Value(std::int64_t(i)),
                    platform::Value("Consumator " + std::to_string(seed * 1000 + i)),
                    platform::Value(std::string("Sat"))});
        for (int k = 0; k < 3; ++k)
            db.execute("INSERT INTO Facturi (IDOM, IDFACT, TOTAL) VALUES (?, ?, ?)",
                       {platform::Value(std::int64_t(i)), platform::Value(std::int64_t(i * 3 + k)),
                        platform::Value(double(seed * 10 + i + k))});
        db.execute("INSERT INTO Chitante (IDOM, IDCHIT, SUMA) VALUES (?, ?, ?)",
                   {platform::Value(std::int64_t(i)), platform::Value(std::int64_t(i)),
                    platform::Value(double(seed + i))});
    }
}

// A program folder as a start makes it, with `rows` consumers of data `seed` in its data folder.
void makeProgram(const QString &program, int rows, int seed)
{
    ASSERT_EQ(startProgram(program).status, 0);
    fillTables(QDir(program).filePath(QStringLiteral("Data")), rows, seed);
}

bool isTable(const QString &path)
{
    return path.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive);
}

// The records of a table, each with its deletion mark: what a reader of the table gets.
QByteArray records(const QString &path)
{
    const auto table =
        platform::DbfTable::open(QFile::encodeName(path).toStdString(), platform::DbfTable::Mode::ReadOnly);
    QByteArray out = "records " + QByteArray::number(table->recordCount()) + "\n";
    for (std::uint32_t i = 0; i < table->recordCount(); ++i)
        out += QByteArray(table->recordData(i), table->recordLength()) + '\n';
    return out;
}

// The audit log's actions.
QStringList logged(const QString &data)
{
    QStringList out;
    const QString path = QDir(data).filePath(QStringLiteral("Log.dbf"));
    if (!QFileInfo::exists(path))
        return out;
    const auto table =
        platform::DbfTable::open(QFile::encodeName(path).toStdString(), platform::DbfTable::Mode::ReadOnly);
    const int field = table->fieldIndex("ACTIUNE");
    for (std::uint32_t i = 0; i < table->recordCount(); ++i) {
        const platform::DbfValue value = table->value(i, field);
        if (const auto *text = std::get_if<std::string>(&value))
            out.append(QString::fromStdString(*text).trimmed());
    }
    return out;
}

// Everything under the program folder as a reader meets it: tables by their records, other files
// by their bytes, folders by name. The lock files come with whoever opens the folder; the audit
// log and its counter are checked on their own.
QMap<QString, QByteArray> state(const QString &program)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(program, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(program).relativeFilePath(path);
        if (it.fileName() == QLatin1String("quenta.lock") || it.fileName() == QLatin1String("Log.dbf"))
            continue;
        if (it.fileInfo().isDir())
            out.insert(name, "<dir>");
        else if (isTable(path))
            out.insert(name, records(path));
        else if (it.fileName() == QLatin1String("Ixo.i")) {
            // The audit log's counter, which a start that writes the log makes if need be.
            const QByteArray settings =
                QString::fromLatin1(backuptest::readFile(path))
                    .remove(QRegularExpression(QStringLiteral("IDLOG=\\d+\r?\n")))
                    .remove(QRegularExpression(QStringLiteral("\\[INDEX\\]\r?\n(?=\\[|$)")))
                    .toLatin1();
            if (!settings.isEmpty())
                out.insert(name, settings);
        } else
            out.insert(name, backuptest::readFile(path));
    }
    return out;
}

QStringList differing(const QMap<QString, QByteArray> &a, const QMap<QString, QByteArray> &b)
{
    QStringList out;
    for (const QString &key : a.keys() + b.keys())
        if ((a.value(key) != b.value(key) || a.contains(key) != b.contains(key)) && !out.contains(key))
            out.append(key);
    return out;
}

class FetchFaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        remotetest::ensureApplication();
        ASSERT_TRUE(root.isValid() && store.isValid());
        service = std::make_unique<FakeBackupService>(store.path());
        // Two connections a run, for every run.
        service->maxConnections = std::numeric_limits<int>::max();
        addressUrl = service->addressUrl();
        tcpPort = service->tcpPort();
        backuptest::writeFile(root.filePath(QStringLiteral("parola.txt")), service->password.toUtf8() + "\n");
        // The data fetched: another office's three tables of 12 consumers.
        const QString other = root.filePath(QStringLiteral("Alta"));
        makeProgram(other, 12, 2);
        const QString archive = root.filePath(QStringLiteral("nou.ixo"));
        ASSERT_EQ(
            runProcess(QStringLiteral(IXOARCHIVE_TOOL),
                       {QStringLiteral("--create"), QDir(other).filePath(QStringLiteral("Data")), archive},
                       QProcessEnvironment::systemEnvironment())
                .status,
            0);
        service->stock[1] = {QDateTime::currentDateTime(), QStringLiteral("copie"),
                             backuptest::readFile(archive)};
        // The program folder the fetch restores into: its data of 8 consumers, and a DataBAK
        // of an earlier restore.
        makeProgram(templateProgram(), 8, 1);
        const QString earlier = root.filePath(QStringLiteral("Inainte"));
        makeProgram(earlier, 3, 0);
        ASSERT_TRUE(platform::copyFolderTree(QDir(earlier).filePath(QStringLiteral("Data")),
                                             QDir(templateProgram()).filePath(QStringLiteral("DataBAK"))));
    }

    QString templateProgram() const { return root.filePath(QStringLiteral("Model")); }

    // A fresh copy of the program folder, under the same name every time so that states compare.
    QString freshProgram(const QString &parent) const
    {
        const QString program = QDir(parent).filePath(QStringLiteral("Prog"));
        EXPECT_TRUE(platform::copyFolderTree(templateProgram(), program));
        return program;
    }

    Outcome fetch(const QString &program, const Fault &fault, const QString &log = {},
                  bool serve = true) const
    {
        const QProcessEnvironment env = quenta_test::faultEnvironment(
            {QStringLiteral(QUENTA_FAULT_LIBRARY), program, fault.at, QString::fromLatin1(fault.mode), log});
        return runProcess(QStringLiteral(IXOREMOTE),
                          {QStringLiteral("--url"), addressUrl, QStringLiteral("--port"),
                           QString::number(tcpPort), QStringLiteral("--wait"), QStringLiteral("5000"),
                           QStringLiteral("--folder"), program, QStringLiteral("--email"), service->email,
                           QStringLiteral("--password-file"), root.filePath(QStringLiteral("parola.txt")),
                           QStringLiteral("fetch"), QStringLiteral("1"),
                           QDir(program).filePath(QStringLiteral("Data"))},
                          env, serve);
    }

    QTemporaryDir root;
    QTemporaryDir store;
    std::unique_ptr<FakeBackupService> service;
    QString addressUrl;
    quint16 tcpPort = 0;
};

} // namespace

TEST_F(FetchFaults, EveryWritePointLeavesTheDataBeforeOrAfterAtTheNextStart)
{
    QMap<QString, QByteArray> before, after;
    // The calls of the clean run, one per line: "N call path".
    QList<QByteArray> calls;
    {
        QTemporaryDir clean;
        const QString program = freshProgram(clean.path());
        ASSERT_TRUE(startProgram(program).out.isEmpty());
        before = state(program);
        const QString log = root.filePath(QStringLiteral("calls.log"));
        const Outcome done = fetch(program, {}, log);
        ASSERT_EQ(done.status, 0) << done.out.toStdString();
        const Outcome started = startProgram(program);
        ASSERT_EQ(started.status, 0);
        EXPECT_TRUE(started.out.isEmpty())
            << "nothing to settle after a whole fetch: " << started.out.toStdString();
        after = state(program);
        calls = backuptest::readFile(log).split('\n');
        calls.removeAll(QByteArray());
    }
    const long points = calls.size();
    ASSERT_NE(before, after);
    ASSERT_GT(points, 0);
    // The fetched tables are in, the old ones in DataBAK.
    EXPECT_EQ(after.value(QStringLiteral("DataBAK/Oameni.dbf")),
              before.value(QStringLiteral("Data/Oameni.dbf")));
    EXPECT_TRUE(after.value(QStringLiteral("Data/Facturi.dbf")).startsWith("records 36\n"));

    struct Run
    {
        long at;
        const char *mode;
        Outcome fetched;
        Outcome started;
        QMap<QString, QByteArray> found;
        QStringList inLog;
    };
    std::vector<Run> runs;
    for (long at = 1; at <= points; ++at) {
        // A write or a rename fails for want of room, a sync as a disk that lost the data.
        const bool sync = calls[at - 1].contains(" fsync ") || calls[at - 1].contains(" fdatasync ");
        for (const char *mode : {sync ? "eio" : "enospc", "kill"})
            runs.push_back({at, mode, {}, {}, {}, {}});
    }
    // Each run mostly waits on its processes and the disk: a few go on at once.
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < runs.size(); i = next++) {
            Run &run = runs[i];
            QTemporaryDir dir;
            const QString program = freshProgram(dir.path());
            run.fetched = fetch(program, {run.at, run.mode}, {}, false);
            run.started = startProgram(program);
            run.found = state(program);
            run.inLog = logged(QDir(program).filePath(QStringLiteral("Data")));
        }
    };
    std::vector<std::unique_ptr<QThread>> threads;
    for (int k = 0; k < kRunsAtOnce; ++k) {
        threads.emplace_back(QThread::create(work));
        threads.back()->start();
    }
    ASSERT_TRUE(remotetest::waitUntil(
        [&] {
            return std::all_of(threads.begin(), threads.end(), [](const auto &t) { return t->isFinished(); });
        },
        600000));

    int befores = 0, afters = 0, settling = 0;
    for (const Run &run : runs) {
        SCOPED_TRACE(testing::Message() << run.mode << " at " << run.at << " of " << points << ": "
                                        << calls[run.at - 1].toStdString());
        ASSERT_EQ(run.started.status, 0) << run.started.out.toStdString();
        if (run.found == before) {
            ++befores;
            EXPECT_NE(run.fetched.status, 0) << "a fetch that changed nothing said it succeeded";
        } else {
            ++afters;
            EXPECT_TRUE(run.found == after)
                << "neither before nor after: " << differing(run.found, after).join(u' ').toStdString();
            EXPECT_NE(run.fetched.status, 1)
                << "a fetch that replaced the data said it failed: " << run.fetched.out.toStdString();
        }
        const QStringList settled = run.started.out.split(u'\n', Qt::SkipEmptyParts);
        settling += settled.isEmpty() ? 0 : 1;
        for (const QString &line : settled)
            EXPECT_TRUE(run.inLog.contains(line)) << "not in the audit log: " << line.toStdString();
    }
    // A fetch killed between its swap and the move of the old data to DataBAK is finished by the start.
    EXPECT_GT(settling, 0);
    std::printf("fetched restore: %ld write points, %zu runs, %d before, %d after, %d settled by the start\n",
                points, runs.size(), befores, afters, settling);
}
