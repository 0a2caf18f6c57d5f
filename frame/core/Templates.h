// The templates that travel inside the program, written into the data folder
// where the user may edit them.
#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace frame {

// A template the build does not carry.
class ResourceError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The Qt resource path of a template: ":/templates/<type>/<name>".
QString TemplateResourcePath(const QString &type, const QString &name);
bool HasTemplateResource(const QString &type, const QString &name);

// Writes the resource into `file` unless a file is there that cannot be
// replaced (an office program holds it). The file is written through the checked
// writer, so an old copy stays whole when the new one cannot be written. Throws
// ResourceError for a resource the build does not carry, and std::runtime_error
// (naming the file and the cause) when the file cannot be written.
void ExtractResource(const QString &type, const QString &name, const QString &file);

// Writes every missing template into the data folder, in the fixed order,
// deleting the older names each one replaces; "BordAnalitic.xls" is written
// every time. A template whose resource the build does not carry is skipped.
void ExtractTemplates(const QString &dataFolder);

// The template files of the fixed list whose resources this build does not carry.
QStringList TemplatesMissingFromBuild();

} // namespace frame
