// A second workstation for the frame tests, in its own process:
//   frame_test_worker connect FOLDER     opens a connection on the data folder and stays idle
//   frame_test_worker transaction FOLDER opens a connection and stays inside a transaction
//                                        that changed Oameni
//   frame_test_worker hold FILE          keeps one table file open, as an older program does
// Prints "ready" once in place and ends when standard input closes.
#include "platform/dbase/DbfTable.h"
#include "platform/sql/Database.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: frame_test_worker connect|transaction|hold PATH\n";
        return 2;
    }
    const std::string command = argv[1];
    const std::string path = argv[2];
    try {
        std::unique_ptr<platform::Database> db;
        std::optional<platform::Transaction> transaction;
        std::unique_ptr<platform::DbfTable> table;
        if (command == "connect" || command == "transaction") {
            db = std::make_unique<platform::Database>(path);
            if (command == "transaction") {
                transaction.emplace(db->transaction());
                db->execute("UPDATE Oameni SET NRPERS = NRPERS + 1");
            }
        } else if (command == "hold") {
            table = platform::DbfTable::open(path, platform::DbfTable::Mode::ReadOnly);
        } else {
            std::cerr << "unknown command " << command << "\n";
            return 2;
        }
        std::cout << "ready" << std::endl;
        std::string line;
        while (std::getline(std::cin, line)) {
        }
    } catch (const std::exception &e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    return 0;
}
