// Helpers of the record-layer tests: record bytes built by hand, the corpus
// workbooks' "Workbook" streams and the JSON of what independent readers saw.
#pragma once

#include <QJsonDocument>

#include <cstdint>
#include <string>
#include <vector>

namespace biff_test {

using Bytes = std::vector<std::uint8_t>;

// One record: u16 id, u16 size, the data.
Bytes Record(std::uint16_t id, const Bytes &data);
Bytes Concat(std::initializer_list<Bytes> parts);
void PutWord(Bytes &bytes, std::uint16_t value);
void PutLongWord(Bytes &bytes, std::uint32_t value);

// The folder of the corpus workbooks.
std::string CorpusDir();
// The names (without extension) of the corpus workbooks.
std::vector<std::string> CorpusWorkbooks();
// The "Workbook" stream of a corpus workbook, read through the compound-file layer.
Bytes WorkbookStream(const std::string &name);
// The JSON beside a corpus workbook (.json or .json.gz).
QJsonDocument CorpusJson(const std::string &name);

// An independent walk over record headers: offset, id, size of each record
// until the end or a header of four zero bytes.
struct HeaderEntry
{
    std::uint64_t Offset;
    std::uint16_t Id;
    std::uint16_t Size;
};
std::vector<HeaderEntry> WalkHeaders(const Bytes &stream);

} // namespace biff_test
