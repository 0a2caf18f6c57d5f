// quenta-bench-rtf [MARKERS]: fills an RTF template whose body line holds MARKERS
// field markers ("[NUMEP]", "[ADRESA]" and a marker no field fills), through the
// merged body, the merged body with a field name without brackets (the general
// search) and the whole-document replacement of the letters. Each road is timed at
// MARKERS/16, /8, /4, /2 and MARKERS; the ratio to the smallest size shows how the
// time grows (16 for a linear filler). Median of five runs, the sizes alternated.
#include "documents/rtf/TRTFReplace.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

enum class Road { Merge, MergeGeneral, Whole };

const char *title(Road road)
{
    switch (road) {
    case Road::Merge: return "merged body";
    case Road::MergeGeneral: return "merged body, general search";
    case Road::Whole: return "whole document";
    }
    return "";
}

QByteArray makeTemplate(int markers)
{
    QByteArray body;
    body.reserve(markers * 10);
    static const char *const tokens[] = {"[NUMEP] ", "[Adresa] ", "[ALTUL] "};
    for (int i = 0; i < markers; ++i)
        body += tokens[i % 3];
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\r\n\\pard\\plain " + body + "\\par\r\n}\r\n";
}

double runOnce(const QString &folder, Road road, int markers)
{
    const QString source = folder + QStringLiteral("/Model%1.rtf").arg(markers);
    if (!QFile::exists(source)) {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || file.write(makeTemplate(markers)) < 0)
            std::exit(1);
    }
    documents::TRTFReplace rtf;
    rtf.RTFSursa = source;
    rtf.RTFDest = folder + QStringLiteral("/Out.rtf");
    QElapsedTimer timer;
    timer.start();
    if (!rtf.BeginDocument()) {
        std::fprintf(stderr, "%s\n", qPrintable(rtf.LastError()));
        std::exit(1);
    }
    rtf.AddField(QStringLiteral("[NUMEP]"), QStringLiteral("Popescu {Ion}"));
    rtf.AddField(QStringLiteral("[ADRESA]"), QStringLiteral("Str. Mare 1"));
    if (road == Road::MergeGeneral)
        rtf.AddField(QStringLiteral("DATA"), QStringLiteral("01.02.2024"));
    if (road == Road::Whole)
        rtf.ReplaceWhole(QByteArrayLiteral("\\pard"));
    else
        rtf.MergeRecords(1);
    if (!rtf.FinishDocument()) {
        std::fprintf(stderr, "%s\n", qPrintable(rtf.LastError()));
        std::exit(1);
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int markers = argc > 1 ? std::atoi(argv[1]) : 160000;
    if (markers < 16) {
        std::fprintf(stderr, "usage: quenta-bench-rtf [MARKERS >= 16]\n");
        return 2;
    }
    QTemporaryDir folder;
    const std::vector<int> sizes = {markers / 16, markers / 8, markers / 4, markers / 2, markers};
    for (const Road road : {Road::Merge, Road::MergeGeneral, Road::Whole}) {
        std::vector<std::vector<double>> times(sizes.size());
        for (int run = 0; run < 5; ++run)
            for (std::size_t s = 0; s < sizes.size(); ++s)
                times[s].push_back(runOnce(folder.path(), road, sizes[s]));
        std::printf("%s:\n", title(road));
        double first = 0;
        for (std::size_t s = 0; s < sizes.size(); ++s) {
            std::sort(times[s].begin(), times[s].end());
            const double median = times[s][2];
            if (s == 0)
                first = median;
            std::printf("  %7d markers: %8.4f s (range %.4f-%.4f), x%.1f the time of %d\n", sizes[s], median,
                        times[s].front(), times[s].back(), first > 0 ? median / first : 0.0, sizes[0]);
        }
    }
    return 0;
}
