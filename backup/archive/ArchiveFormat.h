// The .ixo backup archive, as old installations write and read it: an int32
// LE count, then per member an int32 name length, the cp1250 name, an int32
// uncompressed size and one zlib stream. No magic, version or trailer.
#pragma once

#include <QtGlobal>

#include <functional>

namespace backup {

// The smallest member: length, a 1-byte name, size, and the shortest zlib
// stream (2-byte header, an empty final block, 4-byte Adler-32) of 8 bytes.
inline constexpr qint64 kMinMemberBytes = 4 + 1 + 4 + 8;
// Sizes are signed 32-bit fields: a member of 2 GiB or more cannot be told.
inline constexpr qint64 kMaxMemberSize = 0x7FFFFFFF;
// How much an archive may unpack in all unless the settings say otherwise.
inline constexpr qint64 kDefaultUnpackCap = qint64(16) << 30;
// The level old installations write, seen as the zlib header 78 DA.
inline constexpr int kDeflateLevel = 9;

// Progress of a long step: bytes done out of the total. Called from the
// thread doing the work.
using Progress = std::function<void(qint64 done, qint64 total)>;

} // namespace backup
