// One running program per user: the first start listens on a local socket,
// a later start asks it to raise its main window and then ends.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace platform {

class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // serverName: the socket name; defaultServerName() for the program, any
    // other name for tests that must not meet a running program.
    explicit SingleInstance(QString serverName = defaultServerName(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // The program's socket name, made per user so that two users of one
    // machine each run their own copy.
    static QString defaultServerName();

    // True: this is the first instance and it now listens for later starts.
    // False: another instance runs; it has been asked to raise its window.
    bool claim();

    const QString &serverName() const { return m_serverName; }

signals:
    // A later start asked this instance to show itself.
    void raiseRequested();

private:
    void readRequest();

    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace platform
