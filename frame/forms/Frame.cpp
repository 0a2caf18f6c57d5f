// The frame and the placeholder of the main window.
#include "frame/forms/Frame.h"

#include "frame/core/StartupRules.h"
#include "frame/forms/TForm1.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStatusBar>

#include <utility>

namespace frame {

// Builds the shared forms and picks the window that stands for the program. The constructor makes
// the message, progress and main windows first and the splash last, since the splash is handed the
// frame itself. Start only shows the splash, whose timer does the rest; RaiseMainWindow goes by
// m_started to choose between the two.
MainWindowPlaceholder::MainWindowPlaceholder(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(VersionTitle);
    resize(800, 600);
    auto *exitHint = new QLabel(QStringLiteral("Esc - Exit"), this);
    exitHint->setFixedWidth(70);
    statusBar()->addWidget(exitHint);
    m_workMode = new QLabel(QStringLiteral("Lucru local"), this);
    m_workMode->setMinimumWidth(200);
    statusBar()->addWidget(m_workMode);
}

QWidget *MainWindowPlaceholder::StartBalloonAnchor()
{
    return m_workMode;
}

Frame::Frame(QString programFolder, QString homeFolder)
    : m_programFolder(std::move(programFolder)), m_homeFolder(std::move(homeFolder)),
      m_erori(std::make_unique<TErori>()), m_contor(std::make_unique<TContor>()),
      m_preluare(std::make_unique<TPreluare>()), m_main(std::make_unique<MainWindowPlaceholder>())
{
    m_splash = std::make_unique<TForm1>(*this);
    // Installed on the application object, the filter sees the events of all windows, not of one
    // form.
    QCoreApplication::instance()->installEventFilter(&m_centring);
}

Frame::~Frame() = default;

void Frame::Start()
{
    m_splash->show();
}

void Frame::RaiseMainWindow()
{
    QWidget *window = m_started ? static_cast<QWidget *>(m_main.get()) : m_splash.get();
    // Clears only the minimized bit, so a maximized window comes back maximized.
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace frame
