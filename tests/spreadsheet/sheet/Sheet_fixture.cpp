/*
 * Builds and splits streams of binary records for the tests, and runs outside programs for them. A
 * record is two words, id and data size, followed by the data, with words stored low byte first;
 * Record writes this form and Split reads it back. The program runners wait for the process and
 * return its exit code and both outputs as text, with -1 as the status after a crash.
 */
#include "Sheet_fixture.h"

#include <QProcess>

namespace sheet_test {

void PutWord(Bytes &bytes, std::uint16_t value)
{
    bytes.push_back(std::uint8_t(value));
    bytes.push_back(std::uint8_t(value >> 8));
}

void PutLongWord(Bytes &bytes, std::uint32_t value)
{
    PutWord(bytes, std::uint16_t(value));
    PutWord(bytes, std::uint16_t(value >> 16));
}

Bytes Record(std::uint16_t id, const Bytes &data)
{
    Bytes bytes;
    PutWord(bytes, id);
    PutWord(bytes, std::uint16_t(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

std::vector<WrittenRecord> Split(const Bytes &stream)
{
    std::vector<WrittenRecord> records;
    std::size_t at = 0;
    // Fewer than 4 bytes left at the end are ignored, as they hold no full header. A record whose
    // size runs past the stream keeps the bytes that are there: with a size of 8 and 3 bytes left
    // it gets 3, and the loop then ends.
    while (at + 4 <= stream.size()) {
        const std::uint16_t id = std::uint16_t(stream[at] | stream[at + 1] << 8);
        const std::size_t size = std::size_t(stream[at + 2] | stream[at + 3] << 8);
        const std::size_t end = std::min(stream.size(), at + 4 + size);
        records.push_back({id, Bytes(stream.begin() + long(at + 4), stream.begin() + long(end))});
        at = at + 4 + size;
    }
    return records;
}

std::vector<std::uint16_t> Ids(const Bytes &stream)
{
    std::vector<std::uint16_t> ids;
    for (const auto &record : Split(stream))
        ids.push_back(record.Id);
    return ids;
}

ToolRun RunTool(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(600000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

ToolRun Xlsdump(const QStringList &args)
{
    return RunTool(QStringLiteral(QUENTA_BINARY_DIR "/bin/xlsdump"), args);
}

ToolRun XlsdumpFill(const QString &in, const QString &out, const QString &commands, const QStringList &more)
{
    QProcess process;
    process.start(QStringLiteral(QUENTA_BINARY_DIR "/bin/xlsdump"), QStringList{"--fill", in, out} + more);
    process.write(commands.toUtf8());
    // Closing the channel gives the program its end of input once the commands are written;
    // without it, a program reading to the end would wait until the ten minutes run out.
    process.closeWriteChannel();
    process.waitForFinished(600000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace sheet_test
