/*
 * Runs a program and measures it from outside: wall time, processor time, peak memory, exit status
 * and what it printed. While the caller blocks in wait4, a second thread polls /proc for the
 * child's memory and hands its peaks over through atomics. Output goes to an unlinked temporary
 * file, read back once the child has ended. A separate helper reduces repeated figures to a median
 * and range.
 */
#include "Processes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace bench {

namespace {

// Fields of a running process's status, in kB; 0 when they cannot be read.
struct Resident
{
    long anonymous = 0; // RssAnon: what it holds now of its own
    long highest = 0;   // VmHWM: the largest resident set of the program it runs
};

Resident residentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    Resident found;
    while (std::getline(status, line)) {
        // A prefix test; atol then skips the padding and stops at the unit, so "VmHWM: 5120 kB"
        // gives 5120.
        if (line.rfind("RssAnon:", 0) == 0)
            found.anonymous = std::atol(line.c_str() + 8);
        else if (line.rfind("VmHWM:", 0) == 0)
            found.highest = std::atol(line.c_str() + 6);
    }
    return found;
}

} // namespace

ProcessRun runProcess(const std::vector<std::string> &argv)
{
    ProcessRun run;
    char outputName[] = "/tmp/quenta-bench-native-XXXXXX";
    const int output = ::mkstemp(outputName);
    if (output < 0)
        return run;
    ::unlink(outputName);
    // These pointers borrow argv's strings, which must outlive the spawn.
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    // Both streams share one file offset, so neither overwrites the other; unlike a pipe, a file
    // cannot fill up and stall the child while nobody reads.
    posix_spawn_file_actions_adddup2(&actions, output, 2);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ::close(output);
        run.output = "cannot start " + argv[0];
        return run;
    }
    std::atomic<bool> done{false};
    std::atomic<long> peakPrivate{0}, peakResident{0};
    // The child's own high-water mark, read while it runs: wait4's ru_maxrss also counts the
    // time before the spawned child became the program, when it shared this process's memory.
    std::thread sampler([&] {
        while (!done.load()) {
            const Resident now = residentKb(pid);
            // A failed read gives 0, which max ignores.
            peakPrivate.store(std::max(peakPrivate.load(), now.anonymous));
            peakResident.store(std::max(peakResident.load(), now.highest));
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    // Taken before the join, so the sampler's last sleep is not counted.
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    done.store(true);
    sampler.join();
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // A child too short-lived for a successful sample falls back to wait4's figure.
    run.peakKb = peakResident.load() > 0 ? peakResident.load() : usage.ru_maxrss;
    run.peakPrivateKb = peakPrivate.load();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::lseek(output, 0, SEEK_SET);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(output, buffer, sizeof buffer)) > 0)
        run.output.append(buffer, static_cast<size_t>(n));
    ::close(output);
    return run;
}

// Sorts its own copy, because report in main.cpp later pairs the caller's figures by index. For 4,
// 1, 3, 2 the median is (2 + 3) / 2 = 2.5; an empty set gives zeros.
Spread spread(std::vector<double> values)
{
    Spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.low = values.front();
    s.high = values.back();
    return s;
}

} // namespace bench
