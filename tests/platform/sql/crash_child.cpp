// Child of the crash test: commits large three-table transactions in a loop until killed.
// Each commit rewrites every record of the three tables (GEN + 1) and appends a batch to
// each, so a half-applied commit would show as mixed generations or counts. One byte on
// standard output once the folder is open and after every commit lets the parent pace its kills.
#include "platform/sql/Database.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sql_crash_child FOLDER\n");
        return 2;
    }
    try {
        // As patient as the test's own connections: on a loaded machine a rollback behind the
        // scanner may keep the folder longer than a workstation's usual wait.
        platform::Database db(argv[1], std::chrono::seconds(120));
        if (::write(1, "o", 1) != 1)
            return 1;
        for (;;) {
            auto t = db.transaction();
            for (const char *table : {"Unu", "Doi", "Trei"}) {
                const std::string name = table;
                db.execute("UPDATE " + name + " SET GEN = GEN + 1, SUMA = SUMA + 1.25");
                db.execute("INSERT INTO " + name +
                           " (ID, GEN, SUMA, NUME) SELECT ID + 50, GEN, SUMA, 'Ţară nouă ' || ID FROM " +
                           name + " WHERE ID >= (SELECT MAX(ID) - 49 FROM " + name + ")");
            }
            t.commit();
            if (::write(1, "c", 1) != 1)
                return 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sql_crash_child: %s\n", e.what());
        return 1;
    }
}
