// What the desktop shell does for the program: open a produced file or folder
// in its default application, and let the user choose a folder.
#pragma once

#include <memory>

#include <QString>

#include <functional>

class QWidget;

class QFileDialog;

namespace platform {

// The environment variable that turns opening into recording: when it names a
// file, openWithDefaultApp() appends the path to it as one line instead of
// opening anything (tests and CI have no desktop).
inline constexpr const char *OpenRecordVariable = "QUENTA_OPEN_RECORD";

// Opens the file or folder with the desktop's default application ("open"
// verb); false when the desktop has no application for it, refused, or the
// record could not be written. A failure is also handed to the reporter below.
bool openWithDefaultApp(const QString &path);

// Who hears that a written document could not be opened: the program shows the
// clerk where the file is; unset, the path and the cause go to standard error.
void setOpenFailureReporter(std::function<void(const QString &path)> reporter);

// The clerk's text for a document written at `path` that could not be opened.
QString openFailureText(const QString &path);

// The folder chooser: folders only, in detail with their names and dates.
std::unique_ptr<QFileDialog> folderDialog(QWidget *parent, const QString &caption, const QString &startFolder = {});
// A modal folder chooser; empty when the user cancelled.
QString chooseFolder(QWidget *parent, const QString &caption, const QString &startFolder = {});

} // namespace platform
