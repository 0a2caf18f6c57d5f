// The program's save and restore of a chosen archive, and its start, run by the
// fault-injection test under the preloaded library: exit 0 when the operation
// says it succeeded, 1 when it says it failed.
//   backup_fault_worker save PROGRAM ARCHIVE
//   backup_fault_worker restore PROGRAM ARCHIVE
//   backup_fault_worker start PROGRAM ARCHIVE FOLDER   the program's start, and what the next save
//                                                      into ARCHIVE and extract into FOLDER settle first
#include "backup/archive/ArchiveWriter.h"
#include "backup/service/BackupHost.h"
#include "backup/service/SaveRestore.h"
#include "frame/core/DataRecovery.h"
#include "frame/core/Folders.h"
#include "platform/system/FolderSwap.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {

class ConsoleHost : public backup::BackupHost
{
public:
    explicit ConsoleHost(const QString &program) : m_folders(frame::Folders::ForProgram(program)) {}
    QString programFolder() const override { return m_folders.ProgramFolder; }
    QString dataFolder() const override { return m_folders.DataFolder; }
    QString localDataFolder() const override { return m_folders.LocalDataFolder; }
    QString tempFolder() const override { return m_folders.TempFolder; }
    QString caleSalvari() const override { return QStringLiteral("-"); }
    QDate today() const override { return QDate(2026, 12, 12); }
    QString freeTempName(const QString &prefix, const QString &ext) override
    {
        return m_folders.FreeTempName(prefix, ext);
    }
    int mesaj(const QString &title, const QString &text, int, int) override
    {
        std::printf("%s / %s\n", title.toUtf8().constData(), text.toUtf8().constData());
        return backup::kResultDa;
    }
    QString chooseSaveArchive() override { return {}; }
    QString chooseOpenArchive() override { return {}; }
    void progressStart(const QString &) override {}
    void progressPosition(qint64, qint64) override {}
    void progressStop() override {}
    void closeDatabase() override {}
    void requestQuit() override {}
    void endProcess() override {}
    const frame::Folders &folders() const { return m_folders; }

private:
    frame::Folders m_folders;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return 2;
    ConsoleHost host(args[1]);
    if (args[0] == QLatin1String("start")) {
        for (const QString &line : frame::RecoverDataFolder(host.folders()))
            std::printf("%s\n", line.toUtf8().constData());
        if (args.size() == 4) {
            backup::removeAbandonedArchives(args[2]);
            platform::recoverFolderSwap(args[3]);
        }
        return 0;
    }
    if (args.size() != 3)
        return 2;
    if (args[0] == QLatin1String("save"))
        return backup::saveArchive(host, args[2]) == backup::SaveOutcome::Saved ? 0 : 1;
    if (args[0] == QLatin1String("restore"))
        return backup::restoreChosenArchive(host, args[2]) ? 0 : 1;
    return 2;
}
