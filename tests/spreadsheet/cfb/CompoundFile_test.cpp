// The compound file reader and writer: round trips across the mini-stream
// cut-off and the DIFAT limit, the directory tree the writer builds, version 4
// files, and damaged files that must give the engine's error.
#include "Cfb_fixture.h"

#include "spreadsheet/cfb/CompoundFileError.h"
#include "spreadsheet/cfb/CompoundFileReader.h"
#include "spreadsheet/cfb/CompoundFileWriter.h"
#include "spreadsheet/cfb/CompoundName.h"
#include "spreadsheet/cfb/TOle2Storage.h"
#include "spreadsheet/core/EExcelException.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cfbtest;
using spreadsheet::CompoundFileError;
using spreadsheet::CompoundFileReader;
using spreadsheet::CompoundFileWriter;
namespace CompoundName = spreadsheet::CompoundName;

namespace {

// Collects up to four entries and skips the null ones. A braced vector initialiser would have to
// copy its elements, which unique_ptr does not allow, so the entries are moved in one by one.
std::vector<std::unique_ptr<CompoundEntry>> list(std::unique_ptr<CompoundEntry> a,
                                                 std::unique_ptr<CompoundEntry> b = nullptr,
                                                 std::unique_ptr<CompoundEntry> c = nullptr,
                                                 std::unique_ptr<CompoundEntry> d = nullptr)
{
    std::vector<std::unique_ptr<CompoundEntry>> out;
    for (auto *p : {&a, &b, &c, &d}) {
        if (*p)
            out.push_back(std::move(*p));
    }
    return out;
}

// The entries as "path kind size" lines in the format's order, each stream
// with its bytes, so two trees compare in one EXPECT.
void describe(const CompoundEntry &e, const std::string &prefix, std::vector<std::string> &out,
              std::vector<Bytes> *data = nullptr)
{
    // Sorts pointers and leaves the entry itself untouched. A tree built in any order then gives
    // the same lines as the one read back.
    std::vector<const CompoundEntry *> children;
    for (const auto &c : e.children)
        children.push_back(c.get());
    std::sort(children.begin(), children.end(), [](const CompoundEntry *a, const CompoundEntry *b) {
        return CompoundName::compare(a->name, b->name) < 0;
    });
    for (const CompoundEntry *c : children) {
        const std::string path = prefix + CompoundName::toUtf8(c->name);
        if (c->isStorage()) {
            out.push_back(path + " storage");
            describe(*c, path + "/", out, data);
        } else {
            out.push_back(path + " stream " + std::to_string(c->data.size()));
            // Pushed in step with the "stream" lines, so index i means the same stream in both
            // trees once the lines agree.
            if (data)
                data->push_back(c->data);
        }
    }
}

void expectSameTree(const CompoundEntry &expected, const CompoundEntry &actual)
{
    std::vector<std::string> a, b;
    std::vector<Bytes> da, db;
    describe(expected, "", a, &da);
    describe(actual, "", b, &db);
    EXPECT_EQ(a, b);
    // Guards the indexing below; on a mismatch it leaves this helper, not the calling test.
    ASSERT_EQ(da.size(), db.size());
    for (std::size_t i = 0; i < da.size(); ++i)
        EXPECT_TRUE(da[i] == db[i]) << "stream " << i << " differs";
}

// Keeps the order in which the entries are stored, unlike describe, so it can show the order the
// reader produces.
std::vector<std::u16string> childNames(const CompoundEntry &e)
{
    std::vector<std::u16string> names;
    for (const auto &c : e.children)
        names.push_back(c->name);
    return names;
}

} // namespace

TEST(CompoundFileRoundTrip, StreamsAroundTheCutOffAndNestedStorages)
{
    struct Case
    {
        const char *what;
        // A function rather than a finished tree, because the initialiser list copies its cases
        // and a tree of unique_ptr cannot be copied.
        std::function<std::unique_ptr<CompoundEntry>()> make;
    };
    const std::vector<Case> cases = {
        {"empty root", [] { return root({}); }},
        {"one byte", [] { return root(list(stream(u"A", pattern(1, 1)))); }},
        {"mini sector edges",
         [] {
             // Mini sectors hold 64 bytes: 63 and 64 bytes take one, 65 takes two, and 4,095 is
             // the largest size that still goes into the mini stream.
             return root(list(stream(u"m63", pattern(63, 2)), stream(u"m64", pattern(64, 3)),
                              stream(u"m65", pattern(65, 4)), stream(u"m4095", pattern(4095, 5))));
         }},
        {"cut-off and above",
         [] {
             // 4,096 bytes are the first size kept in regular sectors and fill eight of them
             // exactly; one byte more needs a ninth.
             return root(list(stream(u"b4096", pattern(4096, 6)), stream(u"b4097", pattern(4097, 7)),
                              stream(u"b100000", pattern(100000, 8)), stream(u"small", pattern(10, 9))));
         }},
        {"empty stream and empty storage",
         [] { return root(list(stream(u"Empty", {}), storage(u"Nothing"), stream(u"x", pattern(5, 10)))); }},
        {"nested storages",
         [] {
             return root(list(storage(u"_VBA_PROJECT_CUR",
                                      list(stream(u"PROJECT", pattern(700, 11)),
                                           storage(u"VBA", list(stream(u"dir", pattern(5000, 12)),
                                                                stream(u"Module1", pattern(64, 13)))))),
                              stream(u"\x05SummaryInformation", pattern(172, 14)),
                              stream(u"Workbook", pattern(9000, 15))));
         }},
        {"names outside ASCII",
         [] {
             // The first name is split in two literals because a hex escape takes every hex digit
             // after it, and the C of "CompObj" would be read as part of the character code.
             return root(list(stream(u"\x01"
                                     u"CompObj",
                                     pattern(73, 16)),
                              stream(u"Situație țară", pattern(3, 17)), stream(u"ăĂ", pattern(4, 18))));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto tree = c.make();
        const Bytes file = CompoundFileWriter::write(*tree);
        // The header and every sector take 512 bytes, so the writer's padding has to bring the
        // file to a multiple of that.
        EXPECT_EQ(file.size() % 512, 0u);
        const auto back = CompoundFileReader::read(file);
        expectSameTree(*tree, *back);
    }
}

TEST(CompoundFileRoundTrip, EnumerationFollowsTheFormatsNameOrder)
{
    const auto tree =
        root(list(stream(u"Workbook", pattern(5, 1)), stream(u"\x05SummaryInformation", pattern(5, 2)),
                  stream(u"abd", pattern(5, 3)), stream(u"ABC", pattern(5, 4))));
    // list takes four entries at most, so the others are added by hand. Their order here differs
    // from the expected one, so the result cannot come from the order of insertion.
    tree->children.push_back(stream(u"zz", pattern(5, 5)));
    tree->children.push_back(stream(u"\x01Ole", pattern(5, 6)));
    const auto back = CompoundFileReader::read(CompoundFileWriter::write(*tree));
    // Shorter names first, then by the upper-cased units.
    const std::vector<std::u16string> expected = {u"zz",      u"ABC",      u"abd",
                                                  u"\x01Ole", u"Workbook", u"\x05SummaryInformation"};
    EXPECT_EQ(childNames(*back), expected);
}

TEST(CompoundFileRoundTrip, DirectoryTreeIsAValidRedBlackSearchTree)
{
    // The counts include full trees of 1, 3, 7, 15 and 31 nodes and sizes next to them, where the
    // bottom level is nearly empty or nearly full.
    for (std::size_t n : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 12u, 15u, 16u, 31u, 33u, 100u}) {
        SCOPED_TRACE(n);
        auto tree = root({});
        // 7919 shares no factor with 1000, so the numbers do not repeat for these counts, and they
        // come unsorted: s0, s919, s838 and so on.
        for (std::size_t i = 0; i < n; ++i)
            tree->children.push_back(
                stream(u"s" + CompoundName::fromUtf8(std::to_string(i * 7919 % 1000)), {}));
        const Bytes file = CompoundFileWriter::write(*tree);
        // Reads a link of a directory entry: offset 68 is the left sibling, 72 the right one and
        // 76 the child of a storage.
        auto field = [&](std::uint32_t id, std::size_t off) {
            return get32(file, dirEntryOffset(file, id) + off);
        };
        // The colour byte is 0 for red and 1 for black.
        auto colour = [&](std::uint32_t id) { return file[dirEntryOffset(file, id) + 67]; };
        auto name = [&](std::uint32_t id) {
            std::u16string s;
            const std::size_t at = dirEntryOffset(file, id);
            // The length at offset 64 counts bytes and includes the closing zero unit. "s0" has
            // length 6, so the loop takes the units at 0 and 2 and stops before the terminator.
            for (std::size_t k = 0; k + 2 < std::size_t(file[at + 64]); k += 2)
                s += static_cast<char16_t>(file[at + k] | (file[at + k + 1] << 8));
            return s;
        };
        // Entry 0 is the root storage; its child field names the top of the tree that holds its
        // entries.
        const std::uint32_t top = field(0, 76);
        EXPECT_EQ(colour(top), 1) << "the tree's root is black";
        std::vector<std::u16string> inOrder;
        // Set by the first empty link reached; every later one is compared with it.
        int blackHeight = -1;
        // A std::function, since the lambda has to call itself by name. It visits left, node,
        // right, which yields the names in sorted order if the tree is a search tree.
        std::function<void(std::uint32_t, int, bool)> walk = [&](std::uint32_t id, int blacks,
                                                                 bool parentRed) {
            if (id == 0xFFFFFFFF) {
                if (blackHeight < 0)
                    blackHeight = blacks;
                EXPECT_EQ(blacks, blackHeight) << "every path has as many black nodes";
                return;
            }
            const bool red = colour(id) == 0;
            EXPECT_FALSE(red && parentRed) << "a red node has black children";
            walk(field(id, 68), blacks + (red ? 0 : 1), red);
            inOrder.push_back(name(id));
            walk(field(id, 72), blacks + (red ? 0 : 1), red);
        };
        walk(top, 0, false);
        // The count must match first: a node that no link reaches would not disturb the ascending
        // order checked below.
        ASSERT_EQ(inOrder.size(), n);
        for (std::size_t i = 1; i < n; ++i)
            EXPECT_LT(CompoundName::compare(inOrder[i - 1], inOrder[i]), 0);
    }
}

TEST(CompoundFileRoundTrip, LargeStreamsAndTheDifat)
{
    // 109 FAT sectors in the header map 109 x 128 x 512 = 7,143,424 bytes; 7 MiB
    // needs DIFAT sectors, 6.5 MiB does not, and 20 MiB needs more than one.
    struct Case
    {
        std::size_t size;
        bool difat;
    };
    // 7 MiB are 14,336 sectors and need at least 112 FAT sectors, three more than the header
    // lists, while 6.5 MiB need about 105. 20,000,000 bytes need over 300; a DIFAT sector lists
    // 127, so the nearly 200 beyond the header take two.
    for (const Case c : {Case{6815744, false}, Case{7340032, true}, Case{20000000, true}}) {
        SCOPED_TRACE(c.size);
        const auto tree =
            root(list(stream(u"Workbook", pattern(c.size, 21)), stream(u"small", pattern(100, 22))));
        const Bytes file = CompoundFileWriter::write(*tree);
        // Offset 72 of the header holds the number of DIFAT sectors.
        EXPECT_EQ(get32(file, 72) > 0, c.difat) << "DIFAT sectors";
        if (c.size == 20000000) {
            EXPECT_GT(get32(file, 72), 1u);
        }
        const auto back = CompoundFileReader::read(file);
        expectSameTree(*tree, *back);
    }
}

TEST(CompoundFileRoundTrip, WriterRefusesNamesTheFormatCannotHold)
{
    struct Case
    {
        const char *what;
        std::u16string first, second;
    };
    // In the first two cases the two names clash with each other; in the others the first name
    // alone is at fault and "x" is a valid companion. The name field has 32 units, one of them for
    // the closing zero, so 32 characters do not fit.
    const std::vector<Case> cases = {
        {"same name ignoring case", u"Workbook", u"WORKBOOK"},
        {"same Romanian name ignoring case", u"țară", u"ȚARĂ"},
        {"32 characters", u"abcdefghijabcdefghijabcdefghijab", u"x"},
        {"a slash", u"a/b", u"x"},
        {"empty", u"", u"x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto tree = root(list(stream(c.first, pattern(3, 1)), stream(c.second, pattern(3, 2))));
        EXPECT_THROW(CompoundFileWriter::write(*tree), CompoundFileError);
    }
    // 31 characters is the limit and fits.
    const auto fits = root(list(stream(u"abcdefghijabcdefghijabcdefghija", pattern(3, 1))));
    EXPECT_NO_THROW(CompoundFileReader::read(CompoundFileWriter::write(*fits)));
}

TEST(CompoundFileReader, ReadsVersion4Files)
{
    const Bytes big = pattern(10000, 31);
    const Bytes small = pattern(300, 32);
    // 10,000 bytes take three sectors of 4,096, the last partly filled, while the 300 bytes go
    // through the mini stream, whose sectors stay at 64 bytes.
    const auto back = CompoundFileReader::read(version4File(big, small));
    // Stops the test before the children are indexed.
    ASSERT_EQ(back->children.size(), 2u);
    EXPECT_EQ(back->children[0]->name, u"Big");
    EXPECT_TRUE(back->children[0]->data == big);
    EXPECT_EQ(back->children[1]->name, u"Small");
    EXPECT_TRUE(back->children[1]->data == small);
}

namespace {

// A file with two large and two small streams and a sub-storage, as the base
// that the damage cases below change.
Bytes damageBase()
{
    // "Big" takes 20 sectors and "Big2" 10; "Small" takes five mini sectors and "Inner" four. The
    // damage cases count on these lengths when they change the second, third or fourth link of a
    // chain.
    const auto tree = root(list(stream(u"Big", pattern(10000, 1)), stream(u"Big2", pattern(5000, 2)),
                                stream(u"Small", pattern(300, 3)),
                                storage(u"Sub", list(stream(u"Inner", pattern(200, 4))))));
    return CompoundFileWriter::write(*tree);
}

// Gives the place in the file of a field inside the named entry: 64 is the name length, 66 the
// type, 68 and 72 the siblings, 76 the child, 116 the first sector, 120 and 124 the two halves of
// the size.
std::size_t entryField(const Bytes &f, const std::u16string &name, std::size_t off)
{
    const int index = findDirEntry(f, name);
    EXPECT_GE(index, 0) << "no entry " << CompoundName::toUtf8(name);
    return dirEntryOffset(f, static_cast<std::uint32_t>(index)) + off;
}

std::uint32_t startOf(const Bytes &f, const std::u16string &name)
{
    return get32(f, entryField(f, name, 116));
}

} // namespace

TEST(CompoundFileReader, DamagedFilesGiveTheEnginesError)
{
    struct Case
    {
        const char *what;
        std::function<void(Bytes &)> damage;
    };
    // Each case breaks one rule of an otherwise valid file. "Big2" claims 9,000 bytes while its
    // ten sectors hold 5,120. In the crossing chains it starts at the third sector of "Big", so
    // each chain is well formed alone and only their sharing is wrong. A name length of 70 exceeds
    // the 64 bytes of the field. In the header, offset 44 is the number of FAT sectors, 48 the
    // first directory sector, 60 the first mini FAT sector and 76 the first FAT sector listed.
    const std::vector<Case> cases = {
        {"a chain that loops",
         [](Bytes &f) { put32(f, fatEntryOffset(f, startOf(f, u"Big") + 3), startOf(f, u"Big")); }},
        {"a chain that points to itself",
         [](Bytes &f) { put32(f, fatEntryOffset(f, startOf(f, u"Big")), startOf(f, u"Big")); }},
        {"a chain past the end",
         [](Bytes &f) { put32(f, fatEntryOffset(f, startOf(f, u"Big")), 0x00100000); }},
        {"a chain into a free sector",
         [](Bytes &f) { put32(f, fatEntryOffset(f, startOf(f, u"Big") + 1), 0xFFFFFFFF); }},
        {"a chain through a FAT sector", [](Bytes &f) { put32(f, entryField(f, u"Big2", 116), 0); }},
        {"two chains that cross",
         [](Bytes &f) { put32(f, entryField(f, u"Big2", 116), startOf(f, u"Big") + 2); }},
        {"a stream longer than its chain", [](Bytes &f) { put32(f, entryField(f, u"Big2", 120), 9000); }},
        {"a stream larger than the file",
         [](Bytes &f) { put32(f, entryField(f, u"Big2", 120), 0x7FFFFFFF); }},
        {"a mini chain that loops",
         [](Bytes &f) { put32(f, miniFatEntryOffset(f, startOf(f, u"Small") + 2), startOf(f, u"Small")); }},
        {"a mini chain past the mini stream",
         [](Bytes &f) { put32(f, miniFatEntryOffset(f, startOf(f, u"Small")), 5000); }},
        {"two mini chains that cross",
         [](Bytes &f) { put32(f, entryField(f, u"Inner", 116), startOf(f, u"Small") + 1); }},
        {"a directory link to itself", [](Bytes &f) { put32(f, dirEntryOffset(f, 1) + 68, 1); }},
        {"a directory link back to the root", [](Bytes &f) { put32(f, entryField(f, u"Inner", 72), 0); }},
        {"a storage whose child is its parent", [](Bytes &f) { put32(f, entryField(f, u"Sub", 76), 0); }},
        {"a directory link out of range", [](Bytes &f) { put32(f, entryField(f, u"Small", 68), 500); }},
        {"an unknown entry type in the tree", [](Bytes &f) { f[entryField(f, u"Small", 66)] = 3; }},
        {"a root of the wrong type", [](Bytes &f) { f[dirEntryOffset(f, 0) + 66] = 1; }},
        {"a name length past the field", [](Bytes &f) { f[entryField(f, u"Small", 64)] = 70; }},
        {"a FAT sector past the end", [](Bytes &f) { put32(f, 76, 9999); }},
        {"no FAT sectors", [](Bytes &f) { put32(f, 44, 0); }},
        {"more FAT sectors than listed", [](Bytes &f) { put32(f, 44, 5); }},
        {"the directory past the end", [](Bytes &f) { put32(f, 48, 4000); }},
        {"the mini FAT past the end", [](Bytes &f) { put32(f, 60, 4000); }},
        {"a wrong byte order mark", [](Bytes &f) { f[28] = 0xFF; }},
        {"version 5", [](Bytes &f) { f[26] = 5; }},
        {"version 4 with small sectors", [](Bytes &f) { f[26] = 4; }},
        {"another mini stream cut-off", [](Bytes &f) { put32(f, 56, 2048); }},
        {"cut inside a stream", [](Bytes &f) { f.resize(f.size() - 3000); }},
        {"cut inside the header", [](Bytes &f) { f.resize(100); }},
        {"cut after the header", [](Bytes &f) { f.resize(600); }},
        {"not a compound file", [](Bytes &f) { f.assign(5000, 'x'); }},
        {"nothing at all", [](Bytes &f) { f.clear(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = damageBase();
        c.damage(file);
        try {
            // Goes through the storage class rather than the reader, because the message is what
            // callers of the engine get. Bytes from memory have no path, so the name in it is
            // empty.
            spreadsheet::TOle2Storage storage(file);
            ADD_FAILURE() << "opened";
        } catch (const spreadsheet::EExcelException &e) {
            EXPECT_STREQ(e.what(), "The file \"\" is invalid");
        }
    }
}

TEST(CompoundFileReader, ToleratesWhatWritersLeaveBehind)
{
    struct Case
    {
        const char *what;
        std::function<void(Bytes &)> change;
    };
    // The counterpart of the damage cases: each change touches only bytes that carry no meaning,
    // so the tree must come back unchanged. The cut takes 100 of the 120 padding bytes, and a
    // version 3 file uses only the low half of a size.
    const std::vector<Case> cases = {
        // Big2 is the last stream: its last sector holds 392 bytes, the rest is padding.
        {"a last sector cut after the data", [](Bytes &f) { f.resize(f.size() - 100); }},
        {"junk in the high half of a version 3 size",
         [](Bytes &f) { put32(f, entryField(f, u"Big", 124), 0xDEADBEEF); }},
        {"an unused directory entry with junk",
         [](Bytes &f) {
             // The base has six entries, the root included, and a directory sector holds four, so
             // the second sector leaves 6 and 7 unused.
             const std::size_t at = dirEntryOffset(f, 7);
             for (std::size_t k = 0; k < 128; ++k)
                 f[at + k] = 0;
             // A left link far out of range, which would be an error in an entry that the tree
             // reaches.
             put32(f, at + 68, 12345);
             f[at + 64] = 99; // a name length no used entry may have
         }},
    };
    const auto expected = CompoundFileReader::read(damageBase());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = damageBase();
        c.change(file);
        expectSameTree(*expected, *CompoundFileReader::read(file));
    }
}

TEST(CompoundFileReader, RefusesDifatLoopsAndDeepNesting)
{
    // DIFAT: a 7 MiB file claims more FAT sectors than its one DIFAT sector
    // lists, and that sector names itself as the next one.
    {
        const auto tree = root(list(stream(u"Workbook", pattern(7340032, 5))));
        Bytes file = CompoundFileWriter::write(*tree);
        // The steps below rely on there being exactly one DIFAT sector.
        ASSERT_EQ(get32(file, 72), 1u);
        const std::uint32_t difat = get32(file, 68);
        // The header and one DIFAT sector list 109 + 127 = 236 FAT sectors, so claiming 300 makes
        // the reader look for another DIFAT sector.
        put32(file, 44, 300);
        // The count is raised as well, so that a single announced sector does not end the walk
        // before the loop.
        put32(file, 72, 3);
        // The last four bytes of a DIFAT sector, after its 127 entries, name the next one.
        put32(file, sectorOffset(difat) + 508, difat);
        EXPECT_THROW(CompoundFileReader::read(file), CompoundFileError);
    }
    // Nesting: storages 300 deep are no workbook and are refused, not walked.
    {
        auto tree = root({});
        CompoundEntry *at = tree.get();
        for (int depth = 0; depth < 300; ++depth) {
            at->children.push_back(storage(u"s"));
            // Each entry lives on the heap and is owned by its parent, so the pointer stays valid
            // while the tree grows.
            at = at->children.back().get();
        }
        // The writer accepts this depth; the refusal checked next is the reader's own.
        const Bytes file = CompoundFileWriter::write(*tree);
        EXPECT_THROW(CompoundFileReader::read(file), CompoundFileError);
    }
}

TEST(CompoundName, OrderAndUpperCase)
{
    struct Case
    {
        std::u16string a, b;
        int expected;
    };
    // Length decides before the letters do, so "b" comes before "aa". Names of equal length
    // compare by their upper-cased units, which puts the control character 1 before the B of
    // "Book".
    const std::vector<Case> cases = {
        {u"b", u"aa", -1},         {u"abc", u"ABC", 0}, {u"abc", u"ABD", -1}, {u"Workbook", u"WORKBOOK", 0},
        {u"ș", u"Ș", 0},           {u"ă", u"Ă", 0},     {u"ж", u"Ж", 0},      {u"é", u"É", 0},
        {u"\x01Ole", u"Book", -1},
    };
    for (const Case &c : cases) {
        const int r = CompoundName::compare(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since only the sign of compare matters.
        EXPECT_EQ((r > 0) - (r < 0), c.expected)
            << CompoundName::toUtf8(c.a) << " vs " << CompoundName::toUtf8(c.b);
    }
    // The letter ț is U+021B, in UTF-8 the two bytes C8 9B; the control character passes through
    // as a single byte in both directions.
    EXPECT_EQ(CompoundName::toUtf8(u"Situație\x01"), "Situa\xC8\x9Bie\x01");
    EXPECT_EQ(CompoundName::fromUtf8("Situa\xC8\x9Bie\x01"), u"Situație\x01");
}
