// The request file: command lines, one "#ATTACH name : size" line per
// attached file, "/END", then the attached files' bytes, CR LF throughout.
#pragma once

#include <QString>
#include <QStringList>

namespace backup::remote {

// A command line: the word, and its value after one blank when there is one.
QString commandLine(const QString &command, const QString &value = {});

// Writes the request file. Attachments that do not exist are skipped
// entirely; lines are cp1250 (ş ţ for ș ț). False when the file could not be
// written whole (a partial file is removed) or a line has characters cp1250
// cannot hold.
bool writeCommandFile(const QString &path, const QStringList &lines, const QStringList &attachments);

} // namespace backup::remote
