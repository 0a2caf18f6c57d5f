// The engine's compound-file classes: storages and streams on files and in
// memory, commit bookkeeping, the kept entries of a workbook file and the
// save that writes them around "Workbook".
#include "Cfb_fixture.h"

#include "spreadsheet/cfb/CompoundFileWriter.h"
#include "spreadsheet/cfb/CompoundName.h"
#include "spreadsheet/cfb/TOle2Storage.h"
#include "spreadsheet/cfb/TOle2Stream.h"
#include "spreadsheet/cfb/TXlsStorage.h"
#include "spreadsheet/cfb/WorkbookStorage.h"
#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/core/MemoryStream.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cfbtest;
using spreadsheet::EExcelException;
using spreadsheet::TOle2Storage;
using spreadsheet::TOle2Stream;
using spreadsheet::TXlsStorage;
using spreadsheet::TXlsStorageList;
namespace WorkbookStorage = spreadsheet::WorkbookStorage;

namespace {

// Reduces the outcome of an action to a string, so one EXPECT_EQ checks both that it throws and
// the exact text. An action that completes yields "(no error)", which tests also compare against
// when they expect success. Exceptions of other types are not caught here and fail the test.
std::string messageOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EExcelException &e) {
        return e.what();
    }
    return "(no error)";
}

// A workbook-like file: side streams, a macro storage and "Workbook".
Bytes sampleWorkbookFile()
{
    // The lists are filled with push_back because they hold unique_ptr, which an initializer list
    // would have to copy. The sizes fall on both sides of the format's 4096-byte cut-off: 700, 172
    // and 73 bytes are small streams, 5000 and 9000 are large ones.
    std::vector<std::unique_ptr<CompoundEntry>> vba;
    vba.push_back(stream(u"dir", pattern(700, 3)));
    vba.push_back(stream(u"Module1", pattern(5000, 4)));
    std::vector<std::unique_ptr<CompoundEntry>> children;
    children.push_back(stream(u"\x05SummaryInformation", pattern(172, 1)));
    children.push_back(storage(u"_VBA_PROJECT_CUR", std::move(vba)));
    // The literal is split after the control character because a hex escape takes every hex digit
    // that follows: unsplit, the C of CompObj would become part of the number. SummaryInformation
    // needs no split, since S is not a hex digit.
    children.push_back(stream(u"\x01"
                              u"CompObj",
                              pattern(73, 2)));
    children.push_back(stream(u"Workbook", pattern(9000, 5)));
    return spreadsheet::CompoundFileWriter::write(*root(std::move(children)));
}

std::vector<std::string> listing(TOle2Storage &storage)
{
    // Each entry of the current storage becomes "name type size", where type 1 is a storage and 2
    // a stream, so a storage entry reads like "Sub 1 0". Subordinate levels are not walked; a test
    // has to open them first.
    std::vector<std::string> out;
    for (const auto &info : storage.GetDirectoryList())
        out.push_back(spreadsheet::CompoundName::toUtf8(info.Name) + " " + std::to_string(info.DirType) +
                      " " + std::to_string(info.Size));
    return out;
}

} // namespace

TEST(TOle2Storage, WritesAndReadsStoragesAndStreamsInMemory)
{
    Bytes file;
    {
        TOle2Storage out(&file);
        // The stream is a temporary that ends with the statement, and so is the pattern buffer
        // further down: its data() pointer stays valid just long enough for the Write call.
        TOle2Stream(out, u"Top").Write("abc", 3);
        // In write mode this makes the storage and steps into it, so the streams made next become
        // its children. The two CloseSubStorage calls below step back out of Deeper and then Sub
        // before the file is closed.
        out.OpenSubStorage(u"Sub");
        TOle2Stream(out, u"Inner").Write(pattern(5000, 1).data(), 5000);
        out.OpenSubStorage(u"Deeper");
        TOle2Stream(out, u"Leaf").Write("x", 1);
        out.CloseSubStorage();
        out.CloseSubStorage();
        out.Close();
    }
    TOle2Storage in(file);
    EXPECT_EQ(listing(in), (std::vector<std::string>{"Sub 1 0", "Top 2 3"}));
    in.OpenSubStorage(u"Sub");
    // Shorter names come first: Inner has five letters and Deeper six, so Inner leads although D
    // sorts before I. Sub and Top above are equally long and fall back to the alphabet.
    EXPECT_EQ(listing(in), (std::vector<std::string>{"Inner 2 5000", "Deeper 1 0"}));
    TOle2Stream inner(in, u"Inner");
    EXPECT_TRUE(inner.Bytes() == pattern(5000, 1));
    in.OpenSubStorage(u"Deeper");
    EXPECT_EQ(listing(in), (std::vector<std::string>{"Leaf 2 1"}));
    in.CloseSubStorage();
    in.CloseSubStorage();
    // After as many closes as opens the current storage is the root again, with its two entries
    // Sub and Top.
    EXPECT_EQ(listing(in).size(), 2u);
}

TEST(TOle2Storage, StreamReadWriteAndSeek)
{
    Bytes file;
    TOle2Storage out(&file);
    TOle2Stream s(out, u"S");
    // The position is traced through the calls: 11 after this write, 0 after the seek, 1 after
    // "J", 11 - 5 = 6 for the "W", then 7, and 7 + 2 = 9. Two bytes, "ld", remain for the read
    // that asks for eight.
    EXPECT_EQ(s.Write("hello world", 11), 11u);
    EXPECT_EQ(s.Seek(0, TOle2Stream::soBeginning), 0);
    EXPECT_EQ(s.Write("J", 1), 1u);
    EXPECT_EQ(s.Seek(-5, TOle2Stream::soEnd), 6);
    EXPECT_EQ(s.Write("W", 1), 1u);
    EXPECT_EQ(s.Seek(2, TOle2Stream::soCurrent), 9);
    char buffer[8] = {};
    EXPECT_EQ(s.Read(buffer, 8), 2u) << "a read stops at the end";
    EXPECT_EQ(std::string(buffer, 2), "ld");
    EXPECT_EQ(s.Read(buffer, 0), 0u);
    EXPECT_EQ(s.Read(buffer, 8), 0u);
    // Writing past the end fills the gap with zeros.
    EXPECT_EQ(s.Seek(3, TOle2Stream::soEnd), 14);
    // The stream was 11 bytes long and the position is 14, so bytes 11 to 13 become the gap and
    // the size grows to 15.
    s.Write("!", 1);
    EXPECT_EQ(s.Size(), 15u);
    // A seek that would land before the start is refused, and so is an origin that is none of the
    // three constants.
    EXPECT_THROW(s.Seek(-1, TOle2Stream::soBeginning), EExcelException);
    EXPECT_THROW(s.Seek(0, 7), EExcelException);
    out.Close();

    TOle2Storage in(file);
    TOle2Stream back(in, u"S");
    // The expected string is built with an explicit length of 15, because the constructor without
    // one would stop at the first zero byte of the gap.
    EXPECT_EQ(std::string(back.Bytes().begin(), back.Bytes().end()), std::string("Jello World\0\0\0!", 15));
    EXPECT_EQ(messageOf([&] { back.Write("x", 1); }), "Error writing output file");
}

TEST(TOle2Storage, NamesAreCheckedWhenEntriesAreMade)
{
    Bytes file;
    TOle2Storage out(&file);
    // Opening the stream is enough to claim the name, even though nothing is written to it. The
    // clashes below are therefore reported while entries are being made and not on Close.
    TOle2Stream first(out, u"Workbook");
    // Names compare without case in a compound file.
    EXPECT_THROW(TOle2Stream(out, u"WORKBOOK"), EExcelException);
    // Streams and storages share one set of names within their parent, so a storage cannot take a
    // stream's name either.
    EXPECT_THROW(out.OpenSubStorage(u"workbook"), EExcelException);
    EXPECT_THROW(TOle2Stream(out, u"a name of thirty-two characters!"), EExcelException);
    EXPECT_THROW(TOle2Stream(out, u"a/b"), EExcelException);
}

TEST(TOle2Storage, AddWrittenCommitsOncePastEachMebibyte)
{
    // The rule behind the table: a call adds its count, and if the total is then above 1 MiB, one
    // commit is counted and 1 MiB is taken off. The rest is carried, however large it is.
    constexpr std::uint64_t MiB = 0x100000;
    struct Case
    {
        const char *what;
        std::vector<std::uint64_t> writes;
        std::uint64_t commits;
        // What is left on the counter after the last write. It can itself exceed 1 MiB, since one
        // call commits at most once.
        std::uint64_t carried;
    };
    // The half MiB case runs 0.5, 1, then 1.5, which commits and leaves 0.5, then 1 again: one
    // commit with 1 MiB carried. In the last case 3 MiB leaves 2, and the extra byte makes 2 MiB +
    // 1, which commits again and leaves 1 MiB + 1.
    const std::vector<Case> cases = {
        {"3 MiB at once commits once and carries 2 MiB", {3 * MiB}, 1, 2 * MiB},
        {"exactly 1 MiB commits nothing", {MiB}, 0, MiB},
        {"one byte more commits", {MiB, 1}, 1, 1},
        {"1 MiB + 1 at once", {MiB + 1}, 1, 1},
        {"half MiB steps", {MiB / 2, MiB / 2, MiB / 2, MiB / 2}, 1, MiB},
        {"the carried 2 MiB commit at the next write", {3 * MiB, 1}, 2, MiB + 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file;
        // A new storage for each case starts both counters at zero.
        TOle2Storage out(&file);
        for (const std::uint64_t n : c.writes)
            out.AddWritten(n);
        EXPECT_EQ(out.CommitCount(), c.commits);
        EXPECT_EQ(out.WrittenSinceCommit(), c.carried);
    }
    // Through a stream, and never in read mode.
    Bytes file;
    TOle2Storage out(&file);
    const Bytes big(3 * MiB, 7);
    // A single commit shows that the stream reports the whole write in one call. Reported in three
    // 1 MiB parts, the same bytes would have committed twice.
    TOle2Stream(out, u"Big").Write(big.data(), big.size());
    EXPECT_EQ(out.CommitCount(), 1u);
    out.Close();
    TOle2Storage in(file);
    in.AddWritten(3 * MiB);
    EXPECT_EQ(in.CommitCount(), 0u);
    // In read mode the counter still drops by 1 MiB, from 3 to 2, although no commit is counted.
    EXPECT_EQ(in.WrittenSinceCommit(), 2 * MiB);
}

TEST(TOle2Storage, OpeningFilesThatAreNotWorkbooks)
{
    ScratchDir dir;
    // A text file named .xls names its full path in the message.
    const auto text = dir / "Raport.xls";
    writeFile(text, Bytes{'n', 'o', 't', ' ', 'x', 'l', 's', '\n'});
    EXPECT_EQ(messageOf([&] { TOle2Storage s(text, false, TOle2Storage::Mode::Read); }),
              "The file \"" + text.string() + "\" is invalid");
    // A file that does not exist gives the same message as one with the wrong contents.
    const auto missing = dir / "missing.xls";
    EXPECT_EQ(messageOf([&] { TOle2Storage s(missing, false, TOle2Storage::Mode::Read); }),
              "The file \"" + missing.string() + "\" is invalid");

    // A compound file whose root holds neither "Workbook" nor "Book"; with
    // "Book", its bytes are the records (and it is not kept beside them).
    for (const char16_t *name : {u"Carte", u"Book"}) {
        std::vector<std::unique_ptr<CompoundEntry>> children;
        children.push_back(stream(name, pattern(5000, 1)));
        // Both rounds use the same path. The storage is local to the loop body, so it is gone
        // before the next round writes the file again.
        const auto file = dir / "old.xls";
        writeFile(file, spreadsheet::CompoundFileWriter::write(*root(std::move(children))));
        TOle2Storage storage(file, false, TOle2Storage::Mode::Read);
        TXlsStorageList kept;
        Bytes records;
        const std::string message = messageOf([&] { records = WorkbookStorage::Open(storage, kept); });
        // The name is turned into a string first, because comparing two char16_t pointers would
        // compare addresses and not text.
        if (std::u16string(name) == u"Book") {
            EXPECT_EQ(message, "(no error)");
            EXPECT_TRUE(records == pattern(5000, 1));
            EXPECT_EQ(kept.Count(), 0u);
        } else {
            EXPECT_EQ(message, "Error reading Excel records. File invalid");
        }
    }
}

TEST(TXlsStorage, LoadKeepsEverythingButTheRootWorkbook)
{
    TOle2Storage in(sampleWorkbookFile());
    TXlsStorageList kept;
    const Bytes workbook = WorkbookStorage::Open(in, kept);
    EXPECT_TRUE(workbook == pattern(9000, 5));
    // Workbook is returned as the records and so is missing from the list. The other names are 8,
    // 16 and 19 characters long, counting the leading control character, which gives the order
    // checked below and not the order in which they were made.
    ASSERT_EQ(kept.Count(), 3u);
    // Enumeration order: length first, then the upper-cased name.
    EXPECT_EQ(kept[0].Name, u"\x01"
                            u"CompObj");
    EXPECT_EQ(kept[1].Name, u"_VBA_PROJECT_CUR");
    EXPECT_EQ(kept[2].Name, u"\x05SummaryInformation");
    EXPECT_TRUE(kept[0].Data == pattern(73, 2));
    ASSERT_EQ(kept[1].Children.Count(), 2u);
    // A storage entry carries no bytes of its own; its contents are in Children, where dir comes
    // before the longer Module1.
    EXPECT_TRUE(kept[1].Data.empty());
    EXPECT_TRUE(kept[1].Children[1].Data == pattern(5000, 4));
    EXPECT_TRUE(TXlsStorage::FindStream(kept, u"\x05SummaryInformation") == pattern(172, 1));
    EXPECT_EQ(messageOf([&] { TXlsStorage::FindStream(kept, u"Workbook"); }),
              "Can't open Stream \"Workbook\"");

    // With the flag set, and below the root, "Workbook" is an ordinary entry.
    TOle2Storage again(sampleWorkbookFile());
    TXlsStorageList all;
    TXlsStorage::LoadFromStorage(all, again, true);
    EXPECT_TRUE(TXlsStorage::FindStream(all, u"Workbook") == pattern(9000, 5));
}

TEST(TXlsStorage, SaveWritesKeptEntriesInOrderThenWorkbookAndDropsEmptyOnes)
{
    TOle2Storage in(sampleWorkbookFile());
    TXlsStorageList kept;
    WorkbookStorage::Open(in, kept);
    // An empty side stream and an empty storage are dropped; a kept entry named
    // like "Workbook" is not written twice.
    auto empty = std::make_unique<TXlsStorage>();
    empty->Name = u"EmptyStream";
    kept.Add(std::move(empty));
    auto stale = std::make_unique<TXlsStorage>();
    stale->Name = u"WORKBOOK";
    stale->Data = pattern(10, 9);
    kept.Add(std::move(stale));

    Bytes file;
    TOle2Storage out(&file);
    const Bytes records = pattern(3 * 0x100000, 8);
    WorkbookStorage::Save(out, kept, [&](TOle2Stream &s) { s.Write(records.data(), records.size()); });
    // The kept streams add up to 73 + 700 + 5000 + 172 = 5945 bytes, far below 1 MiB, so the
    // commit comes from the records.
    EXPECT_EQ(out.CommitCount(), 1u) << "3 MiB in one write commit once";
    out.Close();

    TOle2Storage back(file);
    TXlsStorageList all;
    TXlsStorage::LoadFromStorage(all, back, true);
    // Three kept entries plus Workbook, which is listed because the flag is true. The two entries
    // added by hand are absent.
    ASSERT_EQ(all.Count(), 4u);
    EXPECT_TRUE(TXlsStorage::FindStream(all, u"Workbook") == records);
    EXPECT_TRUE(TXlsStorage::FindStream(all, u"\x01"
                                             u"CompObj") == pattern(73, 2));
    EXPECT_TRUE(TXlsStorage::FindStream(all, u"\x05SummaryInformation") == pattern(172, 1));
    EXPECT_THROW(TXlsStorage::FindStream(all, u"EmptyStream"), EExcelException);
    // Made last, "Workbook" is the last directory entry and its sectors end the file.
    const int workbook = findDirEntry(file, u"Workbook");
    // The root has index 0 and the five kept entries, nested ones included, take 1 to 5.
    EXPECT_EQ(workbook, 6) << "root, 3 side entries, 2 in the macro storage, then Workbook";
    // Byte 116 of a directory entry holds the stream's first sector number.
    const std::uint32_t start = get32(file, dirEntryOffset(file, workbook) + 116);
    // The records are a whole number of 512-byte sectors (3 MiB is 6144 of them), so no padding
    // follows and the sum meets the file size exactly. Other lengths would need rounding up.
    EXPECT_EQ(sectorOffset(start) + records.size(), file.size());
}

TEST(TOle2Storage, SavingToFiles)
{
    ScratchDir dir;
    const auto target = dir / "Rap0.xls";
    // The seed marks which save produced the contents, so a later read can tell whether the old or
    // the new file is on disk.
    auto save = [&](bool allowOverwrite, std::uint32_t seed) {
        TOle2Storage out(target, allowOverwrite, TOle2Storage::Mode::Write);
        TOle2Stream(out, u"Workbook").Write(pattern(5000, seed).data(), 5000);
        out.Close();
    };
    auto workbookOnDisk = [&] {
        TOle2Storage in(target, false, TOle2Storage::Mode::Read);
        return TOle2Stream(in, u"Workbook").Bytes();
    };
    // Compares the whole directory with a single name, so a temporary file left behind would make
    // it false.
    auto onlyTarget = [&] {
        std::vector<std::string> names;
        for (const auto &item : std::filesystem::directory_iterator(dir.path()))
            names.push_back(item.path().filename().string());
        return names == std::vector<std::string>{"Rap0.xls"};
    };

    save(false, 1); // a new file may be made without overwriting
    EXPECT_TRUE(workbookOnDisk() == pattern(5000, 1));

    // Overwriting refused: the error comes before anything is written.
    EXPECT_EQ(messageOf([&] { save(false, 2); }),
              "Can't write to file \"" + target.string() + "\". Check it is not in use by another user");
    EXPECT_TRUE(workbookOnDisk() == pattern(5000, 1));

    save(true, 3);
    EXPECT_TRUE(workbookOnDisk() == pattern(5000, 3));

    // A save that fails half way leaves the old file whole and no temporary file.
    EXPECT_THROW(
        {
            TOle2Storage out(target, true, TOle2Storage::Mode::Write);
            TOle2Stream(out, u"Workbook").Write("partial", 7);
            throw EExcelException("Error writing output file");
        },
        EExcelException);
    // The exception leaves the block before Close is reached, so the storage is destroyed with its
    // data unsaved and the target keeps the contents of seed 3.
    EXPECT_TRUE(workbookOnDisk() == pattern(5000, 3));
    EXPECT_TRUE(onlyTarget());

    // A target that cannot be replaced (a folder in the way) fails on Close.
    const auto blocked = dir / "blocked.xls";
    // The inner folder makes blocked.xls a non-empty directory, which a plain remove cannot clear
    // away, and its survival is checked after the failure.
    std::filesystem::create_directories(blocked / "inside");
    TOle2Storage out(blocked, true, TOle2Storage::Mode::Write);
    TOle2Stream(out, u"Workbook").Write("x", 1);
    EXPECT_EQ(messageOf([&] { out.Close(); }),
              "Can't write to file \"" + blocked.string() + "\". Check it is not in use by another user");
    EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));
    // The folder has to go first, as it would count as a second name. The storage is still alive
    // at this point, so the check also shows that the failed Close itself left no temporary file.
    std::filesystem::remove_all(blocked);
    EXPECT_TRUE(onlyTarget());
}

namespace {

// A stream that takes only its first bytes, like a full disk.
class ShortStream : public spreadsheet::MemoryStream
{
public:
    std::size_t Write(const void *source, std::size_t count) override
    {
        // Half the count, rounded down, is passed on and no exception is thrown, so a caller
        // notices the loss just by comparing the returned count with the one it asked for.
        return MemoryStream::Write(source, count / 2);
    }
};

} // namespace

TEST(TOle2Storage, OnACallersStream)
{
    // Write mode puts the file at the stream's position on Close().
    spreadsheet::MemoryStream target;
    // These three bytes move the position to 3, where the compound file has to start.
    target.Write("abc", 3);
    {
        TOle2Storage out(target, TOle2Storage::Mode::Write);
        TOle2Stream(out, u"Workbook").Write(pattern(5000, 1).data(), 5000);
        EXPECT_EQ(target.Size(), 3u) << "nothing is written before Close";
        out.Close();
    }
    ASSERT_GT(target.Size(), 3u);
    // Cutting off the three bytes must leave a complete file, so the sector offsets inside it
    // count from its own start and not from the start of the stream.
    const Bytes file(target.Bytes().begin() + 3, target.Bytes().end());

    // Read mode rewinds the stream and reads it whole.
    spreadsheet::MemoryStream source(file);
    // Position 100 lies inside the 512-byte header, so reading from there would miss the
    // signature.
    source.Seek(std::uint64_t(100));
    TOle2Storage in(source, TOle2Storage::Mode::Read);
    EXPECT_TRUE(TOle2Stream(in, u"Workbook").Bytes() == pattern(5000, 1));

    ShortStream shortStream;
    TOle2Storage out(shortStream, TOle2Storage::Mode::Write);
    // This write succeeds because it goes to the storage's own data; the short target is first
    // touched on Close.
    TOle2Stream(out, u"Workbook").Write("x", 1);
    EXPECT_EQ(messageOf([&] { out.Close(); }), "Error writing output file");
}
