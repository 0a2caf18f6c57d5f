// quenta-d394: writes the VAT declaration 394 of a data folder as the dialog
// "Declaratia 394" writes it, with the declarant's data of the folder's Ixo.i.
//
//   quenta-d394 [--today YYYY-MM-DD] DATAFOLDER TYPE MM YYYY OUTDIR
//
// TYPE is L, T, S or A; YYYY this year or the one before (the dialog's list).
// OUTDIR/Decl394ANAF is replaced without asking and printed. Exit 0 written; 1 a
// check failed (its message and control on standard error) or the run failed;
// 2 usage.
#include "documents/d394/Journal.h"
#include "documents/d394/Run.h"
#include "documents/d394/Settings.h"
#include "frame/core/AdminSettings.h"
#include "frame/core/FolderNotices.h"
#include "frame/core/SettingsStore.h"
#include "platform/sql/Database.h"
#include "platform/system/FolderTree.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

const char *usage = "usage: quenta-d394 [--today YYYY-MM-DD] DATAFOLDER TYPE MM YYYY OUTDIR";

struct Arguments
{
    QDate today = QDate::currentDate();
    QString dataFolder;
    int type = 0;
    int month = 0; // the Luna index, 0 to 11
    int year = 0;
    QString outDir;
};

std::optional<int> wholeNumber(const std::string &text, int digits)
{
    if (text.empty() || text.size() > std::size_t(digits))
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<Arguments> parse(std::vector<std::string> args)
{
    Arguments a;
    if (args.size() >= 2 && args[0] == "--today") {
        a.today = QDate::fromString(QString::fromStdString(args[1]), Qt::ISODate);
        if (!a.today.isValid())
            return std::nullopt;
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 5 || args[0].empty() || args[4].empty())
        return std::nullopt;
    static const std::string letters = "LTSA";
    const std::size_t type = args[1].size() == 1 ? letters.find(args[1][0]) : std::string::npos;
    const std::optional<int> month = wholeNumber(args[2], 2);
    const std::optional<int> year = wholeNumber(args[3], 4);
    // The dialog's year list holds this year and the one before.
    if (type == std::string::npos || !month || *month < 1 || *month > 12 || !year ||
        (*year != a.today.year() && *year != a.today.year() - 1))
        return std::nullopt;
    a.dataFolder = QString::fromStdString(args[0]);
    a.type = int(type);
    a.month = *month - 1;
    a.year = *year;
    // A relative folder is taken from the working folder: the folder tree is replaced only
    // by its full path.
    a.outDir = QDir(QString::fromStdString(args[4])).absolutePath();
    return a;
}

std::string oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.trimmed().toStdString();
}

int run(const Arguments &a)
{
    platform::Database db(a.dataFolder.toStdString());
    frame::SettingsStore store(a.dataFolder, a.dataFolder);
    frame::TellFolderProblems(db, store, std::cerr, false);
    for (const char *table : {"Oameni", "Facturi", "Furniz"})
        if (!db.hasTable(table)) {
            std::cerr << oneLine(QStringLiteral("Baza de date %1 NU este corecta!").arg(a.dataFolder))
                      << "\n";
            return 1;
        }
    d394::DialogValues values = d394::LoadD394Settings(store).values;
    values.Tip_D394 = a.type;
    values.Luna = a.month;
    values.An = QString::number(a.year);
    if (const auto problem = d394::CheckD394Input(values, a.today)) {
        std::cerr << oneLine(problem->message) << " (" << problem->control.toStdString() << ")\n";
        return 1;
    }
    frame::AdminSettings settings;
    // No home folder: reading the settings must not make a backup folder.
    frame::LoadSettings(settings, store, QString());
    if (const QString refusal = frame::Declaration394Refusal(settings); !refusal.isEmpty()) {
        std::cerr << oneLine(refusal) << "\n";
        return 1;
    }
    const d394::Period period = d394::D394Period(a.type, a.month, a.year);

    const QString folder = d394::OutputFolder(a.outDir);
    // An earlier declaration there is replaced only by a whole new one.
    if (!platform::isSafeTreePath(folder)) {
        std::cerr << "Nu pot sterge " << QDir::toNativeSeparators(folder).toStdString() << "\n";
        return 1;
    }
    QString error;
    if (!d394::WriteD394Folder(db, period, d394::JournalSales(db, settings), d394::DeclarantOf(values),
                               folder, &error)) {
        std::cerr << oneLine(error) << "\n";
        return 1;
    }
    std::cout << QDir::toNativeSeparators(folder).toStdString() << "\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::optional<Arguments> arguments = parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!arguments) {
        std::cerr << usage << "\n";
        return 2;
    }
    try {
        return run(*arguments);
    } catch (const std::exception &error) {
        std::cerr << oneLine(QString::fromUtf8(error.what())) << "\n";
    }
    return 1;
}
