// Another workstation for the multi-process tests: one of a few jobs on a data folder.
//   increment FOLDER COLUMN K   K increments of C.COLUMN for IDOM=1, every other one read in a
//                               transaction and written back from the value read
//   scan FOLDER TABLE SECONDS   "count min max sum" of the table, a line per scan, until its
//                               input closes (at most SECONDS); a failed scan prints "error: ..."
//                               and goes on
//   idle FOLDER                 opens the folder, says "o", waits for a line on standard input,
//                               then inserts a row into T and says how many rows T has
//   exclusive FOLDER            takes the folder EXCLUSIVE, says "x" and waits to be killed
//   direct-increment FOLDER COLUMN K
//                               K increments of C.COLUMN for IDOM=1 through the table's own
//                               writes (DbfTable), read and written back under its write lock
//   direct-append FOLDER ID     appends a row (ID, 0, 0) to C through the table's own append
//   direct-hold FOLDER          holds C's write lock (DbfTable), says "w", waits to be killed
//   write-hold FOLDER [SQL]     begins a transaction that runs SQL (by default: adds 1 to C.N
//                               of IDOM=1), says "w" and waits to be killed, never committing
//   read-hold FOLDER            stops in the middle of a scan of C (holding SHARED), says "r",
//                               waits to be killed
//   lookup FOLDER SQL VALUE     runs the query with the whole number VALUE bound, tables of any
//                               size keeping their indexes in files (and merging 256 records or
//                               more appended past a file into it); prints the first column of
//                               the rows ("a,b,c") and, on a line of its own, "built B loaded L"
//                               (indexes read from the table, from their files)
//   execute FOLDER SQL          runs the statement, tables of any size noting their commits
//                               beside their index files
//   commit FOLDER MS SQL        runs SQL, a commit of its own, waiting at most MS milliseconds
//                               for the folder, its tables noting their commits whatever their
//                               size; exit status 3 when it waited that out
//   totals FOLDER               the invoices' totals by consumer as the period print asks for
//                               them, tables of any size keeping them in files; prints them on a
//                               line ("key rows sum dated first last;...") and, on a line of its
//                               own, "loaded L saved S" (totals files read, written)
#include "platform/dbase/DbfTable.h"
#include "platform/dbase/FolderLock.h"
#include "platform/sql/Database.h"
#include "platform/sql/IndexStore.h"
#include "platform/sql/TableSession.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <exception>
#include <iostream>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

// True once the parent closed our standard input: time to stop.
bool inputClosed()
{
    pollfd input{0, POLLIN, 0};
    if (::poll(&input, 1, 0) <= 0)
        return false;
    char c;
    return ::read(0, &c, 1) <= 0;
}

void say(const char *text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: sql_peer JOB FOLDER ...\n");
        return 2;
    }
    const std::string job = argv[1];
    const std::string folder = argv[2];
    try {
        if (job == "exclusive") {
            platform::FolderLock lock(folder, -1);
            lock.beginWrite();
            platform::FolderLock::ExclusiveScope exclusive(lock, false);
            say("x");
            for (;;)
                ::pause();
        }
        if (job.compare(0, 7, "direct-") == 0) {
            auto table = platform::DbfTable::open(folder + "/C.dbf");
            if (job == "direct-increment" && argc == 5) {
                const int column = table->fieldIndex(argv[3]);
                const int times = std::stoi(argv[4]);
                for (int i = 0; i < times; ++i) {
                    auto lock = table->lockForWrite();
                    table->refresh();
                    std::uint32_t row = 0;
                    while (row < table->recordCount() &&
                           (table->isDeleted(row) ||
                            table->value(row, 0) != platform::DbfValue(std::int64_t{1})))
                        ++row;
                    std::vector<platform::DbfValue> values;
                    for (int f = 0; f < static_cast<int>(table->fields().size()); ++f)
                        values.push_back(table->value(row, f));
                    values[static_cast<size_t>(column)] =
                        std::get<std::int64_t>(values[static_cast<size_t>(column)]) + 1;
                    table->update(row, values);
                }
                return 0;
            }
            if (job == "direct-append" && argc == 4) {
                table->append({std::int64_t{std::stoll(argv[3])}, std::int64_t{0}, std::int64_t{0}});
                return 0;
            }
            if (job == "direct-hold") {
                auto lock = table->lockForWrite();
                say("w");
                for (;;)
                    ::pause();
            }
        }
        // As patient as the tests' own connections: on a loaded machine a commit or a rollback
        // of another peer may keep the folder longer than a workstation's usual wait.
        platform::Database db(folder, std::chrono::seconds(120));
        if (job == "commit" && argc == 5) {
            platform::IndexStore::setFileThreshold(1);
            db.setBusyTimeout(std::chrono::milliseconds(std::stoi(argv[3])));
            try {
                db.execute(argv[4]);
            } catch (const platform::SqlError &e) {
                std::fprintf(stderr, "sql_peer: %s\n", e.what());
                return e.isBusy() ? 3 : 1;
            }
            return 0;
        }
        if (job == "read-hold") {
            platform::Statement scan = db.prepare("SELECT IDOM FROM C");
            scan.step();
            say("r");
            for (;;)
                ::pause();
        }
        if (job == "write-hold") {
            auto t = db.transaction();
            db.execute(argc > 3 ? argv[3] : "UPDATE C SET N = N + 1 WHERE IDOM = 1");
            say("w");
            for (;;)
                ::pause();
        }
        if (job == "increment" && argc == 5) {
            const std::string column = argv[3];
            const int times = std::stoi(argv[4]);
            for (int i = 0; i < times; ++i) {
                if (i % 2 == 0) {
                    db.execute("UPDATE C SET " + column + " = " + column + " + 1 WHERE IDOM = 1");
                    continue;
                }
                auto t = db.transaction();
                platform::Statement read = db.prepare("SELECT " + column + " FROM C WHERE IDOM = 1");
                if (!read.step())
                    throw std::runtime_error("the record is gone");
                const std::int64_t value = read.toInt(0);
                read.reset();
                db.execute("UPDATE C SET " + column + " = ? WHERE IDOM = 1", {value + 1});
                t.commit();
            }
            return 0;
        }
        if (job == "scan" && argc == 5) {
            const std::string table = argv[3];
            const auto end =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stoi(argv[4]) * 1000);
            while (std::chrono::steady_clock::now() < end && !inputClosed()) {
                try {
                    platform::Statement scan =
                        db.prepare("SELECT COUNT(*), MIN(GEN), MAX(GEN), SUM(ID) FROM " + table);
                    scan.step();
                    std::printf("%lld %lld %lld %lld\n", static_cast<long long>(scan.toInt(0)),
                                static_cast<long long>(scan.toInt(1)), static_cast<long long>(scan.toInt(2)),
                                static_cast<long long>(scan.toInt(3)));
                } catch (const std::exception &e) {
                    std::printf("error: %s\n", e.what());
                }
                std::fflush(stdout);
            }
            return 0;
        }
        if (job == "lookup" && argc == 5) {
            platform::IndexStore::setFileThreshold(1);
            platform::TableSession::setTailKept(256);
            platform::Statement query = db.prepare(argv[3]);
            query.bind(1, std::int64_t{std::stoll(argv[4])});
            std::string found;
            while (query.step())
                found += (found.empty() ? "" : ",") + std::to_string(query.toInt(0));
            std::printf("%s\nbuilt %llu loaded %llu\n", found.c_str(),
                        static_cast<unsigned long long>(platform::TableSession::cacheBuilds()),
                        static_cast<unsigned long long>(platform::IndexStore::loads()));
            return 0;
        }
        if (job == "execute" && argc == 4) {
            platform::IndexStore::setFileThreshold(1);
            db.execute(argv[3]);
            return 0;
        }
        if (job == "totals" && argc == 3) {
            platform::IndexStore::setFileThreshold(1);
            std::ostringstream out;
            out.precision(17);
            for (const platform::KeyTotals &g : db.keyTotals("Facturi", {"IDOM", {{"TOTAL"}}, "DATAF"})) {
                out << (g.key ? std::to_string(*g.key) : std::string("-")) << ' ' << g.rows;
                for (const double sum : g.sums)
                    out << ' ' << sum;
                out << ' ' << g.dated << ' ' << g.first << ' ' << g.last << ';';
            }
            std::printf("%s\nloaded %llu saved %llu\ncarried %llu\n", out.str().c_str(),
                        static_cast<unsigned long long>(platform::IndexStore::totalsLoads()),
                        static_cast<unsigned long long>(platform::IndexStore::totalsSaves()),
                        static_cast<unsigned long long>(platform::IndexStore::totalsCarries()));
            return 0;
        }
        if (job == "idle") {
            say("o");
            std::string line;
            std::getline(std::cin, line);
            db.execute("INSERT INTO T (ID) VALUES (99)");
            platform::Statement count = db.prepare("SELECT COUNT(*) FROM T");
            count.step();
            std::printf("%lld", static_cast<long long>(count.toInt(0)));
            return 0;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sql_peer: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "sql_peer: unknown job %s\n", job.c_str());
    return 2;
}
