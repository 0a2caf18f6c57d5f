// Whole processes timed from the outside, with their peak memory, and medians of runs.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct ProcessRun
{
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time of the process: what a busy machine changes least
    long peakKb = 0;        // the largest resident set, mapped table files included (VmHWM)
    long peakPrivateKb = 0; // the largest anonymous (private) memory seen, sampled every few ms
    int status = -1;        // the exit status; -1 when the process did not end normally
    std::string output;     // standard output and error together
};

// Runs argv[0] with its arguments and waits for it.
ProcessRun runProcess(const std::vector<std::string> &argv);

// The median and the range of a set of figures.
struct Spread
{
    double median = 0;
    double low = 0;
    double high = 0;
};
Spread spread(std::vector<double> values);

} // namespace bench
