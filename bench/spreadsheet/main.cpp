// Benchmark of the spreadsheet engine through the facade: a 65,536-row by
// 10-column sheet of numbers and texts written (odd columns r*c+0.5, even
// columns "t<r>_<c>") and saved, then opened and read back cell by cell. The
// same run times python3-xlwt writing the same sheet and python3-xlrd reading
// our file, prints both ratios, and the peak memory of opening and saving a
// workbook against the size of its "Workbook" stream (the large corpus
// workbook when the corpus is there).
//
//   quenta-bench-spreadsheet [--scratch <folder>]
#include "spreadsheet/cfb/TOle2Storage.h"
#include "spreadsheet/cfb/TOle2Stream.h"
#include "spreadsheet/file/TSheetAdapter.h"
#include "spreadsheet/file/TZuzImport.h"

#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace spreadsheet;

namespace {

constexpr int Rows = 65536;
constexpr int Cols = 10;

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

} // namespace

int main(int argc, char **argv)
{
    std::filesystem::path scratch = std::filesystem::temp_directory_path() / "quenta-bench-spreadsheet";
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--scratch")
            scratch = argv[i + 1];
    std::filesystem::create_directories(scratch);
    const std::string templatePath =
        std::string(QUENTA_SOURCE_DIR) + "/tests/spreadsheet/file/data/band_template.xls";
    const std::string ours = (scratch / "grid.xls").string();

    TBiffAdapter adapter;
    adapter.AllowOverwritingFiles = true;
    TZuzImport facade;
    facade.Adapter = &adapter;

    auto start = std::chrono::steady_clock::now();
    facade.OpenFile(templatePath);
    for (int r = 1; r <= Rows; ++r)
        for (int c = 1; c <= Cols; ++c) {
            if (c % 2 == 1)
                facade.SetCellValue(r, c, double(r) * c + 0.5);
            else
                facade.SetCellValue(r, c, QStringLiteral("t%1_%2").arg(r).arg(c).toStdU16String());
        }
    facade.Save(ours);
    facade.CloseFile();
    const double writeSeconds = Seconds(start);

    start = std::chrono::steady_clock::now();
    facade.OpenFile(ours);
    std::size_t cells = 0;
    for (int r = 1; r <= Rows; ++r)
        for (int c = 1; c <= Cols; ++c)
            cells += facade.GetCellValue(r, c).index() != 0;
    facade.CloseFile();
    const double readSeconds = Seconds(start);

    const std::string pythonOut = (scratch / "grid-xlwt.xls").string();
    const double xlwtSeconds =
        std::atof(Output("/usr/bin/python3 -c " + Quote(PythonWrite) + " " + Quote(pythonOut)).c_str());
    const double xlrdSeconds =
        std::atof(Output("/usr/bin/python3 -c " + Quote(PythonRead) + " " + Quote(ours)).c_str());

    std::printf("spreadsheet engine, %d x %d cells (%zu read back non-empty)\n", Rows, Cols, cells);
    std::printf("  write through the facade and save: %8.3f s   python3-xlwt: %8.3f s   ratio %.1fx\n",
                writeSeconds, xlwtSeconds, writeSeconds > 0 ? xlwtSeconds / writeSeconds : 0.0);
    std::printf("  open and read every cell:          %8.3f s   python3-xlrd: %8.3f s   ratio %.1fx\n",
                readSeconds, xlrdSeconds, readSeconds > 0 ? xlrdSeconds / readSeconds : 0.0);

    // Memory: opening and saving a workbook in a process of its own.
    const std::string xlsdump = std::filesystem::path(argv[0]).parent_path() / "xlsdump";
    std::vector<std::string> workbooks{ours};
    workbooks.push_back(std::string(QUENTA_CORPUS_DIR) + "/xls/lo_large.xls");
    for (const std::string &path : workbooks) {
        const std::string copy = (scratch / "copy.xls").string();
        const double baseline = ChildPeakMb(Quote(xlsdump) + " --parse =1 >/dev/null");
        const double peak =
            ChildPeakMb(Quote(xlsdump) + " --fill " + Quote(path) + " " + Quote(copy) + " </dev/null");
        const double stream = WorkbookStreamMb(path);
        std::printf("  open and save %s: Workbook stream %.1f MB, peak %.1f MB (%.1f MB above an idle run), "
                    "%.1fx the stream\n",
                    std::filesystem::path(path).filename().c_str(), stream, peak, peak - baseline,
                    (peak - baseline) / stream);
    }
    return 0;
}
