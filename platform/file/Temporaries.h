// Temporary files and folders that a process makes beside the files it writes,
// and the sweep that removes those a killed process left. Several workstations
// share a folder, so a temporary goes only when it is one of ours by name, no
// live process holds its claim, and (where claims cannot be told) it is old.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// How long a temporary must have been left alone before anyone but its writer
// may take it for abandoned, where the file system cannot tell a live claim.
inline constexpr std::int64_t kStaleTemporarySeconds = 600;

// A shared flock on a temporary file or folder for as long as the object lives:
// the sign that its owner is alive. A file system without flock gives no claim,
// and the sweep then goes by age alone.
class TemporaryClaim
{
public:
    TemporaryClaim() = default;
    explicit TemporaryClaim(const std::string &path);
    // Claims through a descriptor the caller keeps open (the claim ends with it). False when a
    // sweep holds the entry at that moment, judging it: the caller then takes another.
    static bool claimOpen(int fd);
    // Whether `fd` is still the entry named `path`. A sweep may have taken an entry in the
    // moment between its making and its claim; its maker then makes another.
    static bool stillAt(int fd, const std::string &path);
    // Claimed, and the claim is on what `path` names.
    bool held(const std::string &path) const;
    ~TemporaryClaim();
    TemporaryClaim(TemporaryClaim &&other) noexcept;
    TemporaryClaim &operator=(TemporaryClaim &&other) noexcept;
    TemporaryClaim(const TemporaryClaim &) = delete;
    TemporaryClaim &operator=(const TemporaryClaim &) = delete;
    void release();

private:
    int m_fd = -1;
};

// A name taken in a folder that other workstations share: its file made by an exclusive create
// and locked for as long as the object lives. A file already at the name is a live process's
// claim, and the name taken, while that process holds its lock (where locks cannot be told: while
// it was touched within kStaleTemporarySeconds); otherwise it was left by a process that died,
// and the name is taken over. The file stays empty: it marks the name, the content goes elsewhere.
class NameClaim
{
public:
    NameClaim() = default;
    // Claimed, or !held() when the name is another's or its file cannot be made.
    static NameClaim take(const std::string &path);
    ~NameClaim();
    NameClaim(NameClaim &&other) noexcept;
    NameClaim &operator=(NameClaim &&other) noexcept;
    NameClaim(const NameClaim &) = delete;
    NameClaim &operator=(const NameClaim &) = delete;

    bool held() const { return m_fd >= 0; }
    const std::string &path() const { return m_path; }
    // Removes the claim's file, still holding it so that nobody else's goes, and ends the claim.
    void release();

private:
    int m_fd = -1;
    std::string m_path;
};

enum class ClaimState {
    Held,   // a live process holds it
    Free,   // nobody holds it
    Unknown // the file system cannot tell (no flock, or the entry cannot be opened)
};
ClaimState claimState(const std::string &path);

// Whether the temporary at `path` (a file or folder) was left by a process that is gone:
// unclaimed, or, where claims cannot be told, untouched (itself and its direct entries)
// for kStaleTemporarySeconds before `nowSeconds`.
bool isAbandoned(const std::string &path, std::int64_t nowSeconds);

// The seconds since the epoch, as file times count them.
std::int64_t secondsNow();

// Name tests for the sweep.
using TemporaryName = std::function<bool(std::string_view name)>;
// A temporary of the checked writer whose target is named `target` (any target when empty).
TemporaryName replacingTemporaryOf(std::string target = {});
// A scratch folder made as prefix + "-" + six letters or digits.
TemporaryName scratchFolderOf(std::string prefix);

// Removes from `folder` every entry whose name `matches` and that isAbandoned. Files are
// judged and unlinked under one exclusive lock; folders are handed to `removeFolder` and left
// alone without it. Answers the names removed.
std::vector<std::string> removeStaleTemporaries(const std::string &folder, const TemporaryName &matches,
                                                const std::function<bool(const std::string &)> &removeFolder = {},
                                                std::int64_t nowSeconds = secondsNow());

} // namespace platform
