// The backup form: its buttons reach the save and the restore, and no outcome
// leaves it disabled.
#include "archive_fixture.h"

#include "backup/forms/TForm21.h"
#include "backup/forms/WorkerJob.h"
#include "controls/TFadeButton.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace backup;
using namespace backuptest;

namespace {

// A host whose long steps run on a worker thread, as in the program.
struct WindowHost : ScriptedHost
{
    // The job's result goes straight back to the caller, so the clicks below take the path through
    // runOnWorker and still see success or failure as a plain bool.
    bool runLong(const std::function<bool()> &job) override { return runOnWorker(job); }
};

} // namespace

TEST(TForm21, TheRemoteButtonWaitsForItsHook)
{
    WindowHost host;
    TForm21 form(host);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Salvare - Restaurare"));
    EXPECT_EQ(form.BE1->Caption(), QStringLiteral("Salveaza baza de date"));
    EXPECT_EQ(form.FadeButton1->Caption(), QStringLiteral("Restaureaza baza de date"));
    form.show();
    EXPECT_FALSE(form.ServBut->isEnabled());
    form.hide();

    // The hook is installed while the form is hidden. The button is checked only after the next
    // show(), the point by which its state must follow the hook.
    QStringList sent;
    host.netExecute = [&](const QString &archive) { sent.append(archive); };
    form.show();
    EXPECT_TRUE(form.ServBut->isEnabled());
    form.ServBut->click();
    EXPECT_EQ(sent, QStringList({QString()}));
    EXPECT_FALSE(form.isVisible());
}

TEST(TForm21, SavesOnAWorkerAndClosesOnlyOnSuccess)
{
    WindowHost host;
    fillDataFolder(host.data);
    TForm21 form(host);
    form.show();
    host.saveChoice = QDir(host.cale).filePath(QStringLiteral("copie.ixo"));
    host.ops.fault = [](FileOp op, int) { return op == FileOp::Rename; }; // the commit fails
    form.BE1->click();
    // A failed save must leave the form open and enabled for another try, with the progress
    // display stopped, exactly one message and no file under the chosen name.
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.isEnabled());
    EXPECT_FALSE(host.progressShown);
    EXPECT_EQ(host.messages, QStringList({QStringLiteral("Salvare / Nu pot scrie pe harddisk!!\rFisierul ") +
                                          host.saveChoice + QStringLiteral(" nu a putut fi scris")}));
    EXPECT_FALSE(QFileInfo::exists(host.saveChoice));

    // The same form and host retry with the archive name unchanged. The messages are emptied
    // because the check below compares the whole list.
    host.ops.fault = {};
    host.messages.clear();
    form.BE1->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.isEnabled());
    EXPECT_EQ(host.messages, QStringList({"Informatie / \rSalvare incheiata cu succes !"}));
    EXPECT_TRUE(QFileInfo::exists(host.saveChoice));
}

TEST(TForm21, ARefusedRestoreLeavesTheFormUsable)
{
    WindowHost host;
    fillDataFolder(host.data);
    TForm21 form(host);
    form.show();
    host.openChoice = QDir(host.root()).filePath(QStringLiteral("rau.ixo"));
    // The stream is valid and its size, 3, matches "abc", so the name that climbs out of the
    // folder is the only ground for refusal.
    writeFile(host.openChoice, archive({rawMember("../x", 3, zlibStream("abc"))}));
    form.FadeButton1->click();
    // This must be fatal, because messages[0] below needs an element to exist.
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages[0], QStringLiteral("Restaurare date / Restaurare esuata!\rArhiva ") +
                                    QDir::toNativeSeparators(host.openChoice) +
                                    QStringLiteral(": membrul 1: nume nepermis."));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.isEnabled());

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key synchronously, so the form's visibility can be checked on the
    // next line without running an event loop.
    QApplication::sendEvent(&form, &escape);
    EXPECT_FALSE(form.isVisible());
}
