// Helpers of the sheet-layer tests: records built by hand and a walk over the
// records a save wrote.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace sheet_test {

using Bytes = std::vector<std::uint8_t>;

struct WrittenRecord
{
    std::uint16_t Id;
    Bytes Data;
};

// One record: u16 id, u16 size, the data.
Bytes Record(std::uint16_t id, const Bytes &data);
void PutWord(Bytes &bytes, std::uint16_t value);
void PutLongWord(Bytes &bytes, std::uint32_t value);
// The records of a written stream, by their headers.
std::vector<WrittenRecord> Split(const Bytes &stream);
std::vector<std::uint16_t> Ids(const Bytes &stream);
// A run of a program: exit status (-1 when it did not exit normally), output
// and error output.
struct ToolRun
{
    int status = -1;
    QString out;
    QString err;
};
ToolRun RunTool(const QString &program, const QStringList &args);
// The built xlsdump.
ToolRun Xlsdump(const QStringList &args);
// xlsdump --fill IN OUT [more...] with the commands on its standard input.
ToolRun XlsdumpFill(const QString &in, const QString &out, const QString &commands,
                    const QStringList &more = {});

// The engine's message of what throws, or "" when nothing does.
template <class F> std::string MessageOf(F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "";
}

} // namespace sheet_test
