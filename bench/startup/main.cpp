// quenta-bench-startup PROGRAMFOLDER [--runs N]: the start-up of the program
// on the data folder PROGRAMFOLDER/Data (a folder of quenta-datagen), from the
// splash's timer to the main window: once with the pack due (the four large
// tables packed) and N times with nothing to do. The reference is a plain copy
// of the four large tables' files, the least a pack can cost.
#include "frame/core/Schema.h"
#include "frame/core/StartupRules.h"
#include "frame/forms/Frame.h"
#include "frame/forms/TForm1.h"
#include "platform/ini/IniFile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// One start of the program, timed from the splash's timer to the main window.
double startOnce(const QString &program, const QString &home)
{
    frame::Frame frame(program, home);
    frame.Splash().show();
    frame.Splash().Timer1().stop();
    QElapsedTimer clock;
    clock.start();
    frame.Splash().Timer1Timer();
    const double ms = clock.nsecsElapsed() / 1e6;
    if (!frame.Started() || !frame.services()) {
        std::fprintf(stderr, "the start-up did not reach the main window\n");
        std::exit(1);
    }
    return ms;
}

double copyReference(const QString &data, const QString &scratch)
{
    QElapsedTimer clock;
    clock.start();
    for (const char *table : {"Oameni.dbf", "Facturi.dbf", "Chitante.dbf", "Plati.dbf"}) {
        const QString target = scratch + "/" + table;
        QFile::remove(target);
        if (!QFile::copy(data + "/" + table, target)) {
            std::fprintf(stderr, "cannot copy %s\n", table);
            std::exit(1);
        }
    }
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: quenta-bench-startup PROGRAMFOLDER [--runs N]\n");
        return 2;
    }
    const QString program = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    int runs = 5;
    for (int i = 2; i + 1 < argc; i += 2)
        if (QByteArray(argv[i]) == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
    const QString data = program + "/Data";
    if (!frame::IsDataFolder(data)) {
        std::fprintf(stderr, "%s holds no data folder\n", qPrintable(data));
        return 2;
    }
    // The registry values go to a scratch folder, not the user's.
    QTemporaryDir scratch;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch.path() + "/config");
    const QString home = scratch.path() + "/home";
    QDir().mkpath(home);

    // A folder this version made: no upgrade step is due, only the pack.
    platform::IniFile settings(data + "/Ixo.i");
    settings.write("CONST", "UPGRADEV", QString::number(frame::SchemaVersion));
    const double copy = copyReference(data, scratch.path());
    settings.write("INDEX", "LASTPACKA", "1");
    const double packed = startOnce(program, home);

    std::vector<double> idle;
    for (int i = 0; i < runs; ++i)
        idle.push_back(startOnce(program, home));
    for (double ms : idle)
        std::printf("  %.1f", ms);
    std::printf(" ms\n");
    std::sort(idle.begin(), idle.end());

    std::printf("start-up with the pack due: %.0f ms (copy of the four tables: %.0f ms, ratio %.2f)\n",
                packed, copy, packed / copy);
    std::printf("start-up with nothing to do: median %.1f ms, best %.1f ms, worst %.1f ms over %d runs\n",
                idle[idle.size() / 2], idle.front(), idle.back(), runs);
    return 0;
}
