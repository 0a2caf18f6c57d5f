// The Rapoarte entries offscreen: a cancelled dialog runs nothing, an accepted one writes
// its workbook, and a stop is told under the dialog's title.
#include "documents/reports/forms/Reports.h"

#include "controls/TFadeButton.h"
#include "documents/dialogs/SelectionDialogs.h"
#include "documents/dialogs/TSelectDataF.h"
#include "documents/dialogs/TSelectPer.h"
#include "frame/Clock.h"
#include "frame/core/Schema.h"
#include "frame/core/Services.h"
#include "frame/core/Templates.h"
#include "frame/forms/TContor.h"
#include "frame/forms/TErori.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class ReportsMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.isValid());
        QDir(program.path()).mkpath(QStringLiteral("Data"));
        services = std::make_unique<frame::Services>(frame::Folders::ForProgram(program.path()),
                                                     QStringLiteral("test"));
        frame::CreateDatabase(services->db());
        // The templates are written into the data folder, where a test can delete one to force a
        // stop.
        frame::ExtractTemplates(services->folders().DataFolder);
        dialogs = std::make_unique<documents::SelectionDialogs>(services->db(), clock);
        erori.beep = [] {};
        reports = std::make_unique<documents::Reports>(*services, *dialogs, erori, contor);
    }

    // From now on every modal window is answered by `answer`, every message with OK after noting it.
    void whenShown(std::function<void(QWidget *)> answer)
    {
        m_answer = std::move(answer);
        // Only the first call starts the polling; later calls just swap the answer, so a test can
        // change it midway without a second chain of timers.
        if (!m_watching) {
            m_watching = true;
            watch();
        }
    }

    QStringList reportFiles() const
    {
        return QDir(program.path()).entryList({QStringLiteral("Rap*.xls")}, QDir::Files);
    }

    // Members are destroyed from the last to the first, so the reports go before the dialogs,
    // windows and services they were built on, and the temporary folder goes last.
    QTemporaryDir program;
    frame::Clock clock = frame::Clock::Fixed(QDate(2026, 3, 31));
    std::unique_ptr<frame::Services> services;
    std::unique_ptr<documents::SelectionDialogs> dialogs;
    frame::TErori erori;
    frame::TContor contor;
    std::unique_ptr<documents::Reports> reports;
    QStringList messages;

private:
    void watch()
    {
        // A modal dialog blocks the test in its own event loop, which still runs timers, so this
        // one fires while the dialog is open. The next shot is armed only after the answer
        // returns; an answer that opened a modal loop itself would therefore be left waiting in
        // it.
        QTimer::singleShot(10, &m_context, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *message = qobject_cast<frame::TErori *>(modal)) {
                // Title and text are joined by a bar, so one comparison checks both.
                messages << message->titleLabel()->text() + u'|' + message->textLabel()->text();
                message->button(4)->click();
            } else if (modal && modal->isVisible()) {
                m_answer(modal);
            }
            watch();
        });
    }

    std::function<void(QWidget *)> m_answer;
    bool m_watching = false;
    // Goes first, and its pending watch with it.
    QObject m_context;
};

TEST_F(ReportsMenu, CancelledRunsNothingAcceptedWrites)
{
    // The cast holds only while every window that reaches this answer is a QDialog.
    whenShown([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
    reports->ListBalances(1);
    reports->SalesJournal();
    EXPECT_TRUE(reportFiles().isEmpty());
    EXPECT_TRUE(messages.isEmpty());

    // The answer accepts whichever of the two shared dialogs is open. Any other modal window that
    // isn't a message would stay open and hang the test.
    whenShown([this](QWidget *modal) {
        if (modal == &dialogs->Date())
            dialogs->Date().MBut1->click();
        else if (modal == &dialogs->Period())
            dialogs->Period().MBut1->click();
    });
    reports->ListBalances(2);
    EXPECT_EQ(reportFiles(), QStringList{QStringLiteral("Rap0.xls")});
    reports->WaterBordereau();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u' ').toStdString();
    EXPECT_FALSE(contor.isVisible());
}

TEST_F(ReportsMenu, AStopIsToldUnderTheDialogsTitle)
{
    // With its template gone, the journal stops after the period has been accepted. The answer
    // below handles only the period dialog; the message that follows is noted and closed by the
    // watch.
    QFile::remove(services->folders().DataFolder + QStringLiteral("/JurnalV.xls"));
    whenShown([this](QWidget *modal) {
        if (modal == &dialogs->Period())
            dialogs->Period().MBut1->click();
    });
    reports->SalesJournal();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Jurnal Vanzari|\nNu gasesc modelul JurnalV.xls!")});
    EXPECT_TRUE(reportFiles().isEmpty());
    EXPECT_FALSE(contor.isVisible());
}

} // namespace
