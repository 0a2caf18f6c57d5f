// What the desktop shell does for the program: open a produced file or folder
// in its default application, and let the user choose a folder.
#pragma once

#include <QString>

class QWidget;

namespace platform {

// The environment variable that turns opening into recording: when it names a
// file, openWithDefaultApp() appends the path to it as one line instead of
// opening anything (tests and CI have no desktop).
inline constexpr const char *OpenRecordVariable = "QUENTA_OPEN_RECORD";

// Opens the file or folder with the desktop's default application ("open"
// verb); false when the desktop refused or the record could not be written.
bool openWithDefaultApp(const QString &path);

// A modal folder chooser; empty when the user cancelled.
QString chooseFolder(QWidget *parent, const QString &caption, const QString &startFolder = {});

} // namespace platform
