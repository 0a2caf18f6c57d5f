// The application's frame: the shared forms, the start-up splash and, once
// the start-up has run, the shared services. Built in main and handed down.
#pragma once

#include "frame/core/Services.h"
#include "frame/forms/Balloons.h"
#include "frame/forms/DialogCentring.h"
#include "frame/forms/TContor.h"
#include "frame/forms/TErori.h"
#include "frame/forms/TPreluare.h"

#include <QMainWindow>
#include <QString>

#include <memory>
#include <utility>

class QLabel;

namespace frame {

class TForm1;

// Where the main menu will stand: the title, the status bar's two panels and nothing else.
class MainWindowPlaceholder : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindowPlaceholder(QWidget *parent = nullptr);
    // The second panel of the status bar: the work mode.
    QLabel *WorkMode() const { return m_workMode; }
    // What a balloon of the start-up points at, clear of the window's own balloons: by default
    // the work mode.
    virtual QWidget *StartBalloonAnchor();

private:
    QLabel *m_workMode = nullptr;
};

class Frame
{
public:
    // programFolder holds Data and Temp; homeFolder receives the default automatic backup folder.
    Frame(QString programFolder, QString homeFolder);
    ~Frame();
    Frame(const Frame &) = delete;
    Frame &operator=(const Frame &) = delete;

    // Shows the splash; its timer runs the start-up about a second later and
    // ends with the main window shown.
    void Start();
    // True once the start-up has run to the main window.
    bool Started() const { return m_started; }

    // Empty until the start-up opened the data folder, and when it could not.
    Services *services() { return m_services.get(); }
    // Why the start-up could not open the data folder; empty while it is open or not yet tried.
    const QString &StartProblem() const { return m_startProblem; }
    const QString &programFolder() const { return m_programFolder; }
    const QString &homeFolder() const { return m_homeFolder; }

    TErori &Erori() { return *m_erori; }
    TContor &Contor() { return *m_contor; }
    TPreluare &Preluare() { return *m_preluare; }
    Balloons &Hints() { return m_balloons; }
    TForm1 &Splash() { return *m_splash; }
    MainWindowPlaceholder &MainWindow() { return *m_main; }
    // Puts the real main window in place of the placeholder; before Start.
    void SetMainWindow(std::unique_ptr<MainWindowPlaceholder> window) { m_main = std::move(window); }

    // A later start asked for the running program: bring its window forward.
    void RaiseMainWindow();

private:
    friend class TForm1;

    QString m_programFolder;
    QString m_homeFolder;
    Folders m_folders;
    std::unique_ptr<Services> m_services;
    QString m_startProblem;
    std::unique_ptr<TErori> m_erori;
    std::unique_ptr<TContor> m_contor;
    std::unique_ptr<TPreluare> m_preluare;
    Balloons m_balloons;
    DialogCentring m_centring;
    std::unique_ptr<MainWindowPlaceholder> m_main;
    std::unique_ptr<TForm1> m_splash;
    bool m_started = false;
};

} // namespace frame
