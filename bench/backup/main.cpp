// quenta-bench-backup DATA WORK: saves the data folder DATA (as quenta-datagen
// writes it) to an archive and restores it, timing both against tar czf and
// tar xzf of the same folder in the same run. WORK is a scratch folder that
// must not exist yet; it is removed at the end.
#include "backup/service/BackupHost.h"
#include "backup/service/SaveRestore.h"
#include "platform/dbase/FolderLock.h"
#include "platform/system/FolderTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU seconds (user + system) of this process or of its finished children:
// the cost of a step whatever else the machine is running.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed() : QByteArray("?");
}

qint64 treeBytes(const QString &folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // The folder's lock file is no data: archives leave it out and every folder has its own.
        if (it.fileName() == QLatin1String(platform::FolderLock::fileName))
            continue;
        total += it.fileInfo().size();
    }
    return total;
}

// The program's services with no windows: every message goes to stderr, and
// the longest gap between two progress updates is kept.
class BenchHost : public backup::BackupHost
{
public:
    explicit BenchHost(const QString &work) : m_work(work) {}
    QString programFolder() const override { return m_work + QStringLiteral("/Prog"); }
    QString dataFolder() const override { return programFolder() + QStringLiteral("/Data"); }
    QString localDataFolder() const override { return dataFolder(); }
    QString tempFolder() const override { return programFolder() + QStringLiteral("/Temp"); }
    QString caleSalvari() const override { return m_work; }
    QDate today() const override { return QDate::currentDate(); }
    QString freeTempName(const QString &, const QString &) override { return {}; }
    int mesaj(const QString &title, const QString &text, int, int) override
    {
        std::fprintf(stderr, "  [%s] %s\n", qPrintable(title), qPrintable(text.trimmed()));
        return backup::kResultDa;
    }
    QString chooseSaveArchive() override { return {}; }
    QString chooseOpenArchive() override { return {}; }
    void progressStart(const QString &descr) override
    {
        m_last = Clock::now();
        if (!m_phase.isEmpty())
            phases += QStringLiteral("%1 %2 s; ").arg(m_phase).arg(secondsSince(m_phaseStart), 0, 'f', 2);
        m_phase = descr;
        m_phaseStart = m_last;
    }
    void progressPosition(qint64, qint64) override { tick(); }
    void progressStop() override
    {
        tick();
        if (!m_phase.isEmpty())
            phases += QStringLiteral("%1 %2 s; ").arg(m_phase).arg(secondsSince(m_phaseStart), 0, 'f', 2);
        m_phase.clear();
    }
    void closeDatabase() override {}
    void requestQuit() override {}

    double longestGap = 0;
    // How long each captioned step of the progress window took.
    QString phases;

private:
    void tick()
    {
        const Clock::time_point now = Clock::now();
        longestGap = std::max(longestGap, std::chrono::duration<double>(now - m_last).count());
        m_last = now;
    }
    QString m_work;
    Clock::time_point m_last = Clock::now();
    QString m_phase;
    Clock::time_point m_phaseStart;
};

struct Step
{
    bool ok = false;
    double wall = 0;
    double cpu = 0;
    double gap = 0; // the longest wait between two progress updates
};

template <typename Job> Step measure(int who, BenchHost &host, Job job)
{
    Step step;
    const double cpu = cpuSeconds(who);
    const Clock::time_point start = Clock::now();
    host.longestGap = 0;
    step.ok = job();
    step.wall = secondsSince(start);
    step.cpu = cpuSeconds(who) - cpu;
    step.gap = host.longestGap;
    return step;
}

bool run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: quenta-bench-backup DATA WORK\n");
        return 2;
    }
    const QString source = QFileInfo(args[1]).absoluteFilePath();
    const QString work = QFileInfo(args[2]).absoluteFilePath();
    if (QFileInfo::exists(work) || !QDir().mkpath(work + QStringLiteral("/Prog/Temp"))) {
        std::fprintf(stderr, "%s must be a new folder\n", qPrintable(work));
        return 2;
    }
    BenchHost host(work);
    if (!platform::copyFolderTree(source, host.dataFolder())) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
        return 1;
    }
    const qint64 dataBytes = treeBytes(host.dataFolder());
    const QString archive = work + QStringLiteral("/copie.ixo");
    const QString tarball = work + QStringLiteral("/copie.tar.gz");

    const QString untar = work + QStringLiteral("/untar");
    QDir().mkpath(untar);
    const QString tar = QStringLiteral("tar");
    // Each step in turn, ours right after tar's on the same warm cache.
    const Step tarSave = measure(RUSAGE_CHILDREN, host, [&] {
        return run(tar, {QStringLiteral("czf"), tarball, QStringLiteral("-C"), host.programFolder(),
                         QStringLiteral("Data")});
    });
    QString why;
    const Step save = measure(RUSAGE_SELF, host, [&] { return backup::SaveArchiveTo(host, archive, &why); });
    const long saveRss = peakRssMiB();
    if (!save.ok) {
        // A refused save (a table past the archive's limits) is a figure too: say why and stop.
        std::printf("save                 refused after %.2f s (tar czf %.2f s): %s\n", save.wall,
                    tarSave.wall, qPrintable(why.isEmpty() ? QStringLiteral("no reason given") : why));
        platform::DeleteFolderTree(work);
        return 1;
    }
    const Step tarRestore = measure(RUSAGE_CHILDREN, host, [&] {
        return run(tar, {QStringLiteral("xzf"), tarball, QStringLiteral("-C"), untar});
    });
    const Step restore =
        measure(RUSAGE_SELF, host, [&] { return backup::restoreChosenArchive(host, archive); });
    if (!tarSave.ok || !save.ok || !tarRestore.ok || !restore.ok)
        return 1;

    const qint64 archiveBytes = QFileInfo(archive).size();
    const qint64 tarBytes = QFileInfo(tarball).size();
    std::printf("data folder          %10.1f MiB\n", dataBytes / 1048576.0);
    std::printf("archive .ixo         %10.1f MiB  (%.3f of the data, %.3f of the .tar.gz)\n",
                archiveBytes / 1048576.0, double(archiveBytes) / double(dataBytes),
                double(archiveBytes) / double(tarBytes));
    std::printf(".tar.gz              %10.1f MiB\n", tarBytes / 1048576.0);
    std::printf("save                 %10.2f s    tar czf %.2f s   ratio %.2f\n", save.wall, tarSave.wall,
                save.wall / tarSave.wall);
    std::printf("restore (chosen)     %10.2f s    tar xzf %.2f s   ratio %.2f\n", restore.wall,
                tarRestore.wall, restore.wall / tarRestore.wall);
    std::printf("cpu time             save %.2f s (tar czf %.2f s), restore %.2f s (tar xzf %.2f s)\n",
                save.cpu, tarSave.cpu, restore.cpu, tarRestore.cpu);
    std::printf("threads              %u cores; load average at the end: %s\n",
                std::thread::hardware_concurrency(), qPrintable(QString::fromLatin1(loadAverage())));
    std::printf("longest progress gap %10.0f ms (save) %.0f ms (restore)\n", save.gap * 1000,
                restore.gap * 1000);
    std::printf("steps                %s\n", qPrintable(host.phases));
    std::printf("peak memory          %10ld MiB after the save, %ld MiB after the restore\n", saveRss,
                peakRssMiB());

    const bool sameSize = treeBytes(host.dataFolder()) == treeBytes(untar + QStringLiteral("/Data"));
    platform::DeleteFolderTree(work);
    if (!sameSize) {
        std::fprintf(stderr, "the restored folder differs in size from tar's\n");
        return 1;
    }
    return 0;
}
