// A compound file opened from disk is read in pieces, each stream straight
// into its entry: scattered chains come back as their bytes, and damage that
// the reader finds in memory is found on disk too, under the file's name.
#include "Cfb_fixture.h"

#include "spreadsheet/cfb/CompoundFileReader.h"
#include "spreadsheet/cfb/CompoundFileWriter.h"
#include "spreadsheet/cfb/TOle2Storage.h"
#include "spreadsheet/cfb/TOle2Stream.h"
#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/core/Stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace cfbtest;
using spreadsheet::TOle2Storage;
using spreadsheet::TOle2Stream;

namespace {

// Scatter cuts the file into pieces of this size, so it has to match the sectors the writer lays
// out.
constexpr std::size_t SectorSize = 512;

// "Big" of 20 sectors and a bit, "Small" in the mini stream.
Bytes BaseFile()
{
    std::vector<std::unique_ptr<CompoundEntry>> children;
    // 20 x 512 + 100 = 10,340 bytes fill 21 sectors, the last with only 100 bytes of data. The
    // order lists below have 21 entries for that reason, and the tests repeat this size and seed
    // to know the expected bytes.
    children.push_back(stream(u"Big", pattern(20 * SectorSize + 100, 7)));
    children.push_back(stream(u"Small", pattern(300, 8)));
    return spreadsheet::CompoundFileWriter::write(*root(std::move(children)));
}

// Reads the first sector from offset 116 of the stream's 128-byte directory entry. The name must
// exist: findDirEntry gives -1 otherwise, which the cast turns into a huge index.
std::uint32_t StartOf(const Bytes &file, const std::u16string &name)
{
    return get32(file, dirEntryOffset(file, std::uint32_t(findDirEntry(file, name))) + 116);
}

// Moves the sectors of a stream's chain to the places given, in chain order,
// and links the FAT and the stream's entry to match: the chain then runs back
// and forth through the file.
void Scatter(Bytes &file, const std::u16string &name, const std::vector<std::uint32_t> &order)
{
    // Relies on the writer having put the chain in consecutive sectors from here on. The order
    // must name each of those sectors exactly once, or a sector is lost or a foreign one
    // overwritten.
    const std::uint32_t start = StartOf(file, name);
    // All sectors are copied out before any is put back, because the new places are the old ones
    // in another order and writing at once would destroy sectors still to be moved.
    std::vector<Bytes> sectors;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t at = sectorOffset(start + std::uint32_t(k));
        sectors.emplace_back(file.begin() + std::ptrdiff_t(at),
                             file.begin() + std::ptrdiff_t(at + SectorSize));
    }
    for (std::size_t k = 0; k < order.size(); ++k) {
        std::copy(sectors[k].begin(), sectors[k].end(),
                  file.begin() + std::ptrdiff_t(sectorOffset(order[k])));
        // The FAT entry of a place names the place of the next piece, and the last one gets the
        // end-of-chain mark. With the order 5, 6, 7, 0 the entry of 7 becomes 0 and that of 0 ends
        // the chain.
        put32(file, fatEntryOffset(file, order[k]), k + 1 < order.size() ? order[k + 1] : 0xFFFFFFFEu);
    }
    put32(file, dirEntryOffset(file, std::uint32_t(findDirEntry(file, name))) + 116, order.front());
}

Bytes StreamFrom(TOle2Storage &storage, const std::u16string &name)
{
    TOle2Stream in(storage, name);
    return in.Bytes();
}

} // namespace

TEST(CompoundFileOnDisk, ScatteredChainsReadAsTheirBytes)
{
    const Bytes expected = pattern(20 * SectorSize + 100, 7);
    // Position k in an order is the place of the stream's sector k. In "runs out of order" the
    // first three sectors go to places 5 to 7, the next five to 0 to 4, the next eight to 13 to 20
    // and the last five to 8 to 12, so the chain is four consecutive runs with jumps between them.
    const struct
    {
        const char *what;
        std::vector<std::uint32_t> order; // places relative to the chain's first sector
    } cases[] = {
        {"in order", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {"backwards", {20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {"runs out of order", {5, 6, 7, 0, 1, 2, 3, 4, 13, 14, 15, 16, 17, 18, 19, 20, 8, 9, 10, 11, 12}},
        {"the last sector first", {20, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
    };
    ScratchDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = BaseFile();
        // Must be read before Scatter, which changes the start in the directory entry.
        const std::uint32_t start = StartOf(file, u"Big");
        std::vector<std::uint32_t> order;
        for (std::uint32_t k : c.order)
            order.push_back(start + k);
        Scatter(file, u"Big", order);
        const auto path = dir / "scattered.xls";
        writeFile(path, file);
        TOle2Storage fromDisk(path, false, TOle2Storage::Mode::Read);
        EXPECT_TRUE(StreamFrom(fromDisk, u"Big") == expected);
        // The mini stream was not moved, so this shows that scattering "Big" left its neighbours
        // alone.
        EXPECT_TRUE(StreamFrom(fromDisk, u"Small") == pattern(300, 8));
        // The same bytes read from memory are the cross-check: if this fails too, the fault lies
        // in the scattered file and not in reading by pieces.
        TOle2Storage fromMemory(file);
        EXPECT_TRUE(StreamFrom(fromMemory, u"Big") == expected);
    }
}

TEST(CompoundFileOnDisk, DamageIsFoundUnderTheFilesName)
{
    // Each damage gets a fresh base file. The last sector of "Big" closes the file with 100 bytes
    // of data and 412 of padding, so cutting 450 bytes takes the padding and 38 bytes of data.
    // Cutting to 600 leaves the 512-byte header and 88 bytes of the first sector. Offset 48 of the
    // header holds the first directory sector.
    const struct
    {
        const char *what;
        std::function<void(Bytes &)> damage;
    } cases[] = {
        {"cut inside a stream", [](Bytes &f) { f.resize(f.size() - 3000); }},
        {"cut in the last sector's data", [](Bytes &f) { f.resize(f.size() - 450); }},
        {"cut after the header", [](Bytes &f) { f.resize(600); }},
        {"a chain past the end",
         [](Bytes &f) { put32(f, fatEntryOffset(f, StartOf(f, u"Big")), 0x00100000); }},
        {"a chain that loops",
         [](Bytes &f) { put32(f, fatEntryOffset(f, StartOf(f, u"Big") + 3), StartOf(f, u"Big")); }},
        {"a stream larger than the file",
         [](Bytes &f) {
             // Offset 120 of an entry is the low half of the stream's size, here set to almost 2
             // GiB.
             put32(f, dirEntryOffset(f, std::uint32_t(findDirEntry(f, u"Big"))) + 120, 0x7FFFFFFF);
         }},
        {"the directory past the end", [](Bytes &f) { put32(f, 48, 4000); }},
        {"not a compound file", [](Bytes &f) { f.assign(5000, 'x'); }},
        {"nothing at all", [](Bytes &f) { f.clear(); }},
    };
    ScratchDir dir;
    const auto path = dir / "damaged.xls";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = BaseFile();
        c.damage(file);
        writeFile(path, file);
        try {
            // Opening alone must throw. No stream is read here, so damage noticed only on a later
            // read would fail the test.
            TOle2Storage storage(path, false, TOle2Storage::Mode::Read);
            ADD_FAILURE() << "opened";
        } catch (const spreadsheet::EExcelException &e) {
            EXPECT_EQ(std::string(e.what()), "The file \"" + path.string() + "\" is invalid");
        }
    }
}

namespace {

// A file whose "Big" is longer than the buffer a stream left in the file
// reads through, scattered in runs that go backwards through the file.
Bytes LongScatteredFile(Bytes &expected)
{
    // 700 x 512 - 77 = 358,323 bytes, so the last sector is only partly used and the reader has to
    // stop at the size, not at the sector's end.
    constexpr std::uint32_t Sectors = 700, Run = 90;
    expected = pattern(Sectors * SectorSize - 77, 11);
    std::vector<std::unique_ptr<CompoundEntry>> children;
    children.push_back(stream(u"Big", expected));
    children.push_back(stream(u"Small", pattern(300, 8)));
    Bytes file = spreadsheet::CompoundFileWriter::write(*root(std::move(children)));
    const std::uint32_t start = StartOf(file, u"Big");
    std::vector<std::uint32_t> order;
    // Lays the runs from the back to the front. The first 90 sectors go to places 610 to 699, the
    // next 90 to 520 to 609, and so on. The last run starts at 630 and has only 70 sectors, which
    // take places 0 to 69.
    for (std::uint32_t from = 0; from < Sectors; from += Run)
        for (std::uint32_t k = 0; k < Run && from + k < Sectors; ++k)
            order.push_back(start + (Sectors - std::min(Sectors, from + Run)) + k);
    Scatter(file, u"Big", order);
    return file;
}

} // namespace

TEST(CompoundFileOnDisk, AStreamLeftInTheFileReadsAsItsBytesInAnyOrder)
{
    Bytes expected;
    const Bytes file = LongScatteredFile(expected);
    ScratchDir dir;
    const auto path = dir / "scattered.xls";
    writeFile(path, file);

    // Naming "Big" here keeps its bytes in the file until someone reads them. The directory still
    // lists it with its full size, and first, since shorter names sort first.
    TOle2Storage storage(path, u"Big");
    const auto list = storage.GetDirectoryList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Size, expected.size());
    EXPECT_TRUE(StreamFrom(storage, u"Small") == pattern(300, 8));
    std::unique_ptr<spreadsheet::Stream> left = storage.TakeLeftStream();
    ASSERT_TRUE(left);
    // The stream is handed over once; a second request gets null.
    EXPECT_FALSE(storage.TakeLeftStream());
    ASSERT_EQ(left->Size(), expected.size());

    // Read whole in uneven pieces, some larger than the buffer.
    Bytes read;
    // The pieces run 1, 4, 13, 40 and so on up to 88,573, together 132,854 bytes. The twelfth asks
    // for 265,720 and gets the remaining 225,469, so a short read at the end is covered too.
    for (std::size_t piece = 1; read.size() < expected.size(); piece = piece * 3 + 1) {
        Bytes part(piece % 400000);
        part.resize(left->Read(part.data(), part.size()));
        read.insert(read.end(), part.begin(), part.end());
        // A read that yields nothing although bytes were asked for ends the loop, which would
        // otherwise never reach the expected size.
        if (part.empty() && piece % 400000 != 0)
            break;
    }
    EXPECT_TRUE(read == expected);
    EXPECT_EQ(left->Read(read.data(), 1), 0u);

    // Looks at places forwards, backwards and across the runs' edges.
    for (const std::uint64_t at : {std::uint64_t(0), std::uint64_t(300000), std::uint64_t(90 * SectorSize - 3),
                                   std::uint64_t(5), std::uint64_t(expected.size() - 9000),
                                   std::uint64_t(262140), std::uint64_t(expected.size() - 1)}) {
        SCOPED_TRACE(at);
        left->Seek(at);
        // Clipped at the end of the stream: at the last byte only one byte is asked for. The place
        // 90 x 512 - 3 begins three bytes before the first jump between runs, so its bytes must be
        // joined from two distant parts of the file.
        const std::size_t count = std::size_t(std::min<std::uint64_t>(9000, expected.size() - at));
        const std::uint8_t *bytes = left->Peek(count);
        ASSERT_TRUE(bytes);
        EXPECT_TRUE(std::equal(bytes, bytes + count, expected.begin() + std::ptrdiff_t(at)));
        std::size_t available = 0;
        bytes = left->PeekAhead(100, available);
        ASSERT_TRUE(bytes);
        // PeekAhead may offer more than the 100 bytes wanted, but fewer only where the stream
        // ends.
        EXPECT_GE(available, std::min<std::uint64_t>(100, expected.size() - at));
        EXPECT_LE(available, expected.size() - at);
        EXPECT_TRUE(std::equal(bytes, bytes + available, expected.begin() + std::ptrdiff_t(at)));
        // Neither way of peeking moves the position.
        EXPECT_EQ(left->Position(), at);
    }
    left->Seek(expected.size());
    // Starts at 1 so that the zero checked below must have been written by the call.
    std::size_t available = 1;
    EXPECT_FALSE(left->PeekAhead(100, available));
    EXPECT_EQ(available, 0u);
}

TEST(CompoundFileOnDisk, OnlyTheRootsStreamOfThatVerySpellingIsLeftInTheFile)
{
    Bytes expected;
    const Bytes file = LongScatteredFile(expected);
    ScratchDir dir;
    const auto path = dir / "file.xls";
    writeFile(path, file);
    const struct
    {
        // The name given to the constructor as the stream to leave; the next field is the one read
        // afterwards to show that the storage still works normally.
        std::u16string name;
        std::u16string open;
        Bytes bytes;
    } cases[] = {
        {u"BIG", u"Big", expected},          // another spelling: read as always
        {u"Small", u"Small", pattern(300, 8)}, // in the mini stream
        {u"None", u"Big", expected},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        TOle2Storage storage(path, c.name);
        EXPECT_FALSE(storage.TakeLeftStream());
        EXPECT_TRUE(StreamFrom(storage, c.open) == c.bytes);
    }
    // A stream opened before it is taken is read whole, and then not left.
    TOle2Storage storage(path, u"Big");
    EXPECT_TRUE(StreamFrom(storage, u"Big") == expected);
    EXPECT_FALSE(storage.TakeLeftStream());
}

TEST(CompoundFileOnDisk, AStreamLeftInAFileCutShortAfterwardsIsRefused)
{
    Bytes expected;
    const Bytes file = LongScatteredFile(expected);
    ScratchDir dir;
    const auto path = dir / "cut.xls";
    writeFile(path, file);
    TOle2Storage storage(path, u"Big");
    std::unique_ptr<spreadsheet::Stream> left = storage.TakeLeftStream();
    ASSERT_TRUE(left);
    // Half the file is gone after the storage was opened without complaint. The stream's first run
    // lies near the end of the file, so the error has to come from the read itself.
    std::filesystem::resize_file(path, file.size() / 2);
    Bytes all(expected.size());
    try {
        left->Read(all.data(), all.size());
        ADD_FAILURE() << "read";
    } catch (const spreadsheet::EExcelException &e) {
        EXPECT_EQ(std::string(e.what()), "The file \"" + path.string() + "\" is invalid");
    }
}

namespace {

// Fills a storage as a save does: a small stream, a storage with a stream,
// then the last large stream, announced before its bytes come in pieces.
void FillForSave(TOle2Storage &out, const Bytes &big, std::uint64_t announced)
{
    // The unnamed stream ends with this statement, so it is closed before the next entry is
    // opened.
    TOle2Stream(out, u"Small").Write(pattern(300, 8).data(), 300);
    out.OpenSubStorage(u"Inner");
    TOle2Stream(out, u"Leaf").Write(pattern(5000, 9).data(), 5000);
    // Back to the root, so that "Big" becomes the root's last entry rather than one inside
    // "Inner".
    out.CloseSubStorage();
    TOle2Stream last(out, u"Big");
    last.Reserve(announced);
    // The pieces do not line up with sectors: 4,096 bytes come as five pieces of 777 and one of
    // 211.
    for (std::size_t at = 0; at < big.size(); at += 777)
        last.Write(big.data() + at, std::min<std::size_t>(777, big.size() - at));
}

std::vector<std::string> Names(const std::filesystem::path &folder)
{
    std::vector<std::string> names;
    for (const auto &item : std::filesystem::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(CompoundFileOnDisk, ALastStreamWrittenThroughMakesTheSameFile)
{
    ScratchDir dir;
    // 4,096 is the smallest size that goes into regular sectors instead of the mini stream.
    for (const std::size_t size : {std::size_t(4096), std::size_t(20000), std::size_t(300000)}) {
        SCOPED_TRACE(size);
        const Bytes big = pattern(size, 12);
        const auto held = dir / "held.xls";
        const auto through = dir / "through.xls";
        {
            TOle2Storage out(held, true, TOle2Storage::Mode::Write);
            FillForSave(out, big, size);
            EXPECT_FALSE(out.WritingThrough());
            // Close completes the save; the file is compared only after both storages are closed
            // and gone.
            out.Close();
        }
        {
            TOle2Storage out(through, true, TOle2Storage::Mode::Write);
            out.WriteLastStreamThrough();
            FillForSave(out, big, size);
            EXPECT_TRUE(out.WritingThrough());
            out.Close();
        }
        EXPECT_TRUE(readFile(through) == readFile(held));
        TOle2Storage in(through, false, TOle2Storage::Mode::Read);
        EXPECT_TRUE(StreamFrom(in, u"Big") == big);
    }
    // Only the two targets may remain, so a helper file left in the folder would show up here.
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"held.xls", "through.xls"}));
}

TEST(CompoundFileOnDisk, AStreamWrittenThroughThatBreaksItsSizeLeavesTheTargetAsItWas)
{
    const Bytes big = pattern(20000, 12);
    // "Big" always gets 20,000 bytes and only the announced size varies: 20,001 for too few bytes,
    // 19,999 for too many.
    const struct
    {
        const char *what;
        std::function<void(TOle2Storage &)> save;
    } cases[] = {
        {"fewer bytes", [&](TOle2Storage &out) { FillForSave(out, big, big.size() + 1); }},
        {"more bytes", [&](TOle2Storage &out) { FillForSave(out, big, big.size() - 1); }},
        {"an entry after it",
         [&](TOle2Storage &out) {
             FillForSave(out, big, big.size() + 4);
             TOle2Stream again(out, u"Other");
         }},
        {"a storage after it",
         [&](TOle2Storage &out) {
             // The size is exact here, so the late storage alone must cause the refusal.
             FillForSave(out, big, big.size());
             out.OpenSubStorage(u"Late");
         }},
    };
    ScratchDir dir;
    const auto target = dir / "target.xls";
    const Bytes before = pattern(1000, 3);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(target, before);
        try {
            // The storage lives inside the try block, so it is already destroyed when the target
            // and the folder are checked. The refusal may come at any step up to Close.
            TOle2Storage out(target, true, TOle2Storage::Mode::Write);
            out.WriteLastStreamThrough();
            c.save(out);
            out.Close();
            ADD_FAILURE() << "saved";
        } catch (const TOle2Storage::SizeUnforeseen &) {
        }
        EXPECT_TRUE(readFile(target) == before);
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"target.xls"});
    }
    // A seek back within what was written is refused as well.
    writeFile(target, before);
    try {
        TOle2Storage out(target, true, TOle2Storage::Mode::Write);
        out.WriteLastStreamThrough();
        TOle2Stream last(out, u"Big");
        last.Reserve(big.size());
        last.Write(big.data(), 5000);
        // The seek itself must throw, with 5,000 of the 20,000 announced bytes written and without
        // waiting for Close.
        last.Seek(std::uint64_t(100));
        ADD_FAILURE() << "seeked";
    } catch (const TOle2Storage::SizeUnforeseen &) {
    }
    EXPECT_TRUE(readFile(target) == before);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"target.xls"});
}
