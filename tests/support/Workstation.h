// Another workstation of a sharing test: a fork of the test process that runs a piece of work and
// ends with its result as exit status, and the gates by which the test and its forks take turns.
#pragma once

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

// Whether another connection holds the pending byte of the data folder's lock file for writing: a
// commit of its waits for the folder's readers to go. (A reader holds it for reading a moment, on
// its way to reading the folder: asked as a read lock, only a writer's lock answers.)
inline bool ACommitWaitsForTheReaders(const std::string &dataFolder)
{
    const int fd = ::open((dataFolder + "/quenta.lock").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock request
    {
    };
    request.l_type = F_RDLCK;
    request.l_whence = SEEK_SET;
    request.l_start = 0x40000000;
    request.l_len = 1;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &request) == 0 && request.l_type == F_WRLCK;
    ::close(fd);
    return held;
}

// A pipe passed once per waiter: open(n) lets n waiters through.
class Gate
{
public:
    Gate()
    {
        if (::pipe(m_fds) != 0)
            m_fds[0] = m_fds[1] = -1;
    }
    ~Gate()
    {
        ::close(m_fds[0]);
        ::close(m_fds[1]);
    }
    Gate(const Gate &) = delete;
    Gate &operator=(const Gate &) = delete;

    void open(int waiters = 1) const
    {
        for (int i = 0; i < waiters; ++i)
            while (::write(m_fds[1], "x", 1) < 0 && errno == EINTR) {
            }
    }
    // False when the gate is broken (no pipe, or every opener gone).
    bool wait() const
    {
        char byte = 0;
        ssize_t got;
        while ((got = ::read(m_fds[0], &byte, 1)) < 0 && errno == EINTR) {
        }
        return got == 1;
    }

private:
    int m_fds[2] = {-1, -1};
};

class Workstation
{
public:
    // Runs `work` in a fork, after passing `start` when given (so that several begin together).
    explicit Workstation(const std::function<int()> &work, const Gate *start = nullptr) : m_pid(::fork())
    {
        if (m_pid == 0) {
            const int status = !start || start->wait() ? work() : 99;
            ::_exit(status); // nothing of the test's own is cleaned up by the fork
        }
    }
    // A fork the test no longer waits for is stopped, so that a failed test hangs on nothing.
    ~Workstation()
    {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            finish();
        }
    }
    Workstation(const Workstation &) = delete;
    Workstation &operator=(const Workstation &) = delete;

    bool started() const { return m_pid > 0; }
    // Whether the fork goes on, without waiting for it.
    bool running()
    {
        if (m_pid <= 0 || m_ended)
            return false;
        if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_ended = true;
        return !m_ended;
    }
    // The exit status once the fork ended; -1 when it did not end by itself.
    int finish()
    {
        if (m_pid <= 0)
            return -1;
        if (!m_ended) {
            while (::waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
            }
            m_ended = true;
        }
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }

private:
    pid_t m_pid;
    int m_status = 0;
    bool m_ended = false;
};

} // namespace test_support
