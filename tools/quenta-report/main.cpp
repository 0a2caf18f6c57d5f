// quenta-report [--today YYYY-MM-DD] [--out FILE] DATAFOLDER REPORT ARG...
//
// Writes one of the program's reports or printed documents from a data folder and its
// settings (Ixo.i), without a window and without opening it, and prints the path written.
// The templates missing from the folder are written first, as at a first start. With --out
// the document is moved to FILE (replaced). Exit 0 written; 1 failed, the reason on one line
// of standard error; 2 usage.
#include "Reports.h"

#include "frame/core/FolderNotices.h"
#include "frame/core/Folders.h"
#include "frame/core/SettingsStore.h"
#include "frame/core/Templates.h"
#include "platform/file/ReplacingDevice.h"
#include "platform/sql/Database.h"
#include "platform/system/Machine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <iostream>
#include <optional>

namespace {

std::string OneLine(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out.simplified().toStdString();
}

void Usage()
{
    std::cerr << "usage: quenta-report [--today YYYY-MM-DD] [--out FILE] DATAFOLDER REPORT ARG...\n"
                 "reports:\n";
    for (const quentareport::Report &report : quentareport::Reports())
        std::cerr << "  " << report.name << (report.arguments[0] ? " " : "") << report.arguments << "\n";
}

struct Options
{
    std::optional<QDate> today;
    QString out;
    QString folder;
    const quentareport::Report *report = nullptr;
    QStringList arguments;
};

Options Parse(QStringList args)
{
    Options options;
    while (!args.isEmpty() && args.front().startsWith(QStringLiteral("--"))) {
        const QString option = args.takeFirst();
        if (args.isEmpty())
            throw quentareport::UsageError("missing value of " + option.toStdString());
        if (option == QStringLiteral("--today"))
            options.today = quentareport::DateArgument(args.takeFirst());
        else if (option == QStringLiteral("--out"))
            options.out = args.takeFirst();
        else
            throw quentareport::UsageError("unknown option " + option.toStdString());
    }
    if (args.size() < 2)
        throw quentareport::UsageError("a data folder and a report are needed");
    options.folder = args.takeFirst();
    const QString name = args.takeFirst();
    for (const quentareport::Report &report : quentareport::Reports())
        if (name == QLatin1String(report.name))
            options.report = &report;
    if (!options.report)
        throw quentareport::UsageError("unknown report " + name.toStdString());
    if (args.size() < options.report->minArguments || args.size() > options.report->maxArguments)
        throw quentareport::UsageError(std::string("report ") + options.report->name + " takes " +
                                       options.report->arguments);
    options.arguments = args;
    return options;
}

int Run(const Options &options)
{
    const QString folder = QDir(options.folder).absolutePath();
    platform::Database db(QFile::encodeName(folder).toStdString());
    frame::SettingsStore store(folder, folder);
    frame::TellFolderProblems(db, store, std::cerr, false);
    for (const char *table : {"Oameni", "Facturi", "Chitante"})
        if (!db.hasTable(table))
            throw std::runtime_error("Baza de date " + folder.toStdString() + " NU este corecta!");
    frame::AdminSettings settings;
    // No home folder: reading the settings must not make a backup folder.
    frame::LoadSettings(settings, store, QString());
    frame::ExtractTemplates(folder);
    frame::Folders folders = frame::Folders::ForProgram(platform::programFolder());
    folders.setDataFolder(folder);

    const frame::Clock clock = options.today ? frame::Clock::Fixed(*options.today) : frame::Clock::System();
    const documents::DocumentContext context{db, settings, store, folders, clock, {}, false};
    const documents::DocumentResult result = options.report->run(context, options.arguments);
    if (!result.ok())
        throw std::runtime_error(OneLine(result.message));
    for (const QString &warning : result.warnings)
        std::cerr << OneLine(warning) << "\n";
    QString path = result.path;
    if (!options.out.isEmpty()) {
        // Moved in one rename, or copied through the checked writer to another disk: FILE is
        // replaced only by the whole document.
        if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(options.out).constData()) !=
            0) {
            QFile document(path);
            if (!document.open(QIODevice::ReadOnly))
                throw std::runtime_error("Fisierul " + path.toStdString() + " nu poate fi citit");
            QString error;
            if (!platform::replaceFile(options.out, document.readAll(), &error))
                throw std::runtime_error(error.toStdString());
            document.close();
            QFile::remove(path);
        }
        path = options.out;
    }
    std::cout << QDir::toNativeSeparators(path).toStdString() << "\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    try {
        options = Parse(app.arguments().mid(1));
    } catch (const quentareport::UsageError &error) {
        std::cerr << "quenta-report: " << error.what() << "\n";
        Usage();
        return 2;
    }
    try {
        return Run(options);
    } catch (const quentareport::UsageError &error) {
        std::cerr << "quenta-report: " << error.what() << "\n";
        Usage();
        return 2;
    } catch (const std::exception &error) {
        std::cerr << OneLine(QString::fromStdString(error.what())) << "\n";
    }
    return 1;
}
