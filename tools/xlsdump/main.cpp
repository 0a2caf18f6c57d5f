// xlsdump: looks inside Excel 97 workbooks through the program's own engine.
#include "Commands.h"

#include <cstdio>
#include <exception>
#include <map>
#include <string>

int main(int argc, char **argv)
{
    // Every command shares one signature, so a new one needs a function declared in Commands.h, an
    // entry here and a mention in the usage text.
    static const std::map<std::string, int (*)(const xlsdump::Args &)> commands = {
        {"--streams", xlsdump::streams}, {"--copy", xlsdump::copy},         {"--records", xlsdump::records},
        {"--sst", xlsdump::sst},         {"--formulas", xlsdump::formulas}, {"--parse", xlsdump::parse},
        {"--cells", xlsdump::cells},     {"--layout", xlsdump::layout},   {"--fill", xlsdump::fill},
    };
    // The count check runs first, so the later at() always finds its entry.
    if (argc < 2 || !commands.count(argv[1])) {
        std::fprintf(
            stderr,
            "usage: xlsdump --streams|--records|--sst|--formulas|--cells|--layout FILE | --copy IN OUT | "
            "--parse \"=TEXT\" [--sheets NAME,...] |\n"
            "       --fill TEMPLATE OUT [--as xls|csv|csv-semicolon|tab] < COMMANDS\n");
        return 1;
    }
    // Only what follows the command word: "--copy a b" passes {"a", "b"}.
    xlsdump::Args args(argv + 2, argv + argc);
    // Last stop for exceptions a command lets through; they become one line and status 1.
    try {
        return commands.at(argv[1])(args);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "xlsdump: %s\n", e.what());
        return 1;
    }
}
