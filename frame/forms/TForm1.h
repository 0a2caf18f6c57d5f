// The start-up splash and the start-up sequence its one-shot timer runs.
#pragma once

#include "frame/core/AdminSettings.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace controls {
class TBlockProgressBar;
}

namespace frame {

class Frame;

class TForm1 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm1(Frame &frame);

    QLabel *Label5() const { return m_status; }
    controls::TBlockProgressBar *Bar1() const { return m_bar; }
    QTimer &Timer1() { return m_timer; }

    // The start-up: folders, data folder choice, templates, registry, tables
    // and their upgrade, log trim, settings, the periodic pack, then the main
    // window. An error before the tables are reached is shown and ends the
    // program; a later one is shown once the main window stands. The services
    // are handed to the frame only once the tables, their upgrade and the
    // settings are in place: after a failure before that the menu has none, and
    // says so to every action that needs the data.
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void prepareFolders();
    // Opens the data folder; a failure after which the data is still usable lands in notice.
    void openData(QString &notice);
    void packIfDue();
    // The balloon of the upgrade's refused save, on the main window.
    void showUpgradeProblem();
    // From the start on, a table a later statement finds disagreeing with its header is told
    // once, after the work that found it.
    void watchTables();

    Frame &m_frame;
    QLabel *m_status = nullptr;
    controls::TBlockProgressBar *m_bar = nullptr;
    QTimer m_timer;
    // What the start found left by a killed restore and settled, for the audit log.
    QStringList m_recovered;
    // Where the upgrade's save of the administration settings stopped, shown once the menu stands.
    SaveOutcome m_upgradeSave;
    // What the open of the data folder found amiss and the program got past (a settings file
    // rebuilt, tables whose files disagree with their headers), shown once the menu stands.
    QStringList m_warnings;
};

} // namespace frame
