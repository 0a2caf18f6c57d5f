// Writes the declaration 394 document as D394.xml.
#pragma once

#include "documents/d394/Figures.h"

#include <QByteArray>
#include <QString>

namespace d394 {

inline constexpr const char *kXmlFileName = "D394.xml";

// The document's bytes: UTF-8, one element per line, every value an attribute.
QByteArray D394Xml(const Document &doc);

// Writes folder/D394.xml under a temporary name and renames it when complete,
// so that a failed run leaves no partial file. False with the reason in error.
bool WriteD394Xml(const Document &doc, const QString &folder, QString *error);

} // namespace d394
