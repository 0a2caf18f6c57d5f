/*
 * Answers what the backup asks of the program: folders and settings come from m_services,
 * questions go to m_erori and progress to m_contor. A long job goes through runOnWorker, so
 * progressPosition may be called off the window's thread and hands its bar update to onGuiThread.
 * progressStart has to come before the positions, because it sets the bar's range and the starting
 * value they are compared with. The public std::function members replace the clock and the ways of
 * ending.
 */
#include "backup/forms/FrameBackupHost.h"

#include "backup/forms/WorkerJob.h"
#include "controls/TBlockProgressBar.h"
#include "frame/core/Services.h"
#include "frame/forms/TContor.h"
#include "frame/forms/TErori.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>

#include <algorithm>

namespace backup {

namespace {

// The bar counts in thousandths, so a 300 MB table moves it smoothly.
constexpr int kBarMaximum = 1000;

} // namespace

FrameBackupHost::FrameBackupHost(frame::Services &services, frame::TErori &erori, frame::TContor &contor)
    : m_services(services), m_erori(erori), m_contor(contor)
{
}

QString FrameBackupHost::programFolder() const
{
    return m_services.folders().ProgramFolder;
}

QString FrameBackupHost::dataFolder() const
{
    return m_services.folders().DataFolder;
}

QString FrameBackupHost::localDataFolder() const
{
    return m_services.folders().LocalDataFolder;
}

QString FrameBackupHost::tempFolder() const
{
    return m_services.folders().TempFolder;
}

QString FrameBackupHost::caleSalvari() const
{
    return m_services.admin().CaleSalvari;
}

QDate FrameBackupHost::today() const
{
    return clock ? clock() : QDate::currentDate();
}

QString FrameBackupHost::freeTempName(const QString &prefix, const QString &ext)
{
    return m_services.folders().FreeTempName(prefix, ext);
}

frame::ClaimedName FrameBackupHost::claimTempName(const QString &prefix, const QString &ext)
{
    return m_services.folders().ClaimTempName(prefix, ext);
}

int FrameBackupHost::mesaj(const QString &title, const QString &text, int kind, int buttons)
{
    // The form takes narrower types, so only the low 8 bits of kind and the low 16 bits of buttons
    // get through.
    return m_erori.Mesaj(title, text, std::uint8_t(kind), std::uint16_t(buttons));
}

QString FrameBackupHost::chooseSaveArchive()
{
    QFileDialog dialog(dialogParent, QStringLiteral("Unde salvam arhiva ?"), QString(),
                       QStringLiteral("Arhiva Ixo (*.ixo)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The question about replacing a file is the backup's own.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(QStringLiteral("ixo"));
    // Cancelling gives an empty string; so would an empty selection, since value(0) returns a
    // default QString when the list has no entry.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString FrameBackupHost::chooseOpenArchive()
{
    QFileDialog dialog(dialogParent, QStringLiteral("Indicati salvarea precedenta Ixo."), QString(),
                       QStringLiteral("Arhiva Ixo (*.ixo)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("ixo"));
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

void FrameBackupHost::progressStart(const QString &descr)
{
    // Must agree with the bar's position 0 below: a first position that still rounds down to 0
    // then counts as already shown.
    m_shownPermille = 0;
    m_contor.Descr()->setText(descr);
    m_contor.Bar()->SetMaximum(kBarMaximum);
    m_contor.Bar()->SetPosition(0);
    m_contor.Start();
}

void FrameBackupHost::progressPosition(qint64 done, qint64 total)
{
    // Multiplied in 64 bits before dividing, so 150 MB of 300 MB gives 500. A total of 0 gives 0
    // instead of a division by zero, and a done beyond total stays at 1000.
    const int permille = total > 0 ? int(std::clamp<qint64>(done * kBarMaximum / total, 0, kBarMaximum)) : 0;
    // Only a visible change crosses to the window's thread.
    if (m_shownPermille.exchange(permille) == permille)
        return;
    // If the window is gone by the time the update runs, the QPointer is null and the update is
    // dropped.
    QPointer<frame::TContor> contor(&m_contor);
    onGuiThread([contor, permille]() {
        if (contor && contor->isVisible())
            contor->Bar()->SetPosition(permille);
    });
}

void FrameBackupHost::progressStop()
{
    m_contor.Stop();
}

bool FrameBackupHost::runLong(const std::function<bool()> &job)
{
    return runOnWorker(job);
}

void FrameBackupHost::closeDatabase()
{
    if (onCloseDatabase)
        onCloseDatabase();
}

void FrameBackupHost::requestQuit()
{
    // Without a hook the quit is queued, so this call returns to its caller before the quit takes
    // effect.
    if (onQuit)
        onQuit();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
}

} // namespace backup

namespace backup {

void FrameBackupHost::endProcess()
{
    if (onEndProcess) {
        onEndProcess();
        return;
    }
    // Unlike quit(), exit() asks no window to close: the main menu's close, with its backup
    // question, never runs.
    QCoreApplication::exit(0);
}

} // namespace backup
