// Every write point of an archive save, an extract over a folder with data and a restore,
// failed and killed at, through the preloaded fault-injection library.
//
// A clean run counts the calls (write, sync, rename, unlink) by which the operation changes
// the folder. Then, for every one of them, the operation runs on a fresh copy, once with that
// call failing and once killed right after it; then the program starts (its recovery and
// sweep). The folder must then be exactly as before or exactly as after the clean run, down
// to the last byte and with no temporary left; a run that said it succeeded must have left
// the "after" state, one that said it failed the "before" state.
#include "FaultRun.h"
#include "archive_fixture.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace backuptest;

namespace {

struct Fault
{
    long at = 0; // 0: none, the counting run
    QString mode = QStringLiteral("enospc");
};

// -1: killed.
int run(const QString &program, const QStringList &arguments, const QString &folder, const Fault &fault,
        const QString &log = {})
{
    return quenta_test::runWithFault(
               program, arguments, {QStringLiteral(QUENTA_FAULT_LIBRARY), folder, fault.at, fault.mode, log})
        .status;
}

// The tree as the next start (and the next save into the same place) leaves it, lock files
// aside (they come with whoever opens the folder).
QMap<QString, QByteArray> settled(const QString &root)
{
    const QString program = QDir(root).filePath(QStringLiteral("Prog"));
    EXPECT_EQ(run(QStringLiteral(BACKUP_FAULT_WORKER),
                  {QStringLiteral("start"), program, QDir(root).filePath(QStringLiteral("copie.ixo")),
                   QDir(root).filePath(QStringLiteral("Extras"))},
                  root, {}),
              0);
    QMap<QString, QByteArray> tree = snapshot(root);
    for (auto it = tree.begin(); it != tree.end();)
        it = it.key().endsWith(QLatin1String("quenta.lock")) ? tree.erase(it) : std::next(it);
    return tree;
}

struct Operation
{
    const char *name;
    // Fills the folder `root` (Prog/Data, Prog/Temp, and what the operation reads).
    std::function<void(const QString &root)> prepare;
    QString program;
    std::function<QStringList(const QString &root)> arguments;
};

void fillProgram(const QString &root)
{
    const QString data = QDir(root).filePath(QStringLiteral("Prog/Data"));
    QDir().mkpath(data);
    QDir().mkpath(QDir(root).filePath(QStringLiteral("Prog/Temp")));
    fillDataFolder(data);
    QDir().mkpath(QDir(root).filePath(QStringLiteral("Prog/DataBAK")));
    writeFile(QDir(root).filePath(QStringLiteral("Prog/DataBAK/Anterior.dbf")), "an earlier DataBAK");
}

QString newArchive(const QString &root)
{
    return QDir(root).filePath(QStringLiteral("nou.ixo"));
}

void writeNewArchive(const QString &root)
{
    writeFile(newArchive(root), archive({member("Oameni.dbf", pattern(3000, 7)), member("Facturi.dbf", pattern(9000, 8)),
                                         member("Chitante.dbf", pattern(2000, 9)), member("Plati.dbf", pattern(500, 10)),
                                         member("Ixo.i", "[SERVER]\r\n")}));
}

} // namespace

TEST(FolderFaults, EveryWritePointLeavesTheFolderWhollyBeforeOrAfter)
{
    const QString worker = QStringLiteral(BACKUP_FAULT_WORKER);
    const QString tool = QStringLiteral(IXOARCHIVE_TOOL);
    const Operation operations[] = {
        {"archive save", fillProgram, worker,
         [](const QString &root) {
             return QStringList({QStringLiteral("save"), QDir(root).filePath(QStringLiteral("Prog")),
                                 QDir(root).filePath(QStringLiteral("copie.ixo"))});
         }},
        {"restore of a chosen archive",
         [](const QString &root) {
             fillProgram(root);
             writeNewArchive(root);
         },
         worker,
         [](const QString &root) {
             return QStringList({QStringLiteral("restore"), QDir(root).filePath(QStringLiteral("Prog")), newArchive(root)});
         }},
        {"extract over a folder with data",
         [](const QString &root) {
             fillProgram(root);
             writeNewArchive(root);
             QDir().mkpath(QDir(root).filePath(QStringLiteral("Extras")));
             fillDataFolder(QDir(root).filePath(QStringLiteral("Extras")));
         },
         tool,
         [](const QString &root) {
             return QStringList({QStringLiteral("--extract"), newArchive(root), QDir(root).filePath(QStringLiteral("Extras"))});
         }},
    };
    for (const Operation &op : operations) {
        SCOPED_TRACE(op.name);
        QTemporaryDir clean;
        op.prepare(clean.path());
        const QMap<QString, QByteArray> before = settled(clean.path());
        const QString log = QDir(clean.path()).filePath(QStringLiteral("../") + QFileInfo(clean.path()).fileName() +
                                                        QStringLiteral(".calls"));
        ASSERT_EQ(run(op.program, op.arguments(clean.path()), clean.path(), {}, log), 0);
        const QMap<QString, QByteArray> after = settled(clean.path());
        ASSERT_NE(before, after);
        QFile calls(log);
        ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
        const long points = calls.readAll().count('\n');
        calls.close();
        calls.remove();
        ASSERT_GT(points, 0);
        int befores = 0, afters = 0;
        for (long at = 1; at <= points; ++at) {
            for (const char *mode : {"enospc", "kill"}) {
                SCOPED_TRACE(testing::Message() << mode << " at " << at << " of " << points);
                QTemporaryDir dir;
                op.prepare(dir.path());
                // The same names as the clean run: the trees compare by relative path.
                const int status = run(op.program, op.arguments(dir.path()), dir.path(), {at, QString::fromLatin1(mode)});
                const QMap<QString, QByteArray> found = settled(dir.path());
                if (found == before) {
                    ++befores;
                    EXPECT_NE(status, 0) << "a run that left nothing changed said it succeeded";
                } else {
                    ++afters;
                    QStringList differ;
                    for (const QString &key : found.keys() + after.keys() + before.keys())
                        if ((found.value(key) != after.value(key) || !found.contains(key)) && !differ.contains(key))
                            differ.append(key);
                    EXPECT_TRUE(found == after) << "neither before nor after: " << differ.join(u' ').toStdString();
                    EXPECT_NE(status, 1) << "a run that changed the folder said it failed";
                }
            }
        }
        std::printf("%s: %ld write points, %ld runs, %d before, %d after\n", op.name, points, points * 2, befores,
                    afters);
    }
}
