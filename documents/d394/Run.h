// The declaration's run without a form: what the dialog and quenta-d394 share
// once the input is checked (the output folder, the document, the validation tool).
#pragma once

#include "documents/d394/Figures.h"
#include "documents/d394/Period.h"

#include <QString>

#include <functional>
#include <vector>

namespace platform {
class Database;
}

namespace d394 {

// The period's rows of the sales journal, in series and number order. May throw
// std::exception with the engine's text.
using SalesSource = std::function<std::vector<SalesRow>(const QDate &from, const QDate &to)>;

inline constexpr const char *kOutputFolder = "Decl394ANAF";
inline constexpr const char *kToolArchiveFile = "Dist.zip";
// Where the build carries the validation tool: the archive and, beside it, its name.
inline constexpr const char *kToolResourceType = "DIST";
inline constexpr const char *kToolResourceName = "MODEL";
inline constexpr const char *kToolNameResource = "NAME";

// The document's texts from the checked values: the month as "MM", the type's letter.
Declarant DeclarantOf(const DialogValues &values);

// The chosen folder without trailing separators, followed by "/Decl394ANAF".
QString OutputFolder(QString chosen);

// The name of the tax authority's validation tool when this build carries its
// archive; empty when it does not.
QString ValidationToolName();
// The closing message: validate D394.xml with the tool, which is in Dist.zip or,
// without it in the build, not bundled.
QString ValidateMessage();

// Makes folder anew with D394.xml for the period (sales from the source, purchases
// from Furniz) and, when the build carries it, Dist.zip; an earlier folder of that
// name is replaced whole once the new one is complete. False with the reason in
// error; the earlier folder (or none) is then as it was.
bool WriteD394Folder(platform::Database &db, const Period &period, const SalesSource &sales,
                     const Declarant &declarant, const QString &folder, QString *error);

} // namespace d394
