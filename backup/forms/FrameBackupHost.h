// The backup's services over the program's frame: its folders and settings,
// the message form TErori, the progress window TContor and the file dialogs.
#pragma once

#include "backup/service/BackupHost.h"

#include <QPointer>

#include <atomic>
#include <functional>

class QWidget;

namespace frame {
class Services;
class TContor;
class TErori;
} // namespace frame

namespace backup {

class FrameBackupHost : public BackupHost
{
public:
    FrameBackupHost(frame::Services &services, frame::TErori &erori, frame::TContor &contor);

    QString programFolder() const override;
    QString dataFolder() const override;
    QString localDataFolder() const override;
    QString tempFolder() const override;
    QString caleSalvari() const override;
    QDate today() const override;
    QString freeTempName(const QString &prefix, const QString &ext) override;
    frame::ClaimedName claimTempName(const QString &prefix, const QString &ext) override;
    int mesaj(const QString &title, const QString &text, int kind, int buttons) override;
    QString chooseSaveArchive() override;
    QString chooseOpenArchive() override;
    void progressStart(const QString &descr) override;
    void progressPosition(qint64 done, qint64 total) override;
    void progressStop() override;
    bool runLong(const std::function<bool()> &job) override;
    void closeDatabase() override;
    void requestQuit() override;
    void endProcess() override;
    qint64 unpackCap() const override { return cap; }

    // Destroys the frame's database after everything over it; the program
    // sets it where it owns those objects.
    std::function<void()> onCloseDatabase;
    // The orderly end of the program; by default the application's quit.
    std::function<void()> onQuit;
    // The end straight after a restore; by default every event loop stops with status 0.
    std::function<void()> onEndProcess;
    // The clock of the close-time backup's file name.
    std::function<QDate()> clock;
    qint64 cap = kDefaultUnpackCap;
    // The parent of the file dialogs (the backup form while it shows).
    QPointer<QWidget> dialogParent;

private:
    frame::Services &m_services;
    frame::TErori &m_erori;
    frame::TContor &m_contor;
    std::atomic<int> m_shownPermille{-1};
};

} // namespace backup
