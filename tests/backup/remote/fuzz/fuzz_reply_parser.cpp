// libFuzzer entry for the reply file: any bytes give a refused head, or a
// head whose attachments are bare names that fit after "/END" and extract
// into memory exactly as announced.
#include "backup/archive/MemberName.h"
#include "backup/remote/ReplyFile.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

using namespace backup::remote;

namespace {

// Stores no bytes, only one running size per attachment begun, in order. A discard empties the
// list, so an abandoned extraction cannot pass the count check.
class MemorySink : public AttachmentSink
{
public:
    bool begin(const QByteArray &) override
    {
        sizes.append(0);
        return true;
    }
    bool write(const char *, qint64 size) override
    {
        // Needs an earlier `begin`, which appends the entry that grows here.
        sizes.back() += size;
        return true;
    }
    bool end() override { return true; }
    bool commit() override { return true; }
    void discard() override { sizes.clear(); }
    QList<qint64> sizes;
};

void check(bool condition)
{
    // Aborting is what the fuzzer records as a failure, and unlike `assert` it stays active in
    // release builds.
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The buffer reads from this copy, which therefore has to outlive it.
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const ReplyHead head = readReplyHead(buffer, "Primit1.cmd");
    if (head.status != ReplyHead::Status::Usable) {
        check(head.status == ReplyHead::Status::Refused || head.attachments.size() <= kMaxReplyHeadLines);
        return 0;
    }
    // An offset equal to the size is valid: nothing follows the head.
    check(head.dataOffset >= 0 && head.dataOffset <= bytes.size());
    check(head.lines.size() < kMaxReplyHeadLines);
    for (const ReplyAttachment &a : head.attachments)
        check(backup::isBareMemberName(a.name) && !backup::sameMemberName(a.name, "Primit1.cmd") && a.size >= 0);
    MemorySink sink;
    check(extractAttachments(buffer, head, sink));
    // Equal counts are checked first, so the index below is valid in both lists.
    check(sink.sizes.size() == head.attachments.size());
    for (qsizetype i = 0; i < sink.sizes.size(); ++i)
        check(sink.sizes[i] == head.attachments[i].size);
    return 0;
}
