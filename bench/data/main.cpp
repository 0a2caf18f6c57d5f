// quenta-bench-data FOLDER [--lookups N] [--receipts N]: times the data layer
// on a data folder made by quenta-datagen and compares a full read of the
// invoices with python3-dbfread reading the same file.
#include "platform/dbase/FolderLock.h"
#include "platform/sql/Database.h"
#include "platform/system/FolderTree.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Both readers fill this, so their results can be compared. Only sumByConsumer stores ids;
// pythonSum leaves the list empty.
struct Aggregate
{
    std::size_t groups = 0;
    double total = 0;
    std::vector<std::int64_t> ids;
};

Aggregate sumByConsumer(platform::Database &db)
{
    Aggregate result;
    platform::Statement query = db.prepare("SELECT IDOM, SUM(TOTAL) FROM Facturi GROUP BY IDOM");
    while (query.step()) {
        ++result.groups;
        result.total += query.toDouble(1);
        result.ids.push_back(query.toInt(0));
    }
    return result;
}

// Single quotes keep the shell from touching the text; a quote inside closes the string, adds an
// escaped quote and opens it again, so it's becomes 'it'\''s'. The script passed by pythonSum has
// such quotes itself.
std::string shellQuote(const std::string &text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The reference reader: dbfread over the same file, summing TOTAL by IDOM. It
// prints the group count, the grand total and its own reading time.
bool pythonSum(const std::string &dbfPath, Aggregate &result, double &seconds)
{
    // A blank TOTAL comes from dbfread as None, which "or 0" turns into zero so that the addition
    // does not fail.
    static const char *script = "import sys, time\n"
                                "from dbfread import DBF\n"
                                "t = time.perf_counter()\n"
                                "s = {}\n"
                                "for r in DBF(sys.argv[1], encoding='cp1250'):\n"
                                "    s[r['IDOM']] = s.get(r['IDOM'], 0) + (r['TOTAL'] or 0)\n"
                                "print(len(s), sum(s.values()), time.perf_counter() - t)\n";
    const std::string command = "/usr/bin/python3 -c " + shellQuote(script) + " " + shellQuote(dbfPath);
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return false;
    // %lu writes an unsigned long, so the count is read into a variable of exactly that type and
    // copied to the size_t afterwards.
    unsigned long groups = 0;
    const int fields = std::fscanf(pipe, "%lu %lf %lf", &groups, &result.total, &seconds);
    const int status = ::pclose(pipe);
    result.groups = groups;
    // Both tests are needed: three fields show that the whole line arrived, and the exit status,
    // known only once pclose has waited for the process, shows that the script ended without an
    // error.
    return fields == 3 && status == 0;
}

// The aim is only printed beside the figure and never compared with it, so a slow run still
// succeeds.
void row(const char *what, const char *figure, const char *aim)
{
    std::printf("%-52s %18s   %s\n", what, figure, aim);
}

// The pattern must hold exactly one conversion for a double. A result longer than 63 characters is
// cut.
std::string format(const char *pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

int usage()
{
    std::fprintf(stderr, "usage: quenta-bench-data FOLDER [--lookups N] [--receipts N]\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    // Program name, folder and whole option pairs make an even count: FOLDER --lookups 100 gives
    // 4, while an option without its value gives 3 and is refused.
    if (argc < 2 || argc % 2 != 0)
        return usage();
    const std::string folder = argv[1];
    // A folder name never starts with "-": such an argument is an option we do not know.
    if (folder.empty() || folder[0] == '-')
        return usage();
    int lookups = 5000;
    int receipts = 10000;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const int value = std::atoi(argv[i + 1]);
        // atoi gives 0 for a word that is no number, so this test refuses it together with zero
        // and negative counts.
        if (value < 1 || (option != "--lookups" && option != "--receipts"))
            return usage();
        (option == "--lookups" ? lookups : receipts) = value;
    }

    try {
        row("step", "figure", "aim");

        // The clock starts before the database is opened, so the cold figure includes the opening;
        // the warm one below times the query alone.
        auto start = Clock::now();
        platform::Database db(folder);
        const Aggregate cold = sumByConsumer(db);
        const double coldSeconds = secondsSince(start);
        row("open + first SUM(TOTAL) GROUP BY IDOM (cold)", format("%.1f ms", coldSeconds * 1e3).c_str(), "");

        start = Clock::now();
        const Aggregate warm = sumByConsumer(db);
        const double warmSeconds = secondsSince(start);
        row("the same again (warm)", format("%.1f ms", warmSeconds * 1e3).c_str(), "< 100 ms");
        // Both passes read the same table, so the group counts must be equal; the totals may
        // differ by rounding, up to half a hundredth.
        if (warm.groups != cold.groups || std::abs(warm.total - cold.total) > 0.005)
            throw std::runtime_error("the warm aggregate differs from the cold one");

        // Lookups in a random order of the consumers; the first builds the index.
        std::vector<std::int64_t> ids = cold.ids;
        // The fixed seed gives the same order on every run over the same data, which keeps the
        // figures comparable.
        std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
        platform::Statement lookup = db.prepare("SELECT IDFACT, TOTAL FROM Facturi WHERE IDOM = ?");
        std::size_t found = 0;
        double firstSeconds = 0;
        start = Clock::now();
        for (int i = 0; i < lookups; ++i) {
            const auto one = Clock::now();
            // The index wraps when there are more lookups than consumers: with 300 consumers,
            // lookup number 300 starts again at ids[0].
            lookup.bind(1, ids[static_cast<std::size_t>(i) % ids.size()]);
            while (lookup.step())
                ++found;
            // The statement is prepared once and must be reset before the next round binds a new
            // consumer to it.
            lookup.reset();
            if (i == 0)
                firstSeconds = secondsSince(one);
        }
        // The mean includes the first lookup too: if that one takes 50 ms, it adds 10 us to the
        // mean of 5000.
        const double lookupSeconds = secondsSince(start);
        row("first lookup WHERE IDOM = ? (builds the index)", format("%.1f ms", firstSeconds * 1e3).c_str(),
            "");
        row(("lookup WHERE IDOM = ?, mean of " + std::to_string(lookups)).c_str(),
            format("%.1f us", lookupSeconds / lookups * 1e6).c_str(), "tens of us");
        row("  invoices found per lookup", format("%.1f", double(found) / lookups).c_str(), "");

        // What every statement pays for the folder's lock: SHARED taken and let go again.
        {
            platform::FolderLock lock(db.folder(), -1);
            start = Clock::now();
            for (int i = 0; i < lookups; ++i) {
                lock.beginRead();
                lock.endRead();
            }
            const double lockSeconds = secondsSince(start);
            row(("folder lock SHARED taken and let go, mean of " + std::to_string(lookups)).c_str(),
                format("%.2f us", lockSeconds / lookups * 1e6).c_str(), "a few us");
        }

        // Receipts go into a copy so the folder stays as generated.
        QTemporaryDir scratch;
        const QString copy = scratch.filePath(QStringLiteral("Data"));
        if (!scratch.isValid() || !platform::copyFolderTree(QString::fromStdString(folder), copy))
            throw std::runtime_error("cannot copy the data folder for the receipts");
        {
            // This block closes the copied database before scratch goes out of scope and removes
            // its folder.
            platform::Database target(copy.toStdString());
            platform::Statement count = target.prepare("SELECT COUNT(*) FROM Chitante");
            count.step();
            const std::int64_t before = count.toInt(0);
            // The reset ends this read before the inserts begin and lets the same statement count
            // again after them.
            count.reset();
            start = Clock::now();
            for (int i = 0; i < receipts; ++i) {
                // One transaction for each receipt, so the mean carries the full price of a
                // commit. The numbers continue from the row count: with 200 receipts in the table,
                // the first new one gets 201.
                platform::Transaction transaction = target.transaction();
                target.execute(
                    "INSERT INTO Chitante (IDOM, IDCHIT, TIP, NRC, SERIEC, DATAC, PLATITOR, PENAL, SUMA, "
                    "RESTANTA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {ids[static_cast<std::size_t>(i) % ids.size()], std::int64_t(before + i + 1),
                     std::string("C"), std::int64_t(before + i + 1), std::string("CH"),
                     std::string("2026-01-15"), std::string("Ştefan Mureşan"), 0.0, 123.45, 0.0});
                transaction.commit();
            }
            const double receiptSeconds = secondsSince(start);
            count.step();
            if (count.toInt(0) != before + receipts)
                throw std::runtime_error("the appended receipts are not all in the table");
            row(("receipt appended, one transaction each, mean of " + std::to_string(receipts)).c_str(),
                format("%.2f ms", receiptSeconds / receipts * 1e3).c_str(), "a few ms");
        }

        Aggregate python;
        double pythonSeconds = 0;
        start = Clock::now();
        if (!pythonSum(db.tablePath("Facturi"), python, pythonSeconds))
            throw std::runtime_error("/usr/bin/python3 with dbfread did not run");
        // The wall time covers starting the interpreter and importing dbfread, which the script's
        // own time leaves out because its clock starts after the import.
        const double pythonWall = secondsSince(start);
        row("python3-dbfread read + sum by IDOM", format("%.0f ms", pythonSeconds * 1e3).c_str(), "");
        row("  (with interpreter start)", format("%.0f ms", pythonWall * 1e3).c_str(), "");
        // The tolerance grows with the groups, a hundredth for each consumer: 1000 consumers allow
        // a difference of 10 in the grand total.
        if (python.groups != cold.groups || std::abs(python.total - cold.total) > 0.01 * cold.groups)
            throw std::runtime_error("dbfread's sums differ from ours");
        // Python's time is divided by ours, so 50 ms here against 2 s there prints 1 : 40.
        // Python's figure is the one without its start, while the cold one includes our opening.
        row("ratio ours (cold) : python", format("1 : %.0f", pythonSeconds / coldSeconds).c_str(),
            ">= 1 : 20");
        row("ratio ours (warm) : python", format("1 : %.0f", pythonSeconds / warmSeconds).c_str(), "");
        std::printf("\n%zu consumers, grand total %.2f lei (dbfread agrees)\n", cold.groups, cold.total);
    } catch (const std::exception &e) {
        // A failed comparison ends here like any other error, with exit code 1; wrong arguments
        // give 2. Rows printed before it remain on the output.
        std::fprintf(stderr, "quenta-bench-data: %s\n", e.what());
        return 1;
    }
    return 0;
}
