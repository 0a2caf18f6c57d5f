// Lays a tree of entries out as a version 3 compound file. The layout is fixed
// and simple: FAT sectors, DIFAT sectors, directory, mini FAT, mini stream,
// then the large streams, each chain in consecutive sectors; so everything
// before the large streams is made first and the streams follow as they are.
#include "spreadsheet/cfb/CompoundFileWriter.h"

#include "spreadsheet/cfb/CompoundFileError.h"
#include "spreadsheet/cfb/CompoundFormat.h"
#include "spreadsheet/cfb/CompoundName.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace spreadsheet {

namespace {

using namespace CompoundFormat;

// Turns a tree into file bytes in three steps that must run in order. flatten numbers the entries
// and links each storage's children, placeStreams gives streams their start numbers, and layOut
// computes the sector counts, builds the tables in one buffer and hands it to the sink ahead of
// the large streams. The steps share the flat list, whose positions are the directory indexes, and
// walk it in the same order, so planned numbers match the bytes written. A final large stream can
// be planned by size alone and supplied by the caller afterwards.
constexpr std::uint32_t SectorSize = 512;
constexpr std::uint32_t IdsPerSector = SectorSize / 4;
constexpr std::uint32_t IdsPerDifat = IdsPerSector - 1; // the last slot links the next DIFAT sector
constexpr std::uint8_t Red = 0;
constexpr std::uint8_t Black = 1;

// Overwrites bytes in place, low byte first; the buffer must already reach past the field.
void put16(std::vector<std::uint8_t> &b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::vector<std::uint8_t> &b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Rounds up: with a unit of 512, sizes 0, 1, 512 and 513 give 0, 1, 1 and 2.
std::uint64_t sectorsFor(std::uint64_t size, std::uint64_t unit)
{
    return (size + unit - 1) / unit;
}

// The plan for one directory entry. It points to the caller's entry without owning it, so the tree
// must stay unchanged until the write ends.
struct Flat
{
    const CompoundEntry *entry = nullptr;
    std::uint32_t left = NoStream;
    std::uint32_t right = NoStream;
    std::uint32_t child = NoStream;
    std::uint8_t color = Black;
    // Counts mini sectors for a small stream. For a large one it is relative to the first large
    // stream until layOut adds the base; an empty stream keeps EndOfChain.
    std::uint32_t start = EndOfChain;
    std::uint64_t size = 0;
};

// The list and the counters only grow, so a Writer serves a single run; the public functions make
// a new one per call.
class Writer
{
public:
    void run(const CompoundEntry &root, const CompoundFileWriter::Sink &sink)
    {
        flatten(root);
        placeStreams();
        layOut(sink);
    }

    void runBefore(const CompoundEntry &root, const CompoundEntry &last, std::uint64_t size,
                   const CompoundFileWriter::Sink &sink)
    {
        // A small stream would sit in the mini stream, inside the buffer that layOut builds, and
        // could not follow later.
        if (size < MiniStreamCutoff || !last.data.empty())
            throw CompoundFileError("a stream written after the layout must be large and still empty");
        // Set before placeStreams, which must take the announced size in place of the entry's
        // empty data.
        pending_ = &last;
        pendingSize_ = size;
        flatten(root);
        // Large streams get sectors in list order, so being last in the list is what puts this one
        // at the end of the file.
        if (flat_.back().entry != &last)
            throw CompoundFileError("only the last stream can be written after the layout");
        placeStreams();
        layOut(sink);
    }

private:
    // Gives every entry its directory index in the order the entries were made
    // (depth first, as a save makes them, so the last one made is also last in
    // the file), and links each storage's children as a balanced search tree
    // in the format's name order.
    void flatten(const CompoundEntry &root)
    {
        // The root must come first: the format expects it as directory entry 0, and layOut treats
        // index 0 specially.
        flat_.push_back({&root});
        visit(0);
        if (flat_.size() >= MaxRegularSector)
            throw CompoundFileError("too many entries for one compound file");
    }

    void visit(std::uint32_t index)
    {
        // Refers to the caller's entry and not to the element of flat_, which moves when push_back
        // below makes the vector grow. For the same reason the end of this function goes through
        // the index again.
        const CompoundEntry &storage = *flat_[index].entry;
        if (!storage.isStorage() || storage.children.empty())
            return;
        std::vector<std::uint32_t> sorted;
        for (const auto &child : storage.children) {
            const std::string problem = CompoundName::problem(child->name);
            if (!problem.empty())
                throw CompoundFileError(problem);
            // The index is the list's length before the push. Recursing straight after it places a
            // storage's descendants ahead of its next sibling.
            const auto id = static_cast<std::uint32_t>(flat_.size());
            sorted.push_back(id);
            flat_.push_back({child.get()});
            visit(id);
        }
        // Sorts the indexes and leaves flat_ alone, so name order affects the search tree but not
        // directory positions or stream order.
        std::sort(sorted.begin(), sorted.end(), [this](std::uint32_t a, std::uint32_t b) {
            return CompoundName::compare(flat_[a].entry->name, flat_[b].entry->name) < 0;
        });
        // Sorting brings equal names together, so comparing neighbours is enough to find a
        // duplicate.
        for (std::size_t k = 1; k < sorted.size(); ++k) {
            if (CompoundName::same(flat_[sorted[k - 1]].entry->name, flat_[sorted[k]].entry->name))
                throw CompoundFileError("the name \"" + CompoundName::toUtf8(flat_[sorted[k]].entry->name) +
                                        "\" is used twice in one storage");
        }
        // A tree built by halving has all its empty links on two adjacent
        // levels; colouring the nodes of the deepest, partly filled level red
        // makes it a valid red-black tree.
        const std::size_t n = sorted.size();
        // Counts the levels that are completely filled. For 5 children, 1 and 3 fit but 7 does
        // not, so there are 2 full levels, and the 2 nodes left over at depth 2 become red. With 3
        // children the tree is perfect and stays black throughout.
        std::size_t fullLevels = 0;
        while ((std::size_t(2) << fullLevels) - 1 <= n)
            ++fullLevels;
        const bool perfect = ((std::size_t(1) << fullLevels) - 1) == n;
        flat_[index].child = link(sorted, 0, n, 0, fullLevels, perfect);
    }

    // Makes the middle of the range [lo, hi) the parent of its two halves and returns its index,
    // or NoStream for an empty range. With 5 children, position 2 is the top, 1 and 4 are below
    // it, and 0 and 3 form the red level.
    std::uint32_t link(const std::vector<std::uint32_t> &sorted, std::size_t lo, std::size_t hi,
                       std::size_t depth, std::size_t fullLevels, bool perfect)
    {
        if (lo >= hi)
            return NoStream;
        const std::size_t mid = lo + (hi - lo) / 2;
        const std::uint32_t id = sorted[mid];
        flat_[id].color = (!perfect && depth == fullLevels) ? Red : Black;
        flat_[id].left = link(sorted, lo, mid, depth + 1, fullLevels, perfect);
        flat_[id].right = link(sorted, mid + 1, hi, depth + 1, fullLevels, perfect);
        return id;
    }

    std::uint32_t link(std::uint32_t first, std::size_t lo, std::size_t hi, std::size_t depth,
                       std::size_t fullLevels, bool perfect)
    {
        if (lo >= hi)
            return NoStream;
        const std::size_t mid = lo + (hi - lo) / 2;
        const auto id = static_cast<std::uint32_t>(first + mid);
        flat_[id].color = (!perfect && depth == fullLevels) ? Red : Black;
        flat_[id].left = link(first, lo, mid, depth + 1, fullLevels, perfect);
        flat_[id].right = link(first, mid + 1, hi, depth + 1, fullLevels, perfect);
        return id;
    }

    // Streams below the cut-off go to the mini stream; the rest get sector
    // numbers relative to the first large-stream sector (fixed in layOut).
    void placeStreams()
    {
        // Streams of 100, 5000 and 64 bytes get mini start 0, large start 0 and mini start 2,
        // since 100 bytes take two mini sectors. The 5000 bytes take ten sectors, so the next
        // large stream would start at 10.
        for (Flat &f : flat_) {
            // Storages have no stream of their own, and the root's is known only when layOut has
            // the mini stream's position.
            if (f.entry->kind != CompoundEntry::Kind::Stream)
                continue;
            f.size = f.entry == pending_ ? pendingSize_ : f.entry->data.size();
            if (f.size == 0)
                continue;
            if (f.size < MiniStreamCutoff) {
                f.start = miniSectors_;
                miniSectors_ += static_cast<std::uint32_t>(sectorsFor(f.size, MiniSectorSize));
            } else {
                f.start = bigSectors_;
                const std::uint64_t more = sectorsFor(f.size, SectorSize);
                // The size field of a version 3 entry holds 32 bits. Both limits are tested before
                // the count is narrowed and added.
                if (f.size > 0xFFFFFFFFull || bigSectors_ + more >= MaxRegularSector)
                    throw CompoundFileError("the streams are too large for a compound file");
                bigSectors_ += static_cast<std::uint32_t>(more);
            }
        }
    }

    void layOut(const CompoundFileWriter::Sink &sink)
    {
        const std::uint64_t dirSectors = sectorsFor(flat_.size(), SectorSize / DirEntrySize);
        const std::uint64_t miniFatSectors = sectorsFor(miniSectors_, IdsPerSector);
        const std::uint64_t miniStreamBytes = std::uint64_t(miniSectors_) * MiniSectorSize;
        const std::uint64_t miniStreamSectors = sectorsFor(miniStreamBytes, SectorSize);
        // Everything except the FAT and DIFAT, whose sizes depend on this sum and on each other.
        const std::uint64_t others = dirSectors + miniFatSectors + miniStreamSectors + bigSectors_;

        // The FAT must also map its own sectors and the DIFAT's.
        std::uint64_t fatSectors = 0;
        std::uint64_t difatSectors = 0;
        // Repeats until the counts agree with the total they produce. With 128 other sectors the
        // first round asks for 1 FAT sector, but 129 sectors need 2, and 130 still need 2, so it
        // stops there. The counts start at 0 and do not shrink from round to round.
        for (;;) {
            const std::uint64_t total = fatSectors + difatSectors + others;
            const std::uint64_t needFat = sectorsFor(total, IdsPerSector);
            const std::uint64_t needDifat =
                needFat > HeaderDifatCount ? sectorsFor(needFat - HeaderDifatCount, IdsPerDifat) : 0;
            if (needFat == fatSectors && needDifat == difatSectors)
                break;
            fatSectors = needFat;
            difatSectors = needDifat;
        }
        const std::uint64_t total = fatSectors + difatSectors + others;
        // The + 1 is the header. The second test keeps the whole file, including a stream still to
        // be supplied, below 2 GiB.
        if (total >= MaxRegularSector || (total + 1) * SectorSize > 0x7FFFFFFFull)
            throw CompoundFileError("the streams are too large for a compound file");

        // Regions follow one another without gaps, so an empty one has the same start as the next;
        // the header fields for such a region are therefore set by its count.
        const auto fatStart = std::uint32_t(0);
        const auto difatStart = static_cast<std::uint32_t>(fatSectors);
        const auto dirStart = static_cast<std::uint32_t>(difatStart + difatSectors);
        const auto miniFatStart = static_cast<std::uint32_t>(dirStart + dirSectors);
        const auto miniStreamStart = static_cast<std::uint32_t>(miniFatStart + miniFatSectors);
        const auto bigStart = static_cast<std::uint32_t>(miniStreamStart + miniStreamSectors);

        // The header and the sectors before the large streams.
        std::vector<std::uint8_t> out((std::size_t(bigStart) + 1) * SectorSize, 0);
        auto sectorAt = [](std::uint32_t id) { return (std::size_t(id) + 1) * SectorSize; };

        // FAT.
        std::vector<std::uint32_t> fat(fatSectors * IdsPerSector, FreeSector);
        // Links consecutive sectors: first 4 with count 3 sets slot 4 to 5, slot 5 to 6 and slot 6
        // to EndOfChain. A count of 0 writes nothing.
        auto chainRun = [&fat](std::uint32_t first, std::uint64_t count) {
            for (std::uint64_t k = 0; k < count; ++k)
                fat[first + k] = (k + 1 == count) ? EndOfChain : static_cast<std::uint32_t>(first + k + 1);
        };
        // These sectors belong to no chain, but must be marked or they would count as free.
        for (std::uint64_t k = 0; k < fatSectors; ++k)
            fat[fatStart + k] = FatSector;
        for (std::uint64_t k = 0; k < difatSectors; ++k)
            fat[difatStart + k] = DifatSector;
        chainRun(dirStart, dirSectors);
        chainRun(miniFatStart, miniFatSectors);
        chainRun(miniStreamStart, miniStreamSectors);
        for (Flat &f : flat_) {
            if (f.entry->kind == CompoundEntry::Kind::Stream && f.size >= MiniStreamCutoff) {
                // Turns the relative start into a real sector number. It must happen once, and
                // before the directory is written from the same field.
                f.start += bigStart;
                chainRun(f.start, sectorsFor(f.size, SectorSize));
            }
        }
        for (std::size_t k = 0; k < fat.size(); ++k)
            put32(out, SectorSize + 4 * k, fat[k]); // the FAT sectors come first

        // DIFAT: the header holds the first 109 FAT sector ids, DIFAT sectors the rest.
        std::uint64_t nextFat = HeaderDifatCount;
        for (std::uint64_t d = 0; d < difatSectors; ++d) {
            const std::size_t at = sectorAt(static_cast<std::uint32_t>(difatStart + d));
            for (std::uint32_t i = 0; i < IdsPerDifat; ++i)
                put32(out, at + 4 * i,
                      nextFat < fatSectors ? static_cast<std::uint32_t>(nextFat++) : FreeSector);
            put32(out, at + 4 * IdsPerDifat,
                  d + 1 < difatSectors ? static_cast<std::uint32_t>(difatStart + d + 1) : EndOfChain);
        }

        // Mini FAT and mini stream.
        std::uint32_t miniFatAt = 0;
        for (const Flat &f : flat_) {
            if (f.entry->kind != CompoundEntry::Kind::Stream || f.size == 0 || f.size >= MiniStreamCutoff)
                continue;
            const std::uint64_t count = sectorsFor(f.size, MiniSectorSize);
            for (std::uint64_t k = 0; k < count; ++k) {
                const std::uint32_t next =
                    (k + 1 == count) ? EndOfChain : static_cast<std::uint32_t>(f.start + k + 1);
                put32(out, sectorAt(miniFatStart) + 4 * std::size_t(miniFatAt++), next);
            }
            // Mini sectors run on across sector borders because the mini stream's sectors are
            // consecutive.
            std::memcpy(out.data() + sectorAt(miniStreamStart) + std::size_t(f.start) * MiniSectorSize,
                        f.entry->data.data(), f.size);
        }
        // The unused rest of the last mini FAT sector.
        for (std::uint64_t k = miniFatAt; k < miniFatSectors * IdsPerSector; ++k)
            put32(out, sectorAt(miniFatStart) + 4 * k, FreeSector);
        // The root entry carries the mini stream. Its size counts whole mini sectors, so a single
        // 100-byte stream gives 128.
        flat_[0].start = miniSectors_ ? miniStreamStart : EndOfChain;
        flat_[0].size = miniStreamBytes;

        // Directory, padded with unused entries.
        for (std::uint64_t k = 0; k < dirSectors * (SectorSize / DirEntrySize); ++k) {
            // Directory sectors are consecutive, so a slot's place follows from its index alone.
            const std::size_t at = sectorAt(dirStart) + k * DirEntrySize;
            if (k >= flat_.size()) {
                put32(out, at + OffLeft, NoStream);
                put32(out, at + OffRight, NoStream);
                put32(out, at + OffChild, NoStream);
                continue;
            }
            const Flat &f = flat_[k];
            // The root gets the fixed name whatever its entry is called. The conditional yields a
            // temporary string, which the reference keeps alive for this round of the loop.
            const std::u16string &name = k == 0 ? std::u16string(u"Root Entry") : f.entry->name;
            for (std::size_t i = 0; i < name.size(); ++i)
                put16(out, at + 2 * i, name[i]);
            // In bytes and including the closing zero, which the zeroed buffer supplies: a name of
            // 4 units is stored as 10. readDirectory takes the 2 off again.
            put16(out, at + OffNameLength, static_cast<std::uint16_t>(2 * (name.size() + 1)));
            const auto type = k == 0                 ? CompoundEntry::Kind::Root
                              : f.entry->isStorage() ? CompoundEntry::Kind::Storage
                                                     : CompoundEntry::Kind::Stream;
            out[at + OffType] = static_cast<std::uint8_t>(type);
            out[at + OffColor] = f.color;
            put32(out, at + OffLeft, f.left);
            put32(out, at + OffRight, f.right);
            put32(out, at + OffChild, f.child);
            if (k == 0 || f.entry->isStorage())
                std::copy(f.entry->classId.begin(), f.entry->classId.end(),
                          out.begin() + std::ptrdiff_t(at + OffClassId));
            const bool stream = k == 0 || f.entry->kind == CompoundEntry::Kind::Stream;
            // For the root this is the mini stream's start and size set above; storages get 0 in
            // both fields.
            put32(out, at + OffStart, stream ? f.start : 0);
            put32(out, at + OffSize, stream ? static_cast<std::uint32_t>(f.size) : 0);
        }

        // Header.
        std::memcpy(out.data(), Signature, sizeof Signature);
        put16(out, OffMinorVersion, 0x003E);
        put16(out, OffMajorVersion, 3);
        put16(out, OffByteOrder, 0xFFFE);
        put16(out, OffSectorShift, 9);
        put16(out, OffMiniSectorShift, 6);
        put32(out, OffDirSectorCount, 0); // version 3 files leave it 0
        put32(out, OffFatSectorCount, static_cast<std::uint32_t>(fatSectors));
        put32(out, OffDirStart, dirStart);
        put32(out, OffMiniCutoff, MiniStreamCutoff);
        put32(out, OffMiniFatStart, miniFatSectors ? miniFatStart : EndOfChain);
        put32(out, OffMiniFatCount, static_cast<std::uint32_t>(miniFatSectors));
        put32(out, OffDifatStart, difatSectors ? difatStart : EndOfChain);
        put32(out, OffDifatCount, static_cast<std::uint32_t>(difatSectors));
        for (std::uint32_t i = 0; i < HeaderDifatCount; ++i)
            put32(out, OffDifat + 4 * i, i < fatSectors ? fatStart + i : FreeSector);
        // Handed over in one piece and first, so a sink that appends receives the file front to
        // back.
        sink(out.data(), out.size());
        // Gives the buffer's memory back before the large streams are passed on; they go to the
        // sink directly from their entries.
        out = {};

        // The large streams, in the order of their sectors, each padded to a
        // whole sector.
        static const std::uint8_t zeros[SectorSize] = {};
        for (const Flat &f : flat_) {
            if (f.entry->kind != CompoundEntry::Kind::Stream || f.size < MiniStreamCutoff)
                continue;
            // runBefore made sure that this stream is last in the list, so no other stream is
            // skipped by leaving here.
            if (f.entry == pending_)
                return; // its bytes, and their padding, are the caller's
            sink(f.entry->data.data(), f.size);
            // The next stream was planned to begin on a sector border, so a shortfall here would
            // shift all that follow. A size that fills its last sector gets no padding.
            if (const std::size_t rest = f.size % SectorSize)
                sink(zeros, SectorSize - rest);
        }
    }

    // The position of an element is its directory index, which left, right and child refer to.
    std::vector<Flat> flat_;
    // Null in a plain run, where it matches no entry and the data's own size is used.
    const CompoundEntry *pending_ = nullptr;
    std::uint64_t pendingSize_ = 0;
    std::uint32_t miniSectors_ = 0;
    std::uint32_t bigSectors_ = 0;
};

} // namespace

// Collects the sink's pieces in order, so the result has the same bytes as the streaming form.
std::vector<std::uint8_t> CompoundFileWriter::write(const CompoundEntry &root)
{
    std::vector<std::uint8_t> bytes;
    Writer().run(root, [&bytes](const std::uint8_t *data, std::size_t size) {
        bytes.insert(bytes.end(), data, data + size);
    });
    return bytes;
}

void CompoundFileWriter::write(const CompoundEntry &root, const Sink &sink)
{
    Writer().run(root, sink);
}

// After this returns, the caller completes the file with exactly size bytes of the last stream,
// then paddingAfter(size) more bytes.
void CompoundFileWriter::writeBefore(const CompoundEntry &root, const CompoundEntry &last, std::uint64_t size,
                                     const Sink &sink)
{
    Writer().runBefore(root, last, size, sink);
}

// A size of 5000 leaves 392 bytes in the last sector and needs 120 more; a multiple of 512 needs
// none.
std::size_t CompoundFileWriter::paddingAfter(std::uint64_t size)
{
    const std::size_t rest = static_cast<std::size_t>(size % SectorSize);
    return rest ? SectorSize - rest : 0;
}

} // namespace spreadsheet
