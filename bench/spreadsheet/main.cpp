// Benchmark of the spreadsheet engine through the facade, against the
// reference reader and writer, each aim printed with its ratio:
// - a 65,536-row by 10-column sheet of numbers and texts (odd columns
//   r*c+0.5, even columns "t<r>_<c>") written and saved, against
//   python3-xlwt writing the same sheet: at least 10 times faster;
// - the saved file opened and every cell read, against python3-xlrd reading
//   the same file: at least 10 times faster;
// - the peak memory of opening and saving a workbook (xlsdump --fill in a
//   process of its own, above an idle run of the tool), against the size of
//   its "Workbook" stream: at most 3 times; for the sheet above and for the
//   large corpus workbook when the corpus is there.
// Each timing is the median of 5 runs, ours and the reference's alternated;
// the ranges are the fastest and the slowest run, and for the ratios the
// lowest and highest of the runs' ratios. Beside ours stand the pages the
// process took fresh from the system meanwhile (minor page faults): on a
// virtual machine each costs tens of microseconds, and whether the allocator
// still holds the pages an earlier run freed decides much of a run's time.
//
//   quenta-bench-spreadsheet [--scratch <folder>] [--corpus <folder>] [--runs N]
#include "spreadsheet/cfb/TOle2Storage.h"
#include "spreadsheet/cfb/TOle2Stream.h"
#include "spreadsheet/file/TSheetAdapter.h"
#include "spreadsheet/file/TZuzImport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace spreadsheet;

namespace {

constexpr int Rows = 65536;
constexpr int Cols = 10;
constexpr double SpeedAim = 10;
constexpr double MemoryAim = 3;

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::string Quote(const std::string &text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command, returns its standard output (empty on failure).
std::string Output(const std::string &command)
{
    std::string out;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The peak resident size in MB of a command, as /usr/bin/time measures it
// (a child of this process would start with this process's pages counted).
double ChildPeakMb(const std::string &command)
{
    const std::string out = Output("/usr/bin/time -f 'peak %M' sh -c " + Quote(command) + " 2>&1 >/dev/null");
    const std::size_t at = out.rfind("peak ");
    return at == std::string::npos ? 0 : std::atof(out.c_str() + at + 5) / 1024.0;
}

double WorkbookStreamMb(const std::string &path)
{
    TOle2Storage storage(path, true, TOle2Storage::Mode::Read);
    TOle2Stream workbook(storage, u"Workbook");
    return double(workbook.Size()) / (1024.0 * 1024.0);
}

// "t<r>_<c>", made the cheap way: the texts are the benchmark's input.
std::u16string Text(int row, int col)
{
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "t%d_%d", row, col);
    return std::u16string(buffer, buffer + n);
}

const char *PythonWrite = R"(
import sys, time, xlwt
start = time.perf_counter()
book = xlwt.Workbook()
sheet = book.add_sheet('Grid')
for r in range(1, 65537):
    row = sheet.row(r - 1)
    for c in range(1, 11):
        row.write(c - 1, r * c + 0.5 if c % 2 == 1 else 't%d_%d' % (r, c))
book.save(sys.argv[1])
print(time.perf_counter() - start)
)";

const char *PythonRead = R"(
import sys, time, xlrd
start = time.perf_counter()
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
count = 0
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        sheet.cell_value(r, c)
        count += 1
print(time.perf_counter() - start, count)
)";

struct Series
{
    std::vector<double> values;

    double Median() const
    {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        return n == 0 ? 0 : n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    double Min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double Max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

// One aim: ours against the reference, the reference's time over ours.
void PrintSpeed(const char *what, const Series &ours, const Series &reference, const char *referenceName,
                const Series &faults)
{
    Series ratios;
    for (std::size_t i = 0; i < ours.values.size() && i < reference.values.size(); ++i)
        ratios.values.push_back(ours.values[i] > 0 ? reference.values[i] / ours.values[i] : 0);
    const double ratio = ours.Median() > 0 ? reference.Median() / ours.Median() : 0;
    std::printf("  %s\n    ours %.3f s (%.3f-%.3f), %s %.3f s (%.3f-%.3f): %.1fx faster (%.1f-%.1f); "
                "aim %.0fx: %s\n",
                what, ours.Median(), ours.Min(), ours.Max(), referenceName, reference.Median(),
                reference.Min(), reference.Max(), ratio, ratios.Min(), ratios.Max(), SpeedAim,
                ratio >= SpeedAim ? "met" : "NOT MET");
    std::printf("    fresh pages of ours: %.0f (%.0f-%.0f)\n", faults.Median(), faults.Min(), faults.Max());
}

} // namespace

int main(int argc, char **argv)
{
    std::filesystem::path scratch = std::filesystem::temp_directory_path() / "quenta-bench-spreadsheet";
    std::filesystem::path corpus = QUENTA_CORPUS_DIR;
    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--scratch")
            scratch = argv[i + 1];
        else if (std::string(argv[i]) == "--corpus")
            corpus = argv[i + 1];
        else if (std::string(argv[i]) == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    std::filesystem::create_directories(scratch);
    const std::string templatePath =
        std::string(QUENTA_SOURCE_DIR) + "/tests/spreadsheet/file/data/band_template.xls";
    const std::string ours = (scratch / "grid.xls").string();
    const std::string pythonOut = (scratch / "grid-xlwt.xls").string();

    TBiffAdapter adapter;
    adapter.AllowOverwritingFiles = true;
    TZuzImport facade;
    facade.Adapter = &adapter;

    Series write, xlwt, read, xlrd, writeFaults, readFaults;
    std::size_t cells = 0;
    for (int run = 0; run < runs; ++run) {
        long faults = MinorFaults();
        auto start = std::chrono::steady_clock::now();
        facade.OpenFile(templatePath);
        for (int r = 1; r <= Rows; ++r)
            for (int c = 1; c <= Cols; ++c) {
                if (c % 2 == 1)
                    facade.SetCellValue(r, c, double(r) * c + 0.5);
                else
                    facade.SetCellValue(r, c, Text(r, c));
            }
        facade.Save(ours);
        facade.CloseFile();
        write.values.push_back(Seconds(start));
        writeFaults.values.push_back(double(MinorFaults() - faults));
        xlwt.values.push_back(
            std::atof(Output("/usr/bin/python3 -c " + Quote(PythonWrite) + " " + Quote(pythonOut)).c_str()));

        faults = MinorFaults();
        start = std::chrono::steady_clock::now();
        facade.OpenFile(ours);
        cells = 0;
        for (int r = 1; r <= Rows; ++r)
            for (int c = 1; c <= Cols; ++c)
                cells += facade.GetCellValue(r, c).index() != 0;
        facade.CloseFile();
        read.values.push_back(Seconds(start));
        readFaults.values.push_back(double(MinorFaults() - faults));
        xlrd.values.push_back(
            std::atof(Output("/usr/bin/python3 -c " + Quote(PythonRead) + " " + Quote(ours)).c_str()));
    }

    std::printf("spreadsheet engine, %d x %d cells (%zu read back non-empty), median of %d runs\n", Rows,
                Cols, cells, runs);
    PrintSpeed("write through the facade and save", write, xlwt, "python3-xlwt", writeFaults);
    PrintSpeed("open and read every cell", read, xlrd, "python3-xlrd", readFaults);

    // Memory: opening and saving a workbook in a process of its own.
    const std::string xlsdump = std::filesystem::path(argv[0]).parent_path() / "xlsdump";
    std::vector<std::string> workbooks{ours};
    const std::filesystem::path large = corpus / "xls" / "lo_large.xls";
    if (std::filesystem::exists(large))
        workbooks.push_back(large.string());
    else
        std::printf("  (no corpus at %s: give --corpus for its large workbook)\n", corpus.c_str());
    for (const std::string &path : workbooks) {
        const std::string copy = (scratch / "copy.xls").string();
        Series idle, peak;
        for (int run = 0; run < runs; ++run) {
            idle.values.push_back(ChildPeakMb(Quote(xlsdump) + " --parse =1 >/dev/null"));
            peak.values.push_back(
                ChildPeakMb(Quote(xlsdump) + " --fill " + Quote(path) + " " + Quote(copy) + " </dev/null"));
        }
        const double stream = WorkbookStreamMb(path);
        const double above = peak.Median() - idle.Median();
        std::printf(
            "  open and save %s\n    Workbook stream %.1f MB, peak %.1f MB (%.1f-%.1f), %.1f MB above an "
            "idle run: %.2fx the stream (%.2f-%.2f); aim at most %.0fx: %s\n",
            std::filesystem::path(path).filename().c_str(), stream, peak.Median(), peak.Min(), peak.Max(),
            above, above / stream, (peak.Min() - idle.Median()) / stream,
            (peak.Max() - idle.Median()) / stream, MemoryAim,
            above / stream <= MemoryAim ? "met" : "NOT MET");
    }
    return 0;
}
