// Placeholder until this command is built.
#include "Commands.h"
#include <cstdio>

namespace xlsdump {

int formulas(const Args &)
{
    std::fprintf(stderr, "xlsdump: not available yet\n");
    return 1;
}

int parse(const Args &)
{
    std::fprintf(stderr, "xlsdump: not available yet\n");
    return 1;
}

} // namespace xlsdump
