// One member's bytes as one zlib stream at level 9, compressed in blocks on
// worker threads: each block is raw deflate primed with the 32 KiB before it
// and closed by a sync flush, so the blocks join into a single valid stream.
// The output depends only on the input, never on the thread count.
#pragma once

#include <QIODevice>
#include <QString>

#include <functional>

namespace backup {

// Receives the compressed bytes in order; false stops the compression.
using DeflateOutput = std::function<bool(const char *data, qint64 size)>;
// Called after each block with the input bytes consumed so far.
using DeflateStep = std::function<void(qint64 done)>;

// Reads exactly `size` bytes from `in` (false when fewer come) and emits the
// zlib stream. `threads` 0 means one per core.
bool deflateMember(QIODevice &in, qint64 size, const DeflateOutput &out, const DeflateStep &step = {},
                   int threads = 0);

} // namespace backup
