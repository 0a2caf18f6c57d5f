// Placeholder until this command is built.
#include "Commands.h"
#include <cstdio>

namespace xlsdump {

int streams(const Args &)
{
    std::fprintf(stderr, "xlsdump: not available yet\n");
    return 1;
}

int copy(const Args &)
{
    std::fprintf(stderr, "xlsdump: not available yet\n");
    return 1;
}

} // namespace xlsdump
