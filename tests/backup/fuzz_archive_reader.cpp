// libFuzzer entry for the archive reader: any bytes either fail cleanly or
// give members with bare, distinct names whose sizes fit under the cap.
#include "backup/archive/ArchiveReader.h"
#include "backup/archive/ByteSource.h"
#include "backup/archive/MemberName.h"
#include "backup/archive/MemberSink.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace backup;
    MemorySource source(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    MemorySink sink(true, qint64(8) << 20);
    ReadOptions options;
    options.cap = qint64(4) << 20;
    const ReadResult result = readArchive(source, sink, options);
    if (!result.ok)
        return 0;
    qint64 total = 0;
    for (int i = 0; i < result.members.size(); ++i) {
        const ArchiveMemberInfo &member = result.members[i];
        total += member.size;
        if (!isBareMemberName(member.name) || sink.members()[i].data.size() != member.size)
            std::abort();
        for (int j = 0; j < i; ++j) {
            if (sameMemberName(result.members[j].name, member.name))
                std::abort();
        }
    }
    if (total > options.cap || result.members.isEmpty() || result.trailingBytes < 0)
        std::abort();
    return 0;
}
