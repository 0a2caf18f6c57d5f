// A workstation that keeps committing: each transaction adds one row to
// Oameni.dbf and one to Facturi.dbf, so any consistent view of the folder has
// as many rows in one as in the other. Runs until killed or for N commits.
#include "platform/sql/Database.h"

#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    platform::Database db(argv[1]);
    const int commits = std::atoi(argv[2]);
    for (int i = 0; i < commits; ++i) {
        platform::Transaction transaction = db.transaction();
        db.execute("INSERT INTO Oameni (ID, NUME) VALUES (?, ?)", {std::int64_t(i), std::string("Ion")});
        db.execute("INSERT INTO Facturi (ID, NUME) VALUES (?, ?)", {std::int64_t(i), std::string("Factura")});
        transaction.commit();
    }
    return 0;
}
