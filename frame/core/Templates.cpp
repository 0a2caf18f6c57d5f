// Template extraction from the program's resources.
#include "frame/core/Templates.h"

#include "frame/core/Folders.h"
#include "platform/file/ReplacingDevice.h"
#include "platform/system/FileCase.h"

#include <QCoreApplication>
#include <QFile>

#include <vector>

namespace frame {

namespace {

enum class Rule {
    WhenMissing,
    Always,     // rewritten at every start unless the file is held
    DeleteOnly, // a template no longer used: removed when present
};

struct TemplateRow
{
    const char *file;
    const char *type;
    const char *name;
    Rule rule;
    std::vector<const char *> deleteBefore; // older names removed before writing
    std::vector<const char *> deleteAfter;  // older names removed after writing
};

const std::vector<TemplateRow> &Rows()
{
    static const std::vector<TemplateRow> rows{
        {"Instiintare.rtf", "Instiintare", "MODEL", Rule::WhenMissing, {}, {}},
        {"Somatie.rtf", "Somatie", "MODEL", Rule::WhenMissing, {}, {}},
        {"Titlu.rtf", "Titlu", "MODEL", Rule::WhenMissing, {}, {}},
        {"ModelChitanta2.rtf", "Mod1", "Incluse", Rule::WhenMissing, {}, {"ModelChitanta.rtf"}},
        {"ModelChitantaD.rtf", "Mod1D", "Incluse", Rule::WhenMissing, {}, {}},
        {"BordApaF2.xls", "BordApaF", "Incluse", Rule::WhenMissing, {"BordApaF.xls"}, {}},
        {"BordAnalitic.xls", "BordAnalitic", "Incluse", Rule::Always, {}, {}},
        {"ModelFact4.rtf",
         "Mod2",
         "Incluse",
         Rule::WhenMissing,
         {},
         {"ModelFact.rtf", "ModelFact2.rtf", "ModelFact3.rtf"}},
        {"FacturaTVA4.xls",
         "FacturaTVA",
         "Incluse",
         Rule::WhenMissing,
         {},
         {"FacturaTVA.xls", "FacturaTVA2.xls"}},
        {"RC.xls", "RC", "Incluse", Rule::WhenMissing, {}, {}},
        {"ListaFact.xls", "", "", Rule::DeleteOnly, {}, {}},
        {"JurnalV.xls", "JurnalV", "Incluse", Rule::WhenMissing, {}, {}},
        {"ListaChit.xls", "ListaChit", "Incluse", Rule::WhenMissing, {}, {}},
    };
    return rows;
}

// Removes the file of that name whatever its letter case, when nothing holds it.
void removeOld(const QString &folder, const char *name)
{
    const QString found = platform::findFileAnyCase(folder, QString::fromLatin1(name));
    if (!found.isEmpty())
        FileCanBeReplaced(found);
}

} // namespace

QString TemplateResourcePath(const QString &type, const QString &name)
{
    return QStringLiteral(":/templates/") + type + u'/' + name;
}

bool HasTemplateResource(const QString &type, const QString &name)
{
    return !type.isEmpty() && QFile::exists(TemplateResourcePath(type, name));
}

void ExtractResource(const QString &type, const QString &name, const QString &file)
{
    // The template on disk is replaced only by a whole new copy: a full disk keeps it.
    if (!FileMayBeReplaced(file))
        return;
    QCoreApplication::processEvents();
    QFile resource(TemplateResourcePath(type, name));
    if (!resource.open(QIODevice::ReadOnly))
        throw ResourceError("Resursa " + type.toStdString() + " lipseste din program");
    QString error;
    if (!platform::replaceFile(file, resource.readAll(), &error))
        throw std::runtime_error(error.toStdString());
}

void ExtractTemplates(const QString &dataFolder)
{
    for (const TemplateRow &row : Rows()) {
        const QString file = QString::fromLatin1(row.file);
        const QString type = QString::fromLatin1(row.type);
        const QString name = QString::fromLatin1(row.name);
        if (row.rule == Rule::DeleteOnly) {
            removeOld(dataFolder, row.file);
            continue;
        }
        // Without its resource a row does nothing: no placeholder, and no older
        // template removed that nothing would replace.
        if (!HasTemplateResource(type, name))
            continue;
        for (const char *old : row.deleteBefore)
            removeOld(dataFolder, old);
        const QString existing = platform::findFileAnyCase(dataFolder, file);
        if (existing.isEmpty()) {
            ExtractResource(type, name, dataFolder + u'/' + file);
        } else if (row.rule == Rule::Always) {
            // Only a refresh of a template that is there whole: a disk that cannot take the
            // new copy keeps the old one and stops nothing.
            try {
                ExtractResource(type, name, existing);
            } catch (const ResourceError &) {
                throw;
            } catch (const std::runtime_error &) {
            }
        }
        for (const char *old : row.deleteAfter)
            removeOld(dataFolder, old);
    }
}

QStringList TemplatesMissingFromBuild()
{
    QStringList missing;
    for (const TemplateRow &row : Rows())
        if (row.rule != Rule::DeleteOnly &&
            !HasTemplateResource(QString::fromLatin1(row.type), QString::fromLatin1(row.name)))
            missing << QString::fromLatin1(row.file);
    return missing;
}

} // namespace frame
