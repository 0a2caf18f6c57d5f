// Our reader on the corpus of .dbf files written by other tools, against what an independent
// reader (python3-dbfread, or its level 7 adapter) saw in each of them.
#include "dbf_fixture.h"

#include "platform/dbase/DbfTable.h"

#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>

using namespace platform;
using namespace dbftest;

namespace {

const std::string kCorpus = std::string(QUENTA_CORPUS_DIR) + "/dbf";

QJsonObject loadJson(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The reading to compare against: the level 7 adapter for version 0x04 files, otherwise the
// first dbfread reading that got through the records.
QJsonObject referenceReading(const QJsonObject &json)
{
    if (json.contains("dbfread_level7_adapter"))
        return json["dbfread_level7_adapter"].toObject();
    for (const char *key : {"dbfread", "dbfread_cp1250"}) {
        const QJsonObject reading = json[key].toObject();
        if (reading.contains("records"))
            return reading;
    }
    return {};
}

void expectFields(const DbfTable &table, const QJsonArray &fields, const std::string &file)
{
    ASSERT_EQ(table.fields().size(), static_cast<std::size_t>(fields.size())) << file;
    for (int i = 0; i < fields.size(); ++i) {
        const QJsonObject field = fields[i].toObject();
        const DbfField &ours = table.fields()[static_cast<std::size_t>(i)];
        EXPECT_EQ(ours.name, field["name"].toString().toStdString()) << file;
        EXPECT_EQ(std::string(1, ours.type), field["type"].toString().toStdString())
            << file << " " << ours.name;
        EXPECT_EQ(ours.length, field["length"].toInt()) << file << " " << ours.name;
        EXPECT_EQ(ours.decimals, field["decimal_count"].toInt()) << file << " " << ours.name;
    }
}

// Compares every record; `skipText` leaves out C fields (for a file whose text is not in the
// code page its header names), `blanks` lists (record, field) cells expected blank instead.
void expectRecords(const DbfTable &table, const QJsonArray &records, const std::string &file,
                   bool skipText = false, const std::vector<std::pair<int, std::string>> &blanks = {})
{
    ASSERT_EQ(table.recordCount(), static_cast<std::uint32_t>(records.size())) << file;
    for (int r = 0; r < records.size(); ++r) {
        const QJsonArray record = records[r].toArray();
        const auto index = static_cast<std::uint32_t>(record[0].toInt());
        EXPECT_EQ(table.isDeleted(index), record[1].toBool()) << file << " record " << index;
        const QJsonArray values = record[2].toArray();
        for (int f = 0; f < values.size(); ++f) {
            const DbfField &field = table.fields()[static_cast<std::size_t>(f)];
            const DbfValue ours = table.value(index, f);
            if (std::find(blanks.begin(), blanks.end(),
                          std::make_pair(static_cast<int>(index), field.name)) != blanks.end()) {
                EXPECT_TRUE(std::holds_alternative<std::monostate>(ours))
                    << file << " record " << index << " " << field.name << ": " << describe(ours);
                continue;
            }
            if (skipText && field.type == 'C')
                continue;
            EXPECT_TRUE(sameValue(ours, values[f]))
                << file << " record " << index << " " << field.name << ": ours " << describe(ours)
                << ", reference "
                << QJsonDocument(QJsonArray{values[f]}).toJson(QJsonDocument::Compact).toStdString();
        }
    }
}

class DbfCorpus : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(std::filesystem::is_directory(kCorpus)) << kCorpus; }
};

} // namespace

// Every readable file of the corpus: fields and values as the reference reader saw them.
TEST_F(DbfCorpus, ReadableFilesMatchTheReferenceReader)
{
    const std::vector<std::string> files = {"clienti.dbf",
                                            "dmg_base.dbf",
                                            "dmg_count_too_large.dbf",
                                            "lo_dbase_cp1250.dbf",
                                            "lo_dbase_cp1250_unencodable.dbf",
                                            "miscari_10000.dbf",
                                            "nivel7_proprietati.dbf",
                                            "nivel7_simplu.dbf"};
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        const QJsonObject json = loadJson(kCorpus + "/" + file + ".json");
        const QJsonObject reference = referenceReading(json);
        ASSERT_TRUE(reference.contains("records")) << file;
        const auto table = DbfTable::open(kCorpus + "/" + file, DbfTable::Mode::ReadOnly);
        expectFields(*table, reference["fields"].toArray(), file);
        expectRecords(*table, reference["records"].toArray(), file);
        EXPECT_EQ(table->versionByte(), json["header_bytes"].toObject()["version_byte"].toInt());
    }
}

TEST_F(DbfCorpus, RecordCountPastTheEndIsCappedByTheFileLength)
{
    const auto table = DbfTable::open(kCorpus + "/dmg_count_too_large.dbf", DbfTable::Mode::ReadOnly);
    EXPECT_EQ(table->recordCount(), 12u); // the header says 62
}

// LibreOffice without a charset option writes UTF-8 text with language byte 0; such a table
// reads as cp1250 (the code page of the machines that write byte 0), so only the non-text
// values can agree with the UTF-8 reading, and the text must still come out as valid UTF-8.
TEST_F(DbfCorpus, LanguageByteZeroReadsAsCp1250)
{
    const QJsonObject json = loadJson(kCorpus + "/lo_dbase_default.dbf.json");
    const QJsonObject reference = json["dbfread_utf8"].toObject();
    const auto table = DbfTable::open(kCorpus + "/lo_dbase_default.dbf", DbfTable::Mode::ReadOnly);
    EXPECT_EQ(table->languageDriver(), 0);
    expectFields(*table, reference["fields"].toArray(), "lo_dbase_default.dbf");
    expectRecords(*table, reference["records"].toArray(), "lo_dbase_default.dbf", true);
    const std::string text = std::get<std::string>(table->value(0, 0));
    EXPECT_TRUE(QString::fromStdString(text).toStdString() == text);
    EXPECT_EQ(text.rfind("Articol ", 0), 0u);
}

// dbfread stops at the first garbage number; we read the other values and leave those blank.
TEST_F(DbfCorpus, GarbageNumbersReadBlank)
{
    const QJsonObject base = referenceReading(loadJson(kCorpus + "/dmg_base.dbf.json"));
    const QJsonObject json = loadJson(kCorpus + "/dmg_numeric_garbage.dbf.json");
    std::vector<std::pair<int, std::string>> blanks;
    for (const QJsonValue change : json["source"].toObject()["changes"].toArray())
        blanks.emplace_back(change.toObject()["record"].toInt(),
                            change.toObject()["field"].toString().toStdString());
    ASSERT_EQ(blanks.size(), 2u);
    const auto table = DbfTable::open(kCorpus + "/dmg_numeric_garbage.dbf", DbfTable::Mode::ReadOnly);
    expectRecords(*table, base["records"].toArray(), "dmg_numeric_garbage.dbf", false, blanks);
}

// Damaged headers: dbfread raises (no terminator, cut header) or silently reads nothing (a header
// length that disagrees with the descriptors); we refuse all three with a message naming the file.
TEST_F(DbfCorpus, DamagedHeadersAreClearErrors)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"dmg_no_terminator.dbf", "0x0D"},
        {"dmg_truncated_header.dbf", "trunchiat"},
        {"dmg_headerlen_mismatch.dbf", "lungimea antetului (193)"},
    };
    for (const auto &[file, words] : cases) {
        SCOPED_TRACE(file);
        try {
            DbfTable::open(kCorpus + "/" + file, DbfTable::Mode::ReadOnly);
            ADD_FAILURE() << file << " opened";
        } catch (const DbfError &error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(file), std::string::npos) << message;
            EXPECT_NE(message.find(words), std::string::npos) << message;
        }
    }
}
