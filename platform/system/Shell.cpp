// Shell services over Qt's desktop integration.
#include "platform/system/Shell.h"

#include "platform/system/FileDialogDates.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTreeView>

#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <memory>

#include <cstdio>

namespace platform {

namespace {

// Opens produced files through the desktop and builds the folder chooser. openWithDefaultApp()
// either records the path or asks the desktop, and hands a failure to the one reporter kept here,
// or to standard error when none is set. A reporter must therefore be installed before the first
// opening that should reach it. The folder functions share no state with this: chooseFolder() runs
// the dialog that folderDialog() prepares.
std::function<void(const QString &)> &failureReporter()
{
    static std::function<void(const QString &)> reporter;
    return reporter;
}

bool recordOpening(const QString &record, const QString &path)
{
    QFile log(record);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    // One write per line: several test processes may record into one file.
    const QByteArray line = path.toUtf8() + '\n';
    // A short write, as on a full disk, counts as a failure too.
    return log.write(line) == line.size();
}

// False only when the desktop's own registry answers that no application opens this kind of
// file: xdg-open would then fail after we had returned, and the clerk would see nothing.
bool desktopHasApplicationFor(const QString &path)
{
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    // Without the query tool there is no answer to rely on, and a folder is not looked up by file
    // type; both go straight to the desktop.
    if (query.isEmpty() || QFileInfo(path).isDir())
        return true;
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    QProcess process;
    process.start(query, {QStringLiteral("query"), QStringLiteral("default"), type});
    // A query that did not start, hung for five seconds or crashed proves nothing, so the opening
    // is still tried.
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished(1000);
        return true;
    }
    return !process.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

bool openWithDefaultApp(const QString &path)
{
    const QString record = qEnvironmentVariable(OpenRecordVariable);
    // When recording, the desktop is not consulted at all.
    const bool opened = !record.isEmpty() ? recordOpening(record, path)
                                          : desktopHasApplicationFor(path) &&
                                                QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!opened) {
        // The text separates its lines with "\r", which would make a terminal overwrite them, so
        // spaces take their place.
        if (const auto &reporter = failureReporter())
            reporter(path);
        else
            std::fprintf(stderr, "%s\n", qPrintable(openFailureText(path).replace(u'\r', u' ')));
    }
    return opened;
}

void setOpenFailureReporter(std::function<void(const QString &path)> reporter)
{
    failureReporter() = std::move(reporter);
}

QString openFailureText(const QString &path)
{
    return QStringLiteral("Documentul a fost scris in\r") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) +
           QStringLiteral("\rdar nu poate fi deschis: nu exista o aplicatie care sa-l deschida.");
}

// The parent also owns the dialog as a Qt child, so the returned pointer must be released while
// the parent still exists.
std::unique_ptr<QFileDialog> folderDialog(QWidget *parent, const QString &caption, const QString &startFolder)
{
    auto dialog = std::make_unique<QFileDialog>(parent, caption, startFolder);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setViewMode(QFileDialog::Detail);
    // Folders have no size and one type: the names and the dates get the room.
    if (auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        // The file system model keeps the size in column 1 and the type in column 2.
        details->setColumnHidden(1, true);
        details->setColumnHidden(2, true);
        fitNamesAndDates(details);
    }
    return dialog;
}

QString chooseFolder(QWidget *parent, const QString &caption, const QString &startFolder)
{
    const std::unique_ptr<QFileDialog> dialog = folderDialog(parent, caption, startFolder);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().first();
}

} // namespace platform
