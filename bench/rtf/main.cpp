// quenta-bench-rtf [MARKERS]: fills an RTF template whose body line holds MARKERS
// field markers ("[NUMEP]", "[ADRESA]" and a marker no field fills), through the
// merged body, the merged body with a field name without brackets (the general
// search) and the whole-document replacement of the letters. Each road is timed at
// MARKERS/16, /8, /4, /2 and MARKERS; the ratio to the smallest size shows how the
// time grows (16 for a linear filler). Median of five runs, the sizes alternated.
//
// quenta-bench-rtf --template FILE [--records N]: a period's print of N records (default
// 50,000) over the template FILE (an invoice's), every bracketed name in it a field with a
// value of each record's own, as a print merges them one after another; beside it the same
// number of bytes written through the same checked writer in large blocks, the speed the
// filler could reach. Median and range of five runs, alternated.
#include "documents/rtf/TRTFReplace.h"
#include "platform/file/ReplacingFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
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

// The bracketed names of a template, each once, in the order they first stand.
QStringList fieldNames(const QByteArray &text)
{
    QStringList names;
    for (qsizetype open = text.indexOf('['); open >= 0; open = text.indexOf('[', open + 1)) {
        const qsizetype close = text.indexOf(']', open);
        if (close < 0)
            break;
        const QString name = QString::fromLatin1(text.sliced(open, close - open + 1)).toUpper();
        if (!name.contains(u'\\') && !name.contains(u'{') && !names.contains(name))
            names << name;
    }
    return names;
}

// Seconds to fill `records` records, and the bytes written.
std::pair<double, qint64> fillPeriod(const QString &source, const QString &dest, const QStringList &names,
                                     int records)
{
    // Values of a print's kind (names, sums and dates), made beforehand: the filler alone is timed.
    std::vector<QStringList> values(997);
    for (std::size_t r = 0; r < values.size(); ++r)
        for (qsizetype f = 0; f < names.size(); ++f)
            values[r] << (f % 3 == 0   ? QStringLiteral("Popescu \u0218tefan %1").arg(r)
                          : f % 3 == 1 ? QString::number(double(r) * 0.37 + double(f), 'f', 2)
                                       : QStringLiteral("%1.12.2025").arg(1 + r % 28, 2, 10, QChar(u'0')));
    documents::TRTFReplace rtf;
    rtf.RTFSursa = source;
    rtf.RTFDest = dest;
    QElapsedTimer timer;
    timer.start();
    if (!rtf.BeginDocument()) {
        std::fprintf(stderr, "%s\n", qPrintable(rtf.LastError()));
        std::exit(1);
    }
    for (int r = 0; r < records; ++r) {
        if (r > 0)
            rtf.AppendPageBreak();
        const QStringList &record = values[std::size_t(r) % values.size()];
        for (qsizetype f = 0; f < names.size(); ++f)
            rtf.AddField(names[f], record[f]);
        rtf.MergeRecords(1);
    }
    if (!rtf.FinishDocument()) {
        std::fprintf(stderr, "%s\n", qPrintable(rtf.LastError()));
        std::exit(1);
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return {seconds, QFileInfo(dest).size()};
}

// Seconds to write `bytes` bytes through the checked writer in blocks of 256 KiB.
double writeBlocks(const QString &dest, qint64 bytes)
{
    const std::string block(256 * 1024, 'x');
    QElapsedTimer timer;
    timer.start();
    platform::ReplacingFile out(QFile::encodeName(dest).toStdString());
    for (qint64 left = bytes; left > 0; left -= qint64(block.size()))
        out.write(block.data(), std::size_t(std::min<qint64>(left, qint64(block.size()))));
    if (!out.commit()) {
        std::fprintf(stderr, "%s\n", out.error().c_str());
        std::exit(1);
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

int benchPeriod(const QString &source, int records)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "quenta-bench-rtf: cannot read %s\n", qPrintable(source));
        return 1;
    }
    const QStringList names = fieldNames(file.readAll());
    QTemporaryDir folder;
    const QString dest = folder.filePath(QStringLiteral("Fact0.rtf"));
    std::vector<double> filled, written;
    qint64 bytes = 0;
    for (int run = 0; run < 5; ++run) {
        const auto [seconds, size] = fillPeriod(source, dest, names, records);
        filled.push_back(seconds);
        bytes = size;
        QFile::remove(dest);
        written.push_back(writeBlocks(dest, bytes));
        QFile::remove(dest);
    }
    std::sort(filled.begin(), filled.end());
    std::sort(written.begin(), written.end());
    const double mb = double(bytes) / 1e6;
    std::printf("%d records of %s, %lld fields each, %.1f MB\n", records, qPrintable(QFileInfo(source).fileName()),
                static_cast<long long>(names.size()), mb);
    std::printf("  filled:              %8.3f s (range %.3f-%.3f), %6.0f MB/s\n", filled[2], filled.front(),
                filled.back(), mb / filled[2]);
    std::printf("  reference, the bytes written in blocks: %8.3f s (range %.3f-%.3f), %6.0f MB/s; ratio %.2f\n",
                written[2], written.front(), written.back(), mb / written[2], filled[2] / written[2]);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 2 && std::string(argv[1]) == "--template") {
        const int records = argc > 4 && std::string(argv[3]) == "--records" ? std::atoi(argv[4]) : 50000;
        if (records < 1) {
            std::fprintf(stderr, "usage: quenta-bench-rtf --template FILE [--records N >= 1]\n");
            return 2;
        }
        return benchPeriod(QString::fromLocal8Bit(argv[2]), records);
    }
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
