// The remote-copy form "Copie / Recupereaza date la Distanta" and the
// password dialog "Schimbare parola". The handlers live in NetCommands; the
// form mirrors their state and hands them what was typed.
#pragma once

#include "backup/remote/NetCommands.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace controls {
class TBlockProgressBar;
class TNumericF;
class TListGrid;
} // namespace controls

namespace frame {
class Balloons;
}

namespace backup {

class BackupHost;

// The dialogs the form opens, replaceable so that tests can script them.
struct NetDialogs
{
    // The validation balloon on a control; by default the program's balloon.
    std::function<void(QWidget *control, const QString &text)> showProblem;
    // The input dialog (caption, prompt); nullopt when cancelled.
    std::function<std::optional<QString>(QWidget *parent, const QString &caption, const QString &prompt)>
        inputQuery;
    // TEditPassF.Execute; by default the dialog below.
    std::function<std::optional<QString>(QWidget *parent)> editPass;
};

class TEditPassF : public QDialog
{
    Q_OBJECT
public:
    explicit TEditPassF(std::function<void(QWidget *, const QString &)> showProblem,
                        QWidget *parent = nullptr);

    // Shows the dialog modally: true when "&Memoreaza" accepted the password in PassN.
    bool Execute();
    void MemoButClick();

    QLineEdit *PassN = nullptr;
    QPushButton *MemoBut = nullptr;
    QPushButton *CloseBut = nullptr;

private:
    std::function<void(QWidget *, const QString &)> m_showProblem;
};

class TNetF : public QDialog
{
    Q_OBJECT
public:
    TNetF(BackupHost &host, remote::RemoteSettings settings, NetDialogs dialogs = {},
          QWidget *parent = nullptr);
    ~TNetF() override;

    // Shows the form modally with the archive to send (may be empty).
    void Execute(const QString &archive);

    remote::NetCommands &commands() { return *m_commands; }
    remote::RemoteExchange &exchange() { return *m_exchange; }

    QWidget *Panel2 = nullptr;
    QWidget *Panel1 = nullptr;
    QWidget *Panel4 = nullptr;
    QWidget *Panel5 = nullptr;
    QWidget *Panel6 = nullptr;
    QWidget *Panel3 = nullptr;
    QLineEdit *Email = nullptr;
    QLineEdit *Pass = nullptr;
    QCheckBox *MemoCheck = nullptr;
    QPushButton *LoginB = nullptr;
    QPushButton *SendPassB = nullptr;
    controls::TNumericF *CodConf = nullptr;
    QPushButton *CheckCodB = nullptr;
    QLabel *EmailL = nullptr;
    QLabel *DataInL = nullptr;
    QPushButton *PassChangeB = nullptr;
    QPushButton *SaveBut = nullptr;
    QPushButton *LoadBut = nullptr;
    controls::TListGrid *S1Grid = nullptr;
    QPushButton *LoadSB = nullptr;
    QPushButton *DelSB = nullptr;
    QPushButton *BackBut = nullptr;
    QLabel *Descr = nullptr;
    controls::TBlockProgressBar *Bar1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void build();
    void refresh();
    // The typed texts into the handlers' state, then the handler.
    void run(void (remote::NetCommands::*handler)());

    BackupHost &m_host;
    NetDialogs m_dialogs;
    std::unique_ptr<remote::RemoteExchange> m_exchange;
    std::unique_ptr<remote::NetCommands> m_commands;
    std::unique_ptr<frame::Balloons> m_balloons;
    bool m_refreshing = false;
};

// Hooks the remote copy into the backup: the backup form's "Copie /
// Recupereaza date la Distanta" and the close-time question open TNetF.
void installRemoteCopy(BackupHost &host, remote::RemoteSettings settings, NetDialogs dialogs = {});

} // namespace backup
