// Workbooks as other programs lay them out, made from a workbook this engine
// writes by changing its records or its compound file the way those programs
// do: the records under the stream name "Book", an enciphered workbook of
// either kind, a drawing container marked with version 0, and drawings whose
// objects follow a piece that holds several client data records.
#include "File_fixture.h"

#include "spreadsheet/cfb/TOle2Storage.h"
#include "spreadsheet/cfb/TOle2Stream.h"
#include "spreadsheet/cfb/TXlsStorageList.h"
#include "spreadsheet/cfb/WorkbookStorage.h"
#include "spreadsheet/core/MemoryStream.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

namespace filetest {
namespace {

using namespace spreadsheet;

constexpr std::uint16_t BofId = 0x0809, FilePassId = 0x002F, WriteProtId = 0x0086, DrawingId = 0x00EC,
                        ObjId = 0x005D, TxoId = 0x01B6, ContinueId = 0x003C;

struct Rec
{
    std::uint16_t Id;
    Bytes Data;
};

std::vector<Rec> Split(const Bytes &stream)
{
    std::vector<Rec> records;
    for (std::size_t at = 0; at + 4 <= stream.size();) {
        const std::size_t size = stream[at + 2] | stream[at + 3] << 8;
        records.push_back(
            {std::uint16_t(stream[at] | stream[at + 1] << 8),
             Bytes(stream.begin() + std::ptrdiff_t(at + 4), stream.begin() + std::ptrdiff_t(at + 4 + size))});
        at += 4 + size;
    }
    return records;
}

Bytes Join(const std::vector<Rec> &records)
{
    Bytes stream;
    for (const Rec &r : records) {
        for (int word : {int(r.Id), int(r.Data.size())}) {
            stream.push_back(std::uint8_t(word));
            stream.push_back(std::uint8_t(word >> 8));
        }
        stream.insert(stream.end(), r.Data.begin(), r.Data.end());
    }
    return stream;
}

// A compound file of these root streams, in this order.
Bytes Compound(const std::vector<std::pair<std::u16string, Bytes>> &streams)
{
    Bytes file;
    TOle2Storage storage(&file);
    for (const auto &[name, data] : streams) {
        TOle2Stream stream(storage, name);
        stream.Write(data.data(), data.size());
    }
    storage.Close();
    return file;
}

// The records of a workbook the engine writes.
Bytes RecordsOf(TXLSFile &file)
{
    MemoryStream saved;
    file.Save(true, "", nullptr, nullptr, &saved);
    TOle2Storage storage(saved.TakeBytes());
    TXlsStorageList kept;
    return WorkbookStorage::Open(storage, kept);
}

std::vector<std::u16string> StreamNames(const Bytes &compound)
{
    TOle2Storage storage(compound);
    std::vector<std::u16string> names;
    for (const TMsOleDirInfo &info : storage.GetDirectoryList())
        names.push_back(info.Name);
    return names;
}

class OtherWriters : public ::testing::Test
{
protected:
    OtherWriters() : file(&adapter, true) { file.Connect(); }

    // Opens the bytes of a compound file; the engine's message when that fails.
    std::string Open(const Bytes &compound)
    {
        MemoryStream stream(compound);
        return Message([&] { file.OpenStream(stream); });
    }

    ScratchDir scratch;
    TBiffAdapter adapter;
    TXLSFile file;
};

TEST_F(OtherWriters, TheRecordsOpenUnderEitherStreamNameAndEncipheringIsToldAsSuch)
{
    file.NewFile(1);
    file.SetCellValue(1, 1, std::u16string(u"casa"));
    const Bytes records = RecordsOf(file);
    ASSERT_EQ(Split(records).front().Id, BofId);

    // FILEPASS where the writers put it: right after the globals' BOF, or
    // after WRITEPROT; everything after it would be enciphered.
    const auto withFilePass = [&](bool writeProtect, std::uint16_t version) {
        std::vector<Rec> split = Split(records);
        split.front().Data[0] = std::uint8_t(version), split.front().Data[1] = std::uint8_t(version >> 8);
        std::vector<Rec> out{split.front()};
        if (writeProtect)
            out.push_back({WriteProtId, {}});
        out.push_back({FilePassId, Bytes(54, 0x11)});
        out.insert(out.end(), split.begin() + 1, split.end());
        return Join(out);
    };
    Bytes biff5 = records;
    biff5[4] = 0x00, biff5[5] = 0x05;
    const std::string invalid = "Error reading Excel records. File invalid";
    const std::string enciphered = "File is password protected";
    const struct
    {
        const char *what;
        std::vector<std::pair<std::u16string, Bytes>> streams;
        std::string message;
    } cases[] = {
        {"Book", {{u"Book", records}}, ""},
        {"BOOK", {{u"BOOK", records}}, ""},
        {"Workbook beside a Book", {{u"Book", Bytes(100, 0)}, {u"Workbook", records}}, ""},
        {"no record stream", {{u"Carte", records}}, invalid},
        {"FILEPASS after the BOF", {{u"Workbook", withFilePass(false, 0x0600)}}, enciphered},
        {"FILEPASS after WRITEPROT, under Book", {{u"Book", withFilePass(true, 0x0600)}}, enciphered},
        {"an older version, enciphered", {{u"Book", withFilePass(false, 0x0500)}}, enciphered},
        {"an older version", {{u"Book", biff5}}, "Template file is saved with an invalid Excel version"},
        {"the newer format enciphered",
         {{u"EncryptionInfo", Bytes(200, 0x04)}, {u"EncryptedPackage", Bytes(5000, 0x5A)}},
         enciphered},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes compound = Compound(c.streams);
        EXPECT_EQ(Open(compound), c.message);
        if (!c.message.empty())
            continue;
        file.SetActiveSheet(1);
        EXPECT_EQ(file.GetCellValue(1, 1), Variant(std::u16string(u"casa")));
        // Saved, the records go under "Workbook"; a stream they were not read
        // from stays as it was.
        MemoryStream saved;
        file.Save(true, "", nullptr, nullptr, &saved);
        std::vector<std::u16string> names = StreamNames(saved.Bytes());
        std::vector<std::u16string> expected{u"Workbook"};
        if (c.streams.size() == 2)
            expected.insert(expected.begin(), u"Book");
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, expected);
    }

    // xlrd reads the one under "Book" as this engine does.
    const auto book = scratch / "book.xls";
    const Bytes compound = Compound({{u"Book", records}});
    std::ofstream(book, std::ios::binary)
        .write(reinterpret_cast<const char *>(compound.data()), std::streamsize(compound.size()));
    const CommandResult check = python("partscheck.py", quote(book.string()));
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_TRUE(Has(check.output, "cell Sheet1 1 1 'casa' 'General'")) << check.output;
}

// The sheet's drawing records, rearranged: `layout` gets the MSODRAWING
// pieces (each the Escher bytes up to and including a client data record) and
// the object records of each piece (its OBJ, or TXO with its CONTINUE records),
// and gives back the records to write in their place.
using Layout = std::function<std::vector<Rec>(const std::vector<Rec> &pieces,
                                              const std::vector<std::vector<Rec>> &objects)>;

Bytes Rearranged(const Bytes &records, const Layout &layout)
{
    const std::vector<Rec> all = Split(records);
    std::vector<Rec> out, pieces;
    std::vector<std::vector<Rec>> objects;
    std::size_t i = 0;
    for (; i < all.size(); ++i) {
        const std::uint16_t id = all[i].Id;
        if (id == DrawingId && pieces.empty() && all[i].Data.size() >= 4 && all[i].Data[2] == 0x02 &&
            all[i].Data[3] == 0xF0)
            break; // the sheet's drawing container
        out.push_back(all[i]);
    }
    for (; i < all.size(); ++i) {
        const std::uint16_t id = all[i].Id;
        if (id == DrawingId) {
            pieces.push_back(all[i]);
            objects.emplace_back();
        } else if ((id == ObjId || id == TxoId || id == ContinueId) && !objects.empty()) {
            objects.back().push_back(all[i]);
        } else {
            break;
        }
    }
    const std::vector<Rec> rearranged = layout(pieces, objects);
    out.insert(out.end(), rearranged.begin(), rearranged.end());
    out.insert(out.end(), all.begin() + std::ptrdiff_t(i), all.end());
    return Join(out);
}

// The pieces from..to - 1 as one MSODRAWING, then their objects in order.
std::vector<Rec> Packed(const std::vector<Rec> &pieces, const std::vector<std::vector<Rec>> &objects,
                        std::size_t from, std::size_t to)
{
    Rec drawing{DrawingId, {}};
    std::vector<Rec> after;
    for (std::size_t k = from; k < to; ++k) {
        drawing.Data.insert(drawing.Data.end(), pieces[k].Data.begin(), pieces[k].Data.end());
        after.insert(after.end(), objects[k].begin(), objects[k].end());
    }
    std::vector<Rec> out{drawing};
    out.insert(out.end(), after.begin(), after.end());
    return out;
}

// Each piece followed by its objects, as this engine writes them.
std::vector<Rec> AsWritten(const std::vector<Rec> &pieces, const std::vector<std::vector<Rec>> &objects)
{
    std::vector<Rec> out;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const std::vector<Rec> one = Packed(pieces, objects, k, k + 1);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

TEST_F(OtherWriters, DrawingsAreReadWhereverTheirObjectsFollowAndWhateverTheContainersVersion)
{
    file.NewFile(1);
    TImageProperties box;
    box.Col1 = 4, box.Row1 = 1, box.Col2 = 6, box.Row2 = 4;
    file.SetCellValue(2, 3, std::u16string(u"Consum"));
    file.SetCellComment(2, 3, box, "Verificati indexul");
    std::ifstream png(std::string(QUENTA_CORPUS_DIR) + "/sources/lo_features.png", std::ios::binary);
    const Bytes picture{std::istreambuf_iterator<char>(png), {}};
    ASSERT_FALSE(picture.empty());
    TImageProperties at;
    at.Col1 = 2, at.Row1 = 6, at.Col2 = 4, at.Row2 = 12;
    file.AddImage(picture, TXlsImgTypes::Png, at);
    file.SetCellComment(14, 1, box, "A doua nota");
    const Bytes records = RecordsOf(file);

    const struct
    {
        const char *what;
        Layout layout;
    } cases[] = {
        {"as this engine writes them", AsWritten},
        {"the drawing container marked version 0",
         [](std::vector<Rec> pieces, const std::vector<std::vector<Rec>> &objects) {
             pieces[0].Data[0] = 0;
             return AsWritten(pieces, objects);
         }},
        {"one piece, every object after it",
         [](const std::vector<Rec> &pieces, const std::vector<std::vector<Rec>> &objects) {
             return Packed(pieces, objects, 0, pieces.size());
         }},
        {"two pieces, each with its objects after it",
         [](const std::vector<Rec> &pieces, const std::vector<std::vector<Rec>> &objects) {
             std::vector<Rec> out = Packed(pieces, objects, 0, 2);
             const std::vector<Rec> rest = Packed(pieces, objects, 2, pieces.size());
             out.insert(out.end(), rest.begin(), rest.end());
             return out;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes changed = Rearranged(records, c.layout);
        ASSERT_EQ(Open(Compound({{u"Workbook", changed}})), "");
        file.SetActiveSheet(1);
        EXPECT_EQ(file.GetCellComment(2, 3), "Verificati indexul");
        EXPECT_EQ(file.GetCellComment(14, 1), "A doua nota");
        file.BuildImageRowIndex();
        EXPECT_EQ(file.ImageCountInRow(0), 1);
        // Saved, xlrd finds both notes with their texts.
        const auto out = scratch / "desen.xls";
        file.Save(true, out.string(), nullptr, nullptr, nullptr);
        const CommandResult check = python("partscheck.py", quote(out.string()));
        EXPECT_TRUE(Has(check.output, "note Sheet1 2 3 'Verificati indexul'")) << check.output;
        EXPECT_TRUE(Has(check.output, "note Sheet1 14 1 'A doua nota'")) << check.output;
    }
}

// External-name tokens (PtgNameX) as other writers use them: through the
// workbook's own SUPBOOK to one of its names, through an add-in's SUPBOOK to
// its EXTERNNAME. xlsdump renders each by its name; a name that is not there
// is said to be not rendered, never left out of the formula.
TEST_F(OtherWriters, ExternalNameTokensRenderByTheirNames)
{
    file.NewFile(1);
    file.AddNamedRange({"Zona", "=Sheet1!$A$1:$A$3", 0, 0});
    file.SetCellFormula(1, 2, "=SUM(A1:A3)+1");
    const Bytes records = RecordsOf(file);

    constexpr std::uint16_t FormulaId = 0x0006, SupBookId = 0x01AE, ExternSheetId = 0x0017,
                            ExternNameId = 0x0023;
    // The formula's area token turned into a NameX of (external sheet, name
    // index); with addIn, an add-in SUPBOOK holding "EOMONTH" is added and
    // the token goes through it.
    const auto withNameX = [&](std::uint16_t nameIndex, bool addIn) {
        std::vector<Rec> split = Split(records);
        std::vector<Rec> out;
        std::uint16_t externSheet = 0;
        for (Rec r : split) {
            if (r.Id == ExternSheetId && addIn) {
                const std::uint16_t count = std::uint16_t(r.Data[0] | r.Data[1] << 8);
                externSheet = count;
                r.Data[0] = std::uint8_t(count + 1), r.Data[1] = std::uint8_t((count + 1) >> 8);
                // SUPBOOK 1 (the add-in's), sheets 0xFFFE: the workbook level.
                for (int word : {1, 0xFFFE, 0xFFFE})
                    r.Data.push_back(std::uint8_t(word)), r.Data.push_back(std::uint8_t(word >> 8));
            }
            if (r.Id == FormulaId) {
                const std::size_t cce = r.Data[20] | r.Data[21] << 8;
                for (std::size_t t = 22; t < 22 + cce; ++t)
                    if ((r.Data[t] & 0x1F) == 0x05 && (r.Data[t] & 0x60)) { // PtgArea, any class
                        const std::uint8_t nameX = std::uint8_t((r.Data[t] & 0x60) | 0x19);
                        const Bytes token{nameX,
                                          std::uint8_t(externSheet),
                                          std::uint8_t(externSheet >> 8),
                                          std::uint8_t(nameIndex),
                                          std::uint8_t(nameIndex >> 8),
                                          0,
                                          0};
                        r.Data.erase(r.Data.begin() + std::ptrdiff_t(t),
                                     r.Data.begin() + std::ptrdiff_t(t + 9));
                        r.Data.insert(r.Data.begin() + std::ptrdiff_t(t), token.begin(), token.end());
                        r.Data[20] = std::uint8_t(cce - 2), r.Data[21] = std::uint8_t((cce - 2) >> 8);
                        break;
                    }
            }
            out.push_back(r);
            if (r.Id == SupBookId && addIn) {
                out.push_back({SupBookId, {0x01, 0x00, 0x01, 0x3A}});
                Bytes name{0, 0, 0, 0, 0, 0, 7, 0};
                for (char c : std::string("EOMONTH"))
                    name.push_back(std::uint8_t(c));
                name.insert(name.end(), {2, 0, 0x1C, 0x17}); // its formula: #REF!
                out.push_back({ExternNameId, name});
            }
        }
        return Join(out);
    };
    const struct
    {
        const char *what;
        Bytes records;
        const char *said; // what --formulas says of the cell
        int status;
    } cases[] = {
        {"a name of the workbook", withNameX(1, false), "Sheet1!B1\t=SUM('Sheet1'!Zona)+1", 0},
        {"an add-in's name", withNameX(1, true), "Sheet1!B1\t=SUM(EOMONTH)+1", 0},
        {"a name the workbook lacks", withNameX(9, false),
         "Sheet1!B1\terror: Error reading formula, Token Id: 0x", 1},
        {"a name the add-in lacks", withNameX(2, true),
         "Sheet1!B1\terror: Error reading formula, Token Id: 0x", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = scratch / "nume.xls";
        const Bytes compound = Compound({{u"Workbook", c.records}});
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(compound.data()), std::streamsize(compound.size()));
        const CommandResult dump =
            run(quote(xlsdump()) + " --formulas " + quote(path.string()) + " 2>/dev/null");
        EXPECT_EQ(dump.status, c.status) << dump.output;
        EXPECT_NE(dump.output.find(c.said), std::string::npos) << dump.output;
    }
}

} // namespace
} // namespace filetest
