// Helpers of the record-layer tests.
#include "Biff_fixture.h"

#include "spreadsheet/cfb/TOle2Storage.h"
#include "spreadsheet/cfb/TXlsStorageList.h"
#include "spreadsheet/cfb/WorkbookStorage.h"

#include <QFile>
#include <zlib.h>

#include <filesystem>
#include <stdexcept>

namespace biff_test {

// Builds BIFF record bytes by hand and fetches the corpus files that tests compare against. Record
// frames its data with two PutWord calls, and Concat joins such records into a stream a reader can
// take. WorkbookStream and CorpusJson both start from CorpusDir, one opening the compound file and
// the other the JSON beside it. WalkHeaders steps over the same framing without using the engine's
// record reader, so its offsets can serve as an independent check.
void PutWord(Bytes &bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutLongWord(Bytes &bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

Bytes Record(std::uint16_t id, const Bytes &data)
{
    Bytes out;
    PutWord(out, id);
    // The size field has 16 bits, so data must stay within 65535 bytes for the header to match it.
    PutWord(out, static_cast<std::uint16_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::string CorpusDir()
{
    return std::string(QUENTA_CORPUS_DIR) + "/xls";
}

std::vector<std::string> CorpusWorkbooks()
{
    return {"lo_simple",     "lo_texts",       "lo_features", "lo_large",
            "xlwt_formulas", "xlwt_many_rows", "xlwt_styles"};
}

Bytes WorkbookStream(const std::string &name)
{
    spreadsheet::TOle2Storage storage(CorpusDir() + "/" + name + ".xls", false,
                                      spreadsheet::TOle2Storage::Mode::Read);
    spreadsheet::TXlsStorageList kept;
    return spreadsheet::WorkbookStorage::Open(storage, kept);
}

QJsonDocument CorpusJson(const std::string &name)
{
    const std::string plain = CorpusDir() + "/" + name + ".xls.json";
    if (std::filesystem::exists(plain)) {
        QFile file(QString::fromStdString(plain));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot open " + plain);
        return QJsonDocument::fromJson(file.readAll());
    }
    const std::string packed = plain + ".gz";
    gzFile file = gzopen(packed.c_str(), "rb");
    if (!file)
        throw std::runtime_error("cannot open " + packed);
    // The unpacked length is not known beforehand, so the text grows by pieces of up to 65536
    // bytes.
    QByteArray text;
    char buffer[1 << 16];
    int n;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0)
        text.append(buffer, n);
    gzclose(file);
    return QJsonDocument::fromJson(text);
}

std::vector<HeaderEntry> WalkHeaders(const Bytes &stream)
{
    std::vector<HeaderEntry> entries;
    std::uint64_t p = 0;
    // A header needs four bytes, so one to three bytes left at the end stop the walk without an
    // entry.
    while (p + 4 <= stream.size()) {
        const std::uint16_t id = static_cast<std::uint16_t>(stream[p] | stream[p + 1] << 8);
        const std::uint16_t size = static_cast<std::uint16_t>(stream[p + 2] | stream[p + 3] << 8);
        if (id == 0 && size == 0)
            break;
        entries.push_back({p, id, size});
        // The size counts the data only: a record of 6 data bytes at offset 0 puts the next header
        // at 10. A size reaching past the end moves p beyond the stream and ends the loop, with
        // that record still listed.
        p += 4 + size;
    }
    return entries;
}

} // namespace biff_test
