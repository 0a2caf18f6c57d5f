// A separate process for the concurrency tests:
//   dbf_test_worker append PATH COUNT TAG   appends COUNT records (ID = TAG*100000+i, TAG, NR = i)
//   dbf_test_worker hold PATH               keeps the table open until standard input closes
//   dbf_test_worker exclusive PATH          the same, holding it exclusively
// Prints "ready" once the table is open; any failure goes to standard error with status 1.
#include "platform/dbase/DbfTable.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

using namespace platform;

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::cerr << "usage: dbf_test_worker append|hold|exclusive PATH [COUNT TAG]\n";
        return 2;
    }
    const std::string command = argv[1];
    const std::string path = argv[2];
    try {
        if (command == "append" && argc == 5) {
            const int count = std::atoi(argv[3]);
            const std::int64_t tag = std::atoll(argv[4]);
            auto table = DbfTable::open(path);
            std::cout << "ready" << std::endl;
            for (int i = 0; i < count; ++i) {
                table->append({tag * 100000 + i, "W" + std::to_string(tag), std::int64_t{i}, 0.5 * i});
            }
            return 0;
        }
        if (command == "hold" || command == "exclusive") {
            auto table = DbfTable::open(path, command == "hold" ? DbfTable::Mode::ReadOnly
                                                                : DbfTable::Mode::Exclusive);
            std::cout << "ready" << std::endl;
            std::string line;
            while (std::getline(std::cin, line)) {
            }
            return 0;
        }
    } catch (const DbfError &error) {
        std::cerr << error.what() << std::endl;
        return 1;
    }
    std::cerr << "unknown command " << command << "\n";
    return 2;
}
