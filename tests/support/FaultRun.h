// A program run with the fault-injection library (faultinject.c) preloaded: the calls by which it
// changes one folder counted, and the one numbered `at` failed or the process killed after it.
// Header only; the test names the library's path (QUENTA_FAULT_LIBRARY).
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace quenta_test {

struct FaultRun
{
    QString library;              // the preloaded library
    QString folder;               // whose calls count
    long at = 0;                  // 0: none fails
    QString mode = "enospc";      // "enospc", "eio" or "kill"
    QString log;                  // when set: one line per counted call, "N call path"
    bool withoutExchange = false; // a file system that cannot exchange two names in one rename
};

struct FaultOutcome
{
    int status = -2; // -1: killed
    QString said;    // standard output and error
};

// The environment of a program run under the library.
inline QProcessEnvironment faultEnvironment(const FaultRun &fault)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString earlier = env.value(QStringLiteral("LD_PRELOAD"));
    env.insert(QStringLiteral("LD_PRELOAD"),
               earlier.isEmpty() ? fault.library : earlier + u':' + fault.library);
    env.insert(QStringLiteral("QUENTA_FAULT_DIR"), fault.folder);
    env.insert(QStringLiteral("QUENTA_FAULT_AT"), QString::number(fault.at));
    env.insert(QStringLiteral("QUENTA_FAULT_MODE"), fault.mode);
    if (!fault.log.isEmpty())
        env.insert(QStringLiteral("QUENTA_FAULT_LOG"), fault.log);
    if (fault.withoutExchange)
        env.insert(QStringLiteral("QUENTA_FAULT_NOEXCHANGE"), QStringLiteral("1"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    return env;
}

inline FaultOutcome runWithFault(const QString &program, const QStringList &arguments, const FaultRun &fault)
{
    QProcess process;
    process.setProcessEnvironment(faultEnvironment(fault));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        process.kill();
    process.waitForFinished();
    return {process.exitStatus() == QProcess::CrashExit ? -1 : process.exitCode(),
            QString::fromUtf8(process.readAll())};
}

// The number of the last call of a clean run's log that is `call` on `path` exactly; 0 when none.
inline long lastCallOn(const QByteArray &log, const QString &call, const QString &path)
{
    long found = 0;
    for (const QByteArray &line : log.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() >= 3 && parts[1] == call.toUtf8() &&
            line.mid(parts[0].size() + parts[1].size() + 2) == path.toUtf8())
            found = parts[0].toLong();
    }
    return found;
}

// A program that writes `out` through the checked writer, run where the disk cannot confirm the
// folder of `out` after the rename (its fsync fails with EIO): whatever it had written must be
// told as it stands. An earlier file comes back and the program says it could not write; a new
// one goes again; where the file system cannot exchange two names (the way the earlier file is
// kept until then), the new one stays and the program says the disk did not confirm it. Nothing is left
// beside it.
inline void expectTheTruthWhenTheFolderIsNotConfirmed(const QString &library, const QString &program,
                                                      const QStringList &arguments, const QString &out)
{
    const QString folder = QFileInfo(out).absolutePath();
    const auto contents = [&] {
        QFile file(out);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    };
    const QByteArray earlier = "an earlier file";
    struct Case
    {
        const char *what;
        bool existing;
        bool withoutExchange;
    };
    const Case cases[] = {
        {"over an earlier file", true, false},
        {"a new file", false, false},
        {"over an earlier file, on a file system without the exchange", true, true},
    };
    QByteArray written;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(out);
        if (c.existing) {
            QFile file(out);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size());
        }
        const QString log = folder + QStringLiteral("-calls.log");
        QFile::remove(log);
        FaultRun counting{library, folder, 0, QStringLiteral("eio"), log, c.withoutExchange};
        ASSERT_EQ(runWithFault(program, arguments, counting).status, 0);
        written = contents();
        QFile calls(log);
        ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
        const long at = lastCallOn(calls.readAll(), QStringLiteral("fsync"), folder);
        calls.remove();
        ASSERT_GT(at, 0) << "the folder is forced to disk after the rename";

        QFile::remove(out);
        if (c.existing) {
            QFile file(out);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size());
        }
        const FaultOutcome run = runWithFault(
            program, arguments, {library, folder, at, QStringLiteral("eio"), {}, c.withoutExchange});
        EXPECT_EQ(run.status, 1) << run.said.toStdString();
        if (c.withoutExchange) {
            EXPECT_EQ(contents(), written);
            EXPECT_TRUE(
                run.said.contains(QStringLiteral(" a fost scris, dar discul nu a confirmat ca il pastreaza")))
                << run.said.toStdString();
        } else {
            EXPECT_EQ(contents(), c.existing ? earlier : QByteArray("<none>"));
            EXPECT_TRUE(
                run.said.contains(QStringLiteral(" nu a putut fi scris: dosarul nu poate fi scris pe disc")))
                << run.said.toStdString();
        }
        const QStringList left =
            QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    }
}

} // namespace quenta_test
