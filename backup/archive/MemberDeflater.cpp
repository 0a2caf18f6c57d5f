/*
 * Compresses one member block by block and joins the results into one zlib stream. Each block
 * becomes a future in a queue that is emptied from the front, so output, checksum and progress
 * follow the input order whichever worker ends first. Every block brings its own Adler-32, and
 * these are combined, using the block lengths, into the trailer that closes the stream.
 */
#include "backup/archive/MemberDeflater.h"

#include "backup/archive/ArchiveFormat.h"

#include <QByteArray>

#include <zlib.h>

#include <algorithm>
#include <deque>
#include <future>
#include <thread>

namespace backup {

namespace {

// Small enough that a block is compressed well within the progress window's
// quarter second, large enough that the flush markers cost nothing.
constexpr qint64 kBlock = 256 * 1024;
// Deflate cannot refer back further than this, so a longer dictionary would gain nothing.
constexpr qint64 kWindow = 32 * 1024;
// The zlib header of a level-9 stream with the default 32 KiB window.
constexpr char kHeader[2] = {'\x78', '\xDA'};

struct Block
{
    QByteArray deflated;
    uLong adler = 1;
    qint64 length = 0;
    bool ok = false;
};

Block compressBlock(QByteArray input, QByteArray dictionary, bool last)
{
    Block block;
    block.length = input.size();
    block.adler = adler32_z(1L, reinterpret_cast<const Bytef *>(input.constData()), size_t(input.size()));
    z_stream z{};
    // Negative window bits ask for raw deflate: the header and trailer belong to the whole stream
    // and are written once by deflateMember.
    if (deflateInit2(&z, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return block;
    if (!dictionary.isEmpty())
        deflateSetDictionary(&z, reinterpret_cast<const Bytef *>(dictionary.constData()),
                             uInt(dictionary.size()));
    // deflate is called only once, so the buffer has to hold the whole output, including the
    // marker that a sync flush adds.
    block.deflated.resize(qsizetype(deflateBound(&z, uLong(input.size())) + 16));
    z.next_in = reinterpret_cast<Bytef *>(input.data());
    z.avail_in = uInt(input.size());
    z.next_out = reinterpret_cast<Bytef *>(block.deflated.data());
    z.avail_out = uInt(block.deflated.size());
    const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    // The final block must reach the end of the stream; any other must have consumed all its
    // input.
    block.ok = last ? rc == Z_STREAM_END : (rc == Z_OK && z.avail_in == 0);
    block.deflated.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return block;
}

} // namespace

bool deflateMember(QIODevice &in, qint64 size, const DeflateOutput &out, const DeflateStep &step, int threads)
{
    if (threads <= 0)
        threads = int(std::max(std::thread::hardware_concurrency(), 1u));
    if (!out(kHeader, 2))
        return false;
    std::deque<std::future<Block>> pending;
    QByteArray previous;
    qint64 read = 0;
    qint64 done = 0;
    // 1 is the Adler-32 of no bytes, so an empty member gets the trailer 00 00 00 01.
    uLong adler = 1;
    bool ok = true;

    auto drainOne = [&]() {
        // Waits for the oldest block. After a failure the remaining futures are still collected,
        // but nothing more is sent to `out`.
        Block block = pending.front().get();
        pending.pop_front();
        if (!ok)
            return;
        if (!block.ok || !out(block.deflated.constData(), block.deflated.size())) {
            ok = false;
            return;
        }
        adler = adler32_combine(adler, block.adler, z_off_t(block.length));
        done += block.length;
        if (step)
            step(done);
    };

    // An empty member is still one stream: an empty final block.
    bool first = true;
    while (ok && (read < size || first)) {
        first = false;
        const qint64 want = qMin(kBlock, size - read);
        QByteArray input(want, Qt::Uninitialized);
        if (want > 0 && in.read(input.data(), want) != want) {
            ok = false;
            break;
        }
        read += want;
        // A member of 600 KiB gives blocks of 256, 256 and 88 KiB, and only the third is last.
        const bool last = read == size;
        // Must be taken before `previous` is overwritten: it is the tail of the block before, and
        // empty for the first block.
        QByteArray dictionary = previous.right(kWindow);
        previous = input;
        // With one thread, or a final block with nothing queued, the work is done on the calling
        // thread; the ready future lets drainOne treat it like the others.
        if (threads == 1 || (pending.empty() && last)) {
            std::promise<Block> now;
            now.set_value(compressBlock(std::move(input), std::move(dictionary), last));
            pending.push_back(now.get_future());
        } else {
            pending.push_back(
                std::async(std::launch::async, compressBlock, std::move(input), std::move(dictionary), last));
        }
        // Bounds the memory in use: with 4 threads, the eighth queued block makes the loop wait
        // for the oldest. The last block empties the queue.
        while (!pending.empty() && (qsizetype(pending.size()) >= threads * 2 || last))
            drainOne();
    }
    while (!pending.empty())
        drainOne();
    if (!ok)
        return false;
    const char trailer[4] = {char(adler >> 24), char(adler >> 16), char(adler >> 8), char(adler)};
    return out(trailer, 4);
}

} // namespace backup
