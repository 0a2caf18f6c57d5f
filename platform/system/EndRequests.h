// The session asking the program to end: a logout or shutdown sends SIGTERM or
// SIGHUP, Ctrl+C in a terminal SIGINT. The signal only writes a byte to a pipe;
// the GUI thread hears it through its event loop and ends the program there.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace platform {

class EndRequests : public QObject
{
    Q_OBJECT

public:
    // Takes over SIGTERM, SIGINT and SIGHUP for as long as it lives.
    explicit EndRequests(QObject *parent = nullptr);
    ~EndRequests() override;

    // The signal that asked first; 0 while none has.
    int received() const { return m_received; }

signals:
    // Once, at the first of the signals; later ones change nothing.
    void endRequested(int signal);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
    int m_received = 0;
};

} // namespace platform
