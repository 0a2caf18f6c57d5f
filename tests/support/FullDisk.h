// A full disk without mounting one: a forked child, or a child program, whose
// files may not grow past a few bytes. With SIGXFSZ ignored, every write past
// the limit fails with EFBIG, the way a full disk fails with ENOSPC: the first
// bytes of a file go through, the rest are refused.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quenta_test {

// In a child process: ignore SIGXFSZ and cap the size of every file written.
inline void limitFileSize(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Runs `work` in a forked child whose files stop at `bytes`; the child's exit
// status (work's result), or -1 when it died of a signal. The child leaves
// with _exit, so nothing of the parent's state is torn down twice.
inline int runWithFileLimit(rlim_t bytes, const std::function<int()> &work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        limitFileSize(bytes);
        int code = 100;
        try {
            code = work();
        } catch (...) {
            code = 101;
        }
        ::_exit(code);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In this process, for as long as it lives: files stop at `bytes` (only the soft limit is
// lowered, so the limit before comes back).
class FileSizeCap
{
public:
    explicit FileSizeCap(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = before_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeCap()
    {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_);
    }
    FileSizeCap(const FileSizeCap &) = delete;
    FileSizeCap &operator=(const FileSizeCap &) = delete;

private:
    struct rlimit before_ = {};
    void (*signal_)(int) = nullptr;
};

// A QProcess whose program runs with the same limit.
inline void limitProcessFileSize(QProcess &process, rlim_t bytes)
{
    process.setChildProcessModifier([bytes] { limitFileSize(bytes); });
}

// Runs a program whose files stop at `bytes`: its exit status (-1 when it crashed or hung),
// its standard output and error together in *said.
inline int runProgramWithFileLimit(const QString &program, const QStringList &arguments, rlim_t bytes,
                                   QString *said)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    limitProcessFileSize(process, bytes);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return -1;
    *said = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace quenta_test
