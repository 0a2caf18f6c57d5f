// Fixed file names in folders copied from Windows, where the letter case of a
// name is whatever the copy left ("IXO.I", "DISTRIB.DBF").
#pragma once

#include <QString>

namespace platform {

// The path of the file `name` in `folder` whatever its letter case: the exact
// name first, else the first entry in name order that matches without regard
// to case; empty when there is none.
QString findFileAnyCase(const QString &folder, const QString &name);

// The file found by findFileAnyCase, or folder + "/" + name when there is none,
// so that a new file is written under the program's own spelling.
QString fileInFolder(const QString &folder, const QString &name);

} // namespace platform
