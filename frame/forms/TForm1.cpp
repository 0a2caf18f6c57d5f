// The splash and the start-up sequence.
#include "frame/forms/TForm1.h"
#include "frame/core/ErrorText.h"

#include "controls/TBlockProgressBar.h"
#include "controls/TGradientPanel.h"
#include "frame/core/Counters.h"
#include "frame/core/DataRecovery.h"
#include "frame/core/Schema.h"
#include "frame/core/StartupRules.h"
#include "frame/core/Templates.h"
#include "frame/forms/Frame.h"
#include "platform/sql/Database.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QThread>

#include <utility>

namespace frame {

namespace {

// A caption and its shadow: the dark copy one pixel left and three lower.
void shadowedLabel(QWidget *parent, const QString &text, const QFont &font, int y, int height)
{
    auto *shadow = new QLabel(text, parent);
    shadow->setFont(font);
    shadow->setGeometry(11, y + 3, 380, height);
    shadow->setStyleSheet(QStringLiteral("color: #202840; background: transparent;"));
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setGeometry(12, y, 380, height);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
}

const char *const Tables[] = {"Oameni", "Facturi", "Chitante", "Plati"};

} // namespace

TForm1::TForm1(Frame &frame)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_frame(frame)
{
    setFixedSize(395, 187);
    setCursor(Qt::WaitCursor);
    setWindowTitle(QStringLiteral("Ixo"));

    auto *panel = new controls::TGradientPanel(this);
    panel->setGeometry(0, 0, 395, 187);
    panel->SetColorFrom(13416620);
    panel->SetColorTo(6697728);
    panel->SetDirection(controls::TDirection::TopToBottom);

    QFont title(QStringLiteral("Arial"));
    title.setPixelSize(24);
    title.setBold(true);
    shadowedLabel(panel, VersionTitle, title, 28, 32);
    QFont subtitle(QStringLiteral("Arial"));
    subtitle.setPixelSize(13);
    subtitle.setItalic(true);
    shadowedLabel(panel, QStringLiteral("Facturare apa potabila si canalizare"), subtitle, 72, 20);

    m_status = new QLabel(QStringLiteral("Incarcare date"), panel);
    m_status->setGeometry(12, 112, 371, 18);
    m_status->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    m_bar = new controls::TBlockProgressBar(panel);
    m_bar->setGeometry(12, 140, 371, 22);
    m_bar->SetBarKind(controls::TBlockBarKind::bkCylinder);
    m_bar->SetBarLook(controls::TBlockBarLook::blGlass);
    m_bar->SetStartColor(7624517);
    m_bar->SetFinalColor(13421568);
    m_bar->SetBackgroundColor(4194304);
    m_bar->SetBlockSize(4);
    m_bar->SetSpaceSize(1);
    m_bar->SetMaximum(100);
    m_bar->SetPosition(0);

    m_timer.setSingleShot(true);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &TForm1::Timer1Timer);
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QCoreApplication::processEvents();
    if (!m_frame.m_started)
        m_timer.start();
}

void TForm1::prepareFolders()
{
    StartFolders start = PrepareStartFolders(m_frame.m_programFolder);
    Folders &folders = m_frame.m_folders;
    folders = start.folders;
    if (!start.problem.ok())
        m_frame.Erori().Mesaj(start.problem.title, start.problem.text, mkError, mbOK);
    m_frame.MainWindow().WorkMode()->setText(WorkModeText(folders.DataFolder, folders.LocalDataFolder));
    m_recovered = start.recovered;
    ExtractTemplates(folders.DataFolder);
}

void TForm1::openData(QString &notice)
{
    Folders &folders = m_frame.m_folders;
    m_frame.MainWindow().setWindowTitle(VersionTitle);
    SettingsStore store(folders.DataFolder, folders.LocalDataFolder);
    store.WriteRegistry(platform::Registry::ProgramProduct, QStringLiteral("CALE"), folders.ProgramFolder);
    store.WriteRegistry(platform::Registry::ProgramProduct, QStringLiteral("VER"), VersionTitle);
    m_status->setText(QStringLiteral("Refac baza de date ..."));
    QCoreApplication::processEvents();

    auto services = std::make_unique<Services>(folders, CurrentLogUser());
    services->db().setSizeProblemHandler(
        [this](const std::string &problem) { m_warnings << QString::fromStdString(problem); }, true);
    CreateDatabase(services->db());
    // A folder whose tables hold data but whose settings file is lost or damaged gets its
    // counters back from the tables before anything else is numbered or upgraded.
    if (QString damage = SettingsDamage(services->db(), services->settings()); !damage.isEmpty()) {
        try {
            damage = RebuildCounters(services->db(), services->settings(), services->log());
        } catch (const std::exception &) {
            m_warnings << SettingsDamageMessage(damage, false);
            throw;
        }
        if (!damage.isEmpty())
            m_warnings << SettingsDamageMessage(damage, true);
    }
    m_upgradeSave = UpgradeSchema(*services, m_frame.m_homeFolder);
    try {
        for (const QString &line : std::as_const(m_recovered))
            services->log().WriteLog(line);
        m_recovered.clear();
        services->log().TrimLog();
    } catch (const std::exception &e) {
        // The log is trimmed again at the next start; the data is whole meanwhile.
        notice = frame::ErrorText(e);
    }
    QCoreApplication::processEvents();
    services->reloadAdminSettings(m_frame.m_homeFolder);
    m_frame.m_services = std::move(services);
    packIfDue();
}

void TForm1::packIfDue()
{
    SettingsStore &store = m_frame.m_services->settings();
    const std::int64_t today = DayNumber(QDate::currentDate());
    if (!PackDue(today, store.ReadIndex(QStringLiteral("LASTPACKA"))))
        return;
    const int positions[] = {10, 40, 60, 80};
    for (int i = 0; i < 4; ++i) {
        m_bar->SetPosition(positions[i]);
        QCoreApplication::processEvents();
        // A table another workstation uses throws here: the pack is tried
        // again at the next start, since the day of the last pack stays.
        PackTable(m_frame.m_services->db(), QString::fromLatin1(Tables[i]));
    }
    m_bar->SetPosition(100);
    QCoreApplication::processEvents();
    store.WriteIndex(QStringLiteral("LASTPACKA"), today);
}

void TForm1::Timer1Timer()
{
    m_timer.stop();
    try {
        prepareFolders();
    } catch (const std::exception &e) {
        // Without its folders the program cannot go on: say why and end.
        unsetCursor();
        m_frame.Erori().Mesaj(QStringLiteral("Ixo"), frame::ErrorText(e), mkError, mbOK);
        hide();
        QCoreApplication::exit(1);
        return;
    }

    QString problem;
    try {
        openData(problem);
    } catch (const std::exception &e) {
        problem = frame::ErrorText(e);
    }
    if (!m_frame.m_services)
        m_frame.m_startProblem = problem;
    QThread::msleep(30);
    unsetCursor();
    hide();
    m_frame.m_started = true;
    m_frame.MainWindow().show();
    QCoreApplication::processEvents();
    for (const QString &warning : std::exchange(m_warnings, {}))
        m_frame.Erori().Mesaj(QStringLiteral("Ixo"), warning, mkWarning, mbOK);
    if (!problem.isEmpty())
        m_frame.Erori().Mesaj(QStringLiteral("Ixo"), problem, mkError, mbOK);
    watchTables();
    // The upgrade saved the administration settings with the form unseen: its refusal points at
    // the window that stands now, after any message. A balloon goes when the program loses the
    // focus, so it waits until the window manager has handed the focus from the splash on.
    if (!m_upgradeSave.ok()) {
        if (m_frame.MainWindow().isActiveWindow())
            showUpgradeProblem();
        else
            m_frame.MainWindow().installEventFilter(this);
    }
}

void TForm1::watchTables()
{
    if (!m_frame.m_services)
        return;
    // Called inside the statement that found it: the message waits for the event loop.
    m_frame.m_services->db().setSizeProblemHandler([this](const std::string &warning) {
        const QString text = QString::fromStdString(warning);
        QTimer::singleShot(0, &m_frame.MainWindow(), [this, text] {
            m_frame.Erori().Mesaj(QStringLiteral("Ixo"), text, mkWarning, mbOK);
        });
    });
}

void TForm1::showUpgradeProblem()
{
    m_frame.Hints().ShowProblem(m_upgradeSave.message, m_frame.MainWindow().StartBalloonAnchor());
    m_upgradeSave = {};
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_frame.MainWindow() && event->type() == QEvent::WindowActivate) {
        watched->removeEventFilter(this);
        if (!m_upgradeSave.ok())
            showUpgradeProblem();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace frame
