// The backup's host over the frame: the frame's folders and settings, and the
// progress window driven from a worker thread.
#include "archive_fixture.h"

#include "backup/forms/FrameBackupHost.h"
#include "backup/service/SaveRestore.h"
#include "controls/TBlockProgressBar.h"
#include "frame/core/Services.h"
#include "frame/forms/TContor.h"
#include "frame/forms/TErori.h"

#include <QApplication>
#include <QDir>
#include <QCloseEvent>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

using namespace backup;
using namespace backuptest;

TEST(FrameBackupHost, TheFramesFoldersSettingsAndProgressWindow)
{
    QTemporaryDir root;
    frame::Folders folders = frame::Folders::ForProgram(root.filePath(QStringLiteral("Prog")));
    QDir().mkpath(folders.DataFolder);
    QDir().mkpath(folders.TempFolder);
    fillDataFolder(folders.DataFolder);
    frame::Services services(folders, QStringLiteral("PC - test"));
    services.admin().CaleSalvari = root.filePath(QStringLiteral("Salvari"));
    frame::TErori erori;
    frame::TContor contor;
    FrameBackupHost host(services, erori, contor);
    host.clock = [] { return QDate(2026, 12, 12); };

    EXPECT_EQ(host.dataFolder(), folders.DataFolder);
    EXPECT_EQ(host.localDataFolder(), folders.LocalDataFolder);
    EXPECT_EQ(host.tempFolder(), folders.TempFolder);
    EXPECT_EQ(host.programFolder(), folders.ProgramFolder);
    EXPECT_EQ(host.caleSalvari(), root.filePath(QStringLiteral("Salvari")));
    EXPECT_EQ(host.today(), QDate(2026, 12, 12));
    EXPECT_EQ(host.freeTempName(QStringLiteral("Sav"), QStringLiteral("ixo")),
              QDir(folders.TempFolder).filePath(QStringLiteral("Sav1ixo")));

    host.progressStart(QStringLiteral("Pregatesc datele..."));
    EXPECT_TRUE(contor.isVisible());
    EXPECT_EQ(contor.Descr()->text(), QStringLiteral("Pregatesc datele..."));
    host.runLong([&] {
        host.progressPosition(500, 1000);
        return true;
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(contor.Bar()->position(), 500);
    host.progressStop();
    EXPECT_FALSE(contor.isVisible());

    // The whole save through the frame's windows, its long steps on a worker.
    const QString path = root.filePath(QStringLiteral("copie.ixo"));
    EXPECT_TRUE(SaveArchiveTo(host, path));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(contor.isVisible());
}

namespace {

// A top-level window that counts the times it is asked to close, as the main menu's close
// runs the close-time backup.
class CountingWindow : public QWidget
{
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        ++closes;
        QWidget::closeEvent(event);
    }
};

} // namespace

// The program's end after a restore stops the event loop without asking any window to close;
// the orderly quit asks them (and so would run the menu's backup).
TEST(FrameBackupHost, TheEndAfterARestoreClosesNoWindow)
{
    QTemporaryDir root;
    frame::Folders folders = frame::Folders::ForProgram(root.filePath(QStringLiteral("Prog")));
    QDir().mkpath(folders.DataFolder);
    frame::Services services(folders, QStringLiteral("PC - test"));
    frame::TErori erori;
    frame::TContor contor;
    FrameBackupHost host(services, erori, contor);
    for (const bool afterRestore : {true, false}) {
        SCOPED_TRACE(afterRestore ? "end after a restore" : "orderly quit");
        CountingWindow menu;
        menu.show();
        QTimer::singleShot(0, [&] { afterRestore ? host.endProcess() : host.requestQuit(); });
        QApplication::exec();
        EXPECT_EQ(menu.closes, afterRestore ? 0 : 1);
    }
}
