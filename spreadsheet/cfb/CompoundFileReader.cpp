// Reads a compound file into a tree of entries. The file may come from anywhere,
// so nothing in it is trusted: every sector id is checked against the file
// before it is read, every sector may belong to one chain only (which catches
// loops and chains that cross), and the directory tree is walked without
// recursion with each entry visited at most once.
#include "spreadsheet/cfb/CompoundFileReader.h"

#include "spreadsheet/cfb/CompoundFileError.h"
#include "spreadsheet/cfb/CompoundFormat.h"
#include "spreadsheet/cfb/CompoundName.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace spreadsheet {

namespace {

using namespace CompoundFormat;

// Deeper nesting than this is no workbook; the limit keeps the recursive
// walks over the tree (copying, freeing) well inside the stack.
constexpr std::size_t MaxStorageDepth = 256;

// Every check in this reader ends here, so a refused file surfaces as one exception type;
// [[noreturn]] lets code after a call rely on the check having passed.
[[noreturn]] void fail(const std::string &detail)
{
    throw CompoundFileError(detail);
}

// Little-endian: the bytes FE FF give 0xFFFE. Neither this nor get32 checks bounds, so the caller
// must pass a span that holds the whole field.
std::uint16_t get16(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Widens each byte before shifting; a top byte of 0x80 or more shifted by 24 as a plain int would
// reach the sign bit.
std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Holds the state of one read. The tables are appended to and not cleared between passes, so a
// Reader is made for a single run().
class Reader
{
public:
    using Extent = CompoundFileReader::Extent;

    // Keeps a reference, so the source must outlive run(); its size is asked once and the range
    // checks use that value.
    explicit Reader(const CompoundFileReader::Source &source) : source_(source), size_(source.size()) {}

    // The root's stream of that name is left in the file (see the header).
    void leaveInFile(const std::u16string &name, std::vector<Extent> &extents)
    {
        // Only the addresses are kept, so name and extents must both outlive run(), and this call
        // has to come before it.
        leaveName_ = &name;
        leaveExtents_ = &extents;
    }
    // Meaningful after run() only. The pointer goes into the tree that run() returned and is valid
    // as long as that tree lives.
    CompoundEntry *leftInFile() const { return left_; }

    // The order matters: the header gives the sector size, the FAT is needed to follow the
    // directory's chain, the root entry locates the mini stream, and walkTree reads streams
    // through both tables. The passes share owned_, so a stream that runs into a FAT or directory
    // sector is refused as well.
    std::unique_ptr<CompoundEntry> run()
    {
        readHeader();
        readFat();
        readDirectory();
        readMiniStream();
        return walkTree();
    }

private:
    // A directory slot as stored. left and right link siblings within one storage, child leads to
    // the top of a storage's own sibling tree; these links are indexes into entries_. start is a
    // sector number or a mini sector number, depending on size.
    struct DirEntry
    {
        std::u16string name;
        std::uint8_t type = 0;
        std::uint32_t left = NoStream;
        std::uint32_t right = NoStream;
        std::uint32_t child = NoStream;
        std::uint32_t start = EndOfChain;
        std::uint64_t size = 0;
        std::array<std::uint8_t, 16> classId{};
        bool nameValid = true;
    };

    // The header takes up the first sector-sized block, hence the + 1: with 512-byte sectors, id 0
    // is at 512 and id 3 at 2048. The sum is done in 64 bits so a large id cannot wrap.
    std::uint64_t sectorOffset(std::uint32_t id) const { return (std::uint64_t(id) + 1) * sectorSize_; }

    // A whole sector, which must lie inside the file; valid until the next call.
    std::span<const std::uint8_t> fullSector(std::uint32_t id, const char *what)
    {
        // Both tests are needed because sectorCount_ includes a last sector that is cut short. In
        // a 1300-byte file with 512-byte sectors, sector 1 starts at 1024 and is counted, but
        // would end at 1536, so it cannot serve as a table sector.
        if (id >= sectorCount_ || sectorOffset(id) + sectorSize_ > size_)
            fail(std::string(what) + " sector " + std::to_string(id) + " lies past the end of the file");
        // The one buffer is reused, so callers must take what they need from the returned span
        // before asking for another sector.
        sector_.resize(sectorSize_);
        source_.read(sectorOffset(id), sector_.data(), sectorSize_);
        return sector_;
    }

    // Marks a sector as used by one structure. A loop in a chain must come back to a marked
    // sector, so this is also what makes the chain walks end. The range test comes first because
    // id indexes owned_.
    void claim(std::uint32_t id, const char *what)
    {
        if (id >= sectorCount_)
            fail(std::string(what) + " refers to sector " + std::to_string(id) + " past the end of the file");
        if (owned_[id])
            fail(std::string(what) + " reaches sector " + std::to_string(id) +
                 " a second time (a loop or crossed chains)");
        owned_[id] = true;
    }

    void readHeader()
    {
        if (size_ < HeaderSize)
            fail("the file is shorter than a compound file header");
        // The header stays in memory because the later passes take the FAT, directory and mini FAT
        // positions from it.
        header_.resize(HeaderSize);
        source_.read(0, header_.data(), HeaderSize);
        const std::span<const std::uint8_t> header(header_);
        if (std::memcmp(header.data(), Signature, sizeof Signature) != 0)
            fail("the file does not start with the compound file signature");
        const std::uint16_t major = get16(header, OffMajorVersion);
        const std::uint16_t shift = get16(header, OffSectorShift);
        if (get16(header, OffByteOrder) != 0xFFFE)
            fail("the byte order mark is wrong");
        // Version and shift must agree: 2^9 = 512 for version 3, 2^12 = 4096 for version 4. Other
        // pairs are refused, so the rest of the reader has two sector sizes to deal with.
        if (major == 3 && shift == 9)
            sectorSize_ = 512;
        else if (major == 4 && shift == 12)
            sectorSize_ = 4096;
        else
            fail("unsupported version " + std::to_string(major) + " with sector shift " +
                 std::to_string(shift));
        // readDirectory needs the version to decide how wide the size field is.
        version_ = major;
        if (get16(header, OffMiniSectorShift) != 6)
            fail("the mini sector size is not 64 bytes");
        if (get32(header, OffMiniCutoff) != MiniStreamCutoff)
            fail("the mini stream cut-off is not 4096 bytes");
        // Sectors that start inside the file; the last may be cut short.
        sectorCount_ = size_ <= sectorSize_ ? 0 : (size_ - sectorSize_ + sectorSize_ - 1) / sectorSize_;
        // Ids above MaxRegularSector are markers such as EndOfChain. Capping the count makes the
        // plain range checks refuse a marker used as a sector.
        if (sectorCount_ > MaxRegularSector)
            sectorCount_ = MaxRegularSector;
        // One flag per sector, sized here because claim() indexes it from the first FAT sector on.
        owned_.assign(sectorCount_, false);
    }

    void readFat()
    {
        const std::span<const std::uint8_t> header(header_);
        const std::uint32_t fatCount = get32(header, OffFatSectorCount);
        const std::uint32_t difatCount = get32(header, OffDifatCount);
        // FAT sectors are distinct sectors of the file, so a count above sectorCount_ cannot be
        // true. Refusing it here also bounds the reserve for fat_ below.
        if (fatCount == 0 || fatCount > sectorCount_)
            fail("the FAT sector count " + std::to_string(fatCount) + " does not fit the file");
        if (difatCount > sectorCount_)
            fail("the DIFAT sector count does not fit the file");

        std::vector<std::uint32_t> fatIds;
        // The header lists the first FAT sectors; a small file needs no DIFAT sectors and skips
        // the loop that follows.
        for (std::uint32_t i = 0; i < HeaderDifatCount && fatIds.size() < fatCount; ++i)
            fatIds.push_back(get32(header, OffDifat + 4 * i));
        std::uint32_t difat = get32(header, OffDifatStart);
        std::uint32_t walked = 0;
        const std::uint32_t perDifat = sectorSize_ / 4 - 1; // the last slot links the next DIFAT sector
        while (fatIds.size() < fatCount) {
            // The declared count limits the walk, and claim() stops a DIFAT that links back to
            // itself.
            if (walked >= difatCount)
                fail("the DIFAT ends before all FAT sectors are listed");
            claim(difat, "the DIFAT");
            const auto sector = fullSector(difat, "DIFAT");
            for (std::uint32_t i = 0; i < perDifat && fatIds.size() < fatCount; ++i)
                fatIds.push_back(get32(sector, 4 * i));
            // Must be read before the next fullSector call, which overwrites the buffer behind
            // sector.
            difat = get32(sector, 4 * perDifat);
            ++walked;
        }

        fat_.reserve(std::size_t(fatCount) * (sectorSize_ / 4));
        // The position in the list decides which ids a FAT sector describes: with 512-byte sectors
        // the first covers 0 to 127, the second 128 to 255. Reading them in another order would
        // scramble the chains.
        for (const std::uint32_t id : fatIds) {
            claim(id, "the FAT");
            const auto sector = fullSector(id, "FAT");
            for (std::uint32_t i = 0; i < sectorSize_ / 4; ++i)
                fat_.push_back(get32(sector, 4 * i));
        }
    }

    // The sectors of a chain in order; at least `needed` of them.
    std::vector<std::uint32_t> chain(std::uint32_t start, std::uint64_t needed, const char *what)
    {
        // Following links ends at EndOfChain. A start of EndOfChain gives an empty list, which
        // passes when needed is 0. Sectors beyond the needed number are accepted and still
        // claimed, so no other chain can use them.
        std::vector<std::uint32_t> ids;
        std::uint32_t id = start;
        while (id != EndOfChain) {
            // The FAT and the file may differ in length. This test protects the lookup in fat_,
            // and claim() then checks the id against the file.
            if (id >= fat_.size())
                fail(std::string(what) + " refers to sector " + std::to_string(id) + " outside the FAT");
            claim(id, what);
            ids.push_back(id);
            id = fat_[id];
        }
        if (ids.size() < needed)
            fail(std::string(what) + " is shorter than its size");
        return ids;
    }

    // Where `size` bytes along a chain lie in the file; each sector must hold
    // the bytes taken from it. Sectors that follow one another in the file
    // make one extent.
    std::vector<Extent> chainExtents(const std::vector<std::uint32_t> &ids, std::uint64_t size,
                                     const char *what) const
    {
        std::vector<Extent> extents;
        std::uint64_t done = 0;
        // With 512-byte sectors, ids 5, 6, 7, 20 and size 1800, the first three join into one
        // extent of 1536 bytes at 3072. Sector 20 then gives the remaining 264 bytes at 10752.
        for (std::size_t i = 0; i < ids.size() && done < size;) {
            std::size_t run = 1;
            // The last condition ends the run once it covers the size, so surplus sectors of a
            // longer chain are not looked at.
            while (i + run < ids.size() && ids[i + run] == ids[i] + run &&
                   done + std::uint64_t(run) * sectorSize_ < size)
                ++run;
            const std::uint64_t take = std::min<std::uint64_t>(std::uint64_t(run) * sectorSize_, size - done);
            const std::uint64_t at = sectorOffset(ids[i]);
            // Unlike fullSector, this accepts a shortened last sector as long as the bytes taken
            // from it are in the file.
            if (at + take > size_)
                fail(std::string(what) + " is cut short by the end of the file");
            extents.push_back({at, take});
            done += take;
            i += run;
        }
        return extents;
    }

    // `size` bytes along a chain, read straight into the result.
    std::vector<std::uint8_t> chainBytes(const std::vector<std::uint32_t> &ids, std::uint64_t size,
                                         const char *what) const
    {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
        std::uint64_t done = 0;
        // Consecutive sectors arrive in a single read call; done is the place in the result where
        // the next extent goes.
        for (const Extent &extent : chainExtents(ids, size, what)) {
            source_.read(extent.offset, out.data() + done, static_cast<std::size_t>(extent.size));
            done += extent.size;
        }
        return out;
    }

    static std::uint64_t sectorsFor(std::uint64_t size, std::uint64_t unit)
    {
        return (size + unit - 1) / unit;
    }

    void readDirectory()
    {
        // At least one sector is asked for, since the root entry has to exist.
        const auto ids = chain(get32(header_, OffDirStart), 1, "the directory");
        const std::uint32_t perSector = sectorSize_ / DirEntrySize;
        entries_.reserve(ids.size() * perSector);
        for (const std::uint32_t id : ids) {
            const auto sector = fullSector(id, "directory");
            for (std::uint32_t k = 0; k < perSector; ++k) {
                // A view into the shared sector buffer, so the fields are copied into e before the
                // next sector is read.
                const auto raw = sector.subspan(k * DirEntrySize, DirEntrySize);
                DirEntry e;
                e.type = raw[OffType];
                const std::uint16_t nameLength = get16(raw, OffNameLength);
                // Judged only if the tree reaches the entry: unused slots may hold junk.
                e.nameValid = nameLength <= NameBytes && nameLength % 2 == 0;
                // The length counts bytes including the closing zero, so the loop stops one unit
                // early: length 10 gives the four units at 0, 2, 4 and 6. Lengths 0 and 2 give an
                // empty name.
                for (std::uint16_t i = 0; e.nameValid && i + 2 < nameLength; i += 2)
                    e.name += static_cast<char16_t>(get16(raw, i));
                e.left = get32(raw, OffLeft);
                e.right = get32(raw, OffRight);
                e.child = get32(raw, OffChild);
                std::copy_n(raw.begin() + OffClassId, ClassIdSize, e.classId.begin());
                e.start = get32(raw, OffStart);
                e.size = get32(raw, OffSize);
                // Version 3 files keep only 32 bits of size; some writers leave
                // junk in the high half, which the format says to ignore.
                if (version_ == 4)
                    e.size |= std::uint64_t(get32(raw, OffSize + 4)) << 32;
                // Unused slots are stored too, because the links are positions in the directory
                // and skipping a slot would shift those after it.
                entries_.push_back(std::move(e));
            }
        }
        // The later passes use entries_[0] as the root without looking again.
        if (entries_.empty() || entries_[0].type != 5)
            fail("the first directory entry is not the root");
    }

    void readMiniStream()
    {
        const DirEntry &root = entries_[0];
        // Without a mini stream both mini tables stay empty, so a small stream that does hold
        // bytes fails later in miniStreamBytes.
        if (root.size == 0)
            return;
        const auto ids = chain(root.start, sectorsFor(root.size, sectorSize_), "the mini stream");
        miniStream_ = chainBytes(ids, root.size, "the mini stream");
        // The last mini sector may be partial, so the count is rounded up; miniStreamBytes checks
        // the bytes themselves.
        miniOwned_.assign(sectorsFor(root.size, MiniSectorSize), false);

        const std::uint32_t miniFatStart = get32(header_, OffMiniFatStart);
        // No minimum length is asked for. If the mini FAT is too short, the stream that needs the
        // absent part is refused when it is read.
        const auto fatIds = chain(miniFatStart, 0, "the mini FAT");
        for (const std::uint32_t id : fatIds) {
            const auto sector = fullSector(id, "mini FAT");
            for (std::uint32_t i = 0; i < sectorSize_ / 4; ++i)
                miniFat_.push_back(get32(sector, 4 * i));
        }
    }

    std::vector<std::uint8_t> miniStreamBytes(const DirEntry &e, const std::string &what)
    {
        std::vector<std::uint8_t> out;
        out.reserve(e.size);
        std::uint32_t id = e.start;
        // The size drives the loop, not the end marker: 100 bytes take 64 from one mini sector and
        // 36 from the next. A chain that ends too early yields EndOfChain as the id, which the
        // range check below refuses.
        while (out.size() < e.size) {
            if (id >= miniFat_.size() || id >= miniOwned_.size())
                fail(what + " refers to mini sector " + std::to_string(id) + " outside the mini stream");
            if (miniOwned_[id])
                fail(what + " reaches mini sector " + std::to_string(id) +
                     " a second time (a loop or crossed chains)");
            // The same rule as claim(), but for mini sectors: owned_ sees the mini stream as one
            // chain and cannot tell when two small streams share a part of it.
            miniOwned_[id] = true;
            const std::uint64_t at = std::uint64_t(id) * MiniSectorSize;
            const std::uint64_t take = std::min<std::uint64_t>(MiniSectorSize, e.size - out.size());
            if (at + take > miniStream_.size())
                fail(what + " is cut short by the end of the mini stream");
            out.insert(out.end(), miniStream_.begin() + at, miniStream_.begin() + at + take);
            id = miniFat_[id];
        }
        return out;
    }

    // The stream's bytes, or for the stream left in the file none, with its
    // extents noted instead.
    std::vector<std::uint8_t> streamBytes(const DirEntry &e, bool leave)
    {
        // The start field of an empty stream is not looked at, whatever it holds.
        if (e.size == 0)
            return {};
        std::string what = "the stream \"";
        // The name goes into error text, so units outside printable ASCII become question marks.
        for (const char16_t c : e.name)
            what += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
        what += '"';
        // The size alone decides how start is read: below the cut-off it numbers mini sectors,
        // otherwise sectors of the file.
        if (e.size < MiniStreamCutoff)
            return miniStreamBytes(e, what);
        // A chain can never hold more sectors than the file has, so a size
        // beyond that is refused before anything is allocated.
        if (sectorsFor(e.size, sectorSize_) > sectorCount_)
            fail(what + " claims more bytes than the file holds");
        const auto ids = chain(e.start, sectorsFor(e.size, sectorSize_), what.c_str());
        // The chain has been followed and claimed by now, so a stream left in the file gets the
        // same checks as one that is read. Small streams do not get here, and leaves() refuses
        // them too.
        if (leave) {
            *leaveExtents_ = chainExtents(ids, e.size, what.c_str());
            return {};
        }
        return chainBytes(ids, e.size, what.c_str());
    }

    // Only the first root child that a lookup by that name finds, and only
    // with the name exactly so: a stream met by another spelling is read as
    // it always was.
    bool leaves(const CompoundEntry &parent, const DirEntry &e)
    {
        if (!leaveName_ || leaveDecided_ || parent.kind != CompoundEntry::Kind::Root ||
            !CompoundName::same(e.name, *leaveName_))
            return false;
        // Set even when the answer is no. The first match settles the matter, so a later sibling
        // with a matching name is read normally.
        leaveDecided_ = true;
        return e.type == 2 && e.name == *leaveName_ && e.size >= MiniStreamCutoff;
    }

    std::unique_ptr<CompoundEntry> walkTree()
    {
        auto root = std::make_unique<CompoundEntry>();
        root->kind = CompoundEntry::Kind::Root;
        root->name = entries_[0].name;
        root->classId = entries_[0].classId;

        // Entry 0 is marked from the start, so a link back to the root is refused like other
        // repeats.
        std::vector<bool> visited(entries_.size(), false);
        visited[0] = true;
        // The raw pointer stays good while the tree grows: children are held by unique_ptr, so a
        // growing vector moves the pointers and not the entries.
        struct Pending
        {
            CompoundEntry *storage;
            std::uint32_t treeRoot;
            std::size_t depth;
        };
        std::vector<Pending> storages{{root.get(), entries_[0].child, 0}};
        std::vector<std::uint32_t> stack;

        // Checks a link before it is used as an index and marks it when pushed. As an entry can be
        // pushed once, the walk is bounded by the size of the directory even if left, right and
        // child links form loops.
        auto enter = [&](std::uint32_t id) {
            if (id >= entries_.size())
                fail("a directory link points to entry " + std::to_string(id) + " past the directory");
            if (visited[id])
                fail("the directory tree reaches entry " + std::to_string(id) + " twice");
            visited[id] = true;
            stack.push_back(id);
        };

        // Nested storages wait here until the current sibling tree is finished, so stack is empty
        // between storages and can be shared. The order in which storages are handled does not
        // affect the order of children inside one.
        while (!storages.empty()) {
            const Pending pending = storages.back();
            storages.pop_back();
            // In-order walk of the storage's sibling tree: the enumeration order.
            std::uint32_t cur = pending.treeRoot;
            while (cur != NoStream || !stack.empty()) {
                // Goes down the left links first. For a top entry B with left A and right C, B and
                // A are pushed, then A, B and C are taken in that order.
                while (cur != NoStream) {
                    enter(cur);
                    cur = entries_[cur].left;
                }
                const std::uint32_t id = stack.back();
                stack.pop_back();
                const DirEntry &e = entries_[id];
                if (!e.nameValid)
                    fail("directory entry " + std::to_string(id) + " has a bad name length");
                auto child = std::make_unique<CompoundEntry>();
                child->name = e.name;
                if (e.type == 1) {
                    // The result is ignored on purpose: a storage with the sought name is what a
                    // lookup would find first, so it must settle the question before a later
                    // stream is considered.
                    leaves(*pending.storage, e);
                    // The root has depth 0 and its children depth 1, so 256 nested storages pass
                    // and one more is refused.
                    if (pending.depth + 1 > MaxStorageDepth)
                        fail("storages are nested too deeply");
                    child->kind = CompoundEntry::Kind::Storage;
                    child->classId = e.classId;
                    storages.push_back({child.get(), e.child, pending.depth + 1});
                } else if (e.type == 2) {
                    child->kind = CompoundEntry::Kind::Stream;
                    const bool leave = leaves(*pending.storage, e);
                    child->data = streamBytes(e, leave);
                    // Taken before child is moved into the tree; moving the unique_ptr leaves the
                    // entry at the same address.
                    if (leave)
                        left_ = child.get();
                } else {
                    // Reached for unused slots (type 0) and for a second root, neither of which
                    // may be linked into the tree.
                    fail("directory entry " + std::to_string(id) + " has type " + std::to_string(e.type));
                }
                pending.storage->children.push_back(std::move(child));
                cur = e.right;
            }
        }
        return root;
    }

    const CompoundFileReader::Source &source_;
    std::uint64_t size_;
    std::vector<std::uint8_t> header_;
    // Scratch space behind the spans that fullSector returns.
    std::vector<std::uint8_t> sector_;
    std::uint32_t sectorSize_ = 512;
    std::uint16_t version_ = 3;
    std::uint64_t sectorCount_ = 0;
    // One flag per sector, shared by the FAT, the DIFAT, the directory, the mini FAT, the mini
    // stream and the large streams.
    std::vector<bool> owned_;
    // Indexed by sector id; the value is the next id in the chain or a marker.
    std::vector<std::uint32_t> fat_;
    std::vector<DirEntry> entries_;
    std::vector<std::uint8_t> miniStream_;
    std::vector<std::uint32_t> miniFat_;
    std::vector<bool> miniOwned_;
    const std::u16string *leaveName_ = nullptr;
    std::vector<Extent> *leaveExtents_ = nullptr;
    bool leaveDecided_ = false;
    CompoundEntry *left_ = nullptr;
};

} // namespace

// Asks for a whole header, not just the signature's bytes, so a file cut off inside the header
// gives false.
bool CompoundFileReader::hasSignature(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= HeaderSize && std::memcmp(bytes.data(), Signature, sizeof Signature) == 0;
}

std::unique_ptr<CompoundEntry> CompoundFileReader::read(std::span<const std::uint8_t> bytes)
{
    // Lets bytes in memory go through the same path as a file. Its read has no bounds check of its
    // own, as Reader keeps its requests within size().
    class Bytes : public Source
    {
    public:
        explicit Bytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
        std::uint64_t size() const override { return bytes_.size(); }
        void read(std::uint64_t offset, std::uint8_t *destination, std::size_t count) const override
        {
            std::memcpy(destination, bytes_.data() + offset, count);
        }

    private:
        std::span<const std::uint8_t> bytes_;
    };
    // Reader holds a reference to the temporary Bytes, which lives until the end of this full
    // expression; building the Reader in a separate statement would leave that reference dangling.
    return Reader(Bytes(bytes)).run();
}

std::unique_ptr<CompoundEntry> CompoundFileReader::read(const Source &source)
{
    return Reader(source).run();
}

std::unique_ptr<CompoundEntry> CompoundFileReader::read(const Source &source, const std::u16string &name,
                                                        std::vector<Extent> &extents, CompoundEntry *&deferred)
{
    // Extents from an earlier call must not mix with this one's. They stay empty when no stream is
    // left in the file.
    extents.clear();
    Reader reader(source);
    reader.leaveInFile(name, extents);
    auto root = reader.run();
    // Set after a successful run; if run() throws, the caller's pointer keeps its old value.
    deferred = reader.leftInFile();
    return root;
}

} // namespace spreadsheet
