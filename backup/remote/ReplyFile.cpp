// Reading the reply's head and extracting its attachments.
#include "backup/remote/ReplyFile.h"

#include "backup/archive/MemberName.h"
#include "platform/dbase/DbfTable.h"
#include "platform/file/ReplacingDevice.h"

#include <QDir>
#include <QFile>
#include <QIODevice>

#include <memory>

namespace backup::remote {

namespace {

// Up to 18 digits: any size a file can have, and a thousand of them still add up within 64 bits.
constexpr int kMaxSizeDigits = 18;

// Strips every byte up to the space from both ends, so tabs and other control characters go too.
// The cast to quint8 matters: where char is signed, cp1250 letters above 127 would compare as
// negative and be stripped.
QByteArray trimmed(const QByteArray &bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && quint8(bytes[begin]) <= ' ')
        ++begin;
    while (end > begin && quint8(bytes[end - 1]) <= ' ')
        --end;
    return bytes.mid(begin, end - begin);
}

QString text(const QByteArray &cp1250)
{
    return QString::fromStdString(platform::cp1250ToUtf8(cp1250.toStdString()));
}

// Takes bare digits only: a sign, a blank or a point inside gives no value, and so does an empty
// text. "0120" gives 120. Eighteen nines still fit in a qint64, so the multiplication cannot
// overflow.
std::optional<qint64> decimalSize(const QByteArray &digits)
{
    if (digits.isEmpty() || digits.size() > kMaxSizeDigits)
        return std::nullopt;
    qint64 value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A fresh head has the status Refused and no lines, so whatever was gathered before the fault is
// dropped with the old one.
ReplyHead refused()
{
    return ReplyHead{};
}

} // namespace

ReplyHead readReplyHead(QIODevice &reply, const QByteArray &ownName)
{
    if (!reply.seek(0))
        return refused();
    const qint64 size = reply.size();
    // The one extra byte shows whether a CR in the last allowed position is followed by its LF.
    const QByteArray window = reply.read(kMaxReplyHeadBytes + 1);
    // False when the file goes on past the window; a line that runs to the window's edge may then
    // be cut, so it is refused instead of read.
    const bool whole = window.size() >= size;
    ReplyHead head;
    qsizetype at = 0;
    for (int count = 0;; ++count) {
        if (count >= kMaxReplyHeadLines || at >= window.size())
            return refused(); // no "/END" within the bounds
        qsizetype eol = at;
        while (eol < window.size() && window[eol] != '\r' && window[eol] != '\n')
            ++eol;
        qsizetype next = eol;
        if (eol < window.size()) {
            next = eol + 1;
            if (window[eol] == '\r') {
                // The LF of a CR LF pair could be the next, unread byte, so where this line ends
                // is not known.
                if (next == window.size() && !whole)
                    return refused();
                if (next < window.size() && window[next] == '\n')
                    ++next;
            }
        } else if (!whole) {
            return refused();
        }
        if (next > kMaxReplyHeadBytes)
            return refused();
        const QByteArray line = window.mid(at, eol - at);
        at = next;
        const qsizetype blank = line.indexOf(' ');
        const QByteArray command = trimmed(blank < 0 ? line : line.left(blank)).toUpper();
        // Tested on the whole line, so "/END x" does not end the head, and before the last-line
        // test below, so a reply without attachments may stop right at "/END".
        if (trimmed(line).toUpper() == "/END") {
            head.dataOffset = next;
            break;
        }
        if (next >= size)
            return refused(); // the file's last line is never a command
        const QByteArray value =
            trimmed(blank < 0 ? QByteArray() : line.mid(blank + 1).left(kMaxReplyValueChars));
        head.lines.append(text(line));
        // Attachments listed earlier stay in the head, but extractAttachments() takes nothing from
        // it because the status is not Usable.
        if (command == "/PASS" && value.toUpper() == "NO") {
            head.status = ReplyHead::Status::PassNo;
            return head;
        }
        if (command == "/CODCONF") {
            // Anything but "NO" confirms the code, an empty value included.
            head.codeConfirmed = value.toUpper() != "NO";
        } else if (command == "/DATAIN") {
            head.createdOn = text(value);
        } else if (command == "/MSG_DLG") {
            head.messages.append(text(value));
        } else if (command == "#ATTACH") {
            // "#ATTACH data.zip:1200" gives the name "data.zip" and 1200 bytes. Without a colon
            // the name is empty and the whole value is tried as the size.
            const qsizetype colon = value.indexOf(':');
            const QByteArray name = trimmed(colon < 0 ? QByteArray() : value.left(colon));
            const std::optional<qint64> bytes = decimalSize(trimmed(value.mid(colon + 1)));
            if (!backup::isBareMemberName(name) || backup::isReservedMemberName(name) ||
                backup::sameMemberName(name, ownName) || !bytes)
                return refused();
            head.attachments.append({name, *bytes});
        }
    }
    qint64 sum = 0;
    for (const ReplyAttachment &a : head.attachments)
        sum += a.size;
    if (sum > size - head.dataOffset)
        return refused();
    // Counted back from the end: in a file of 10000 bytes with attachments of 1200 and 800, the
    // first starts at 8000 even if "/END" finished at 300. Bytes in between are skipped.
    head.dataOffset = size - sum;
    head.status = ReplyHead::Status::Usable;
    return head;
}

bool extractAttachments(QIODevice &reply, const ReplyHead &head, AttachmentSink &sink)
{
    // Once this flag turns false every later step is skipped, down to the discard at the end.
    bool ok = head.status == ReplyHead::Status::Usable && reply.seek(head.dataOffset);
    char chunk[1 << 16];
    for (qsizetype i = 0; ok && i < head.attachments.size(); ++i) {
        const ReplyAttachment &a = head.attachments[i];
        ok = sink.begin(a.name);
        for (qint64 left = a.size; ok && left > 0;) {
            // Never reads past this attachment, since the next one starts at the very next byte.
            // Zero or a negative count means the reply ended early or failed, and the copy fails
            // with it.
            const qint64 got = reply.read(chunk, std::min<qint64>(left, sizeof chunk));
            ok = got > 0 && sink.write(chunk, got);
            left -= got;
        }
        ok = ok && sink.end();
    }
    ok = ok && sink.commit();
    if (!ok)
        sink.discard();
    return ok;
}

// One attachment on its way into the folder. `placedAt` stays empty until commit() has put the
// file in place, which is how discard() knows what to remove.
struct FolderSink::Part
{
    QByteArray name;
    std::unique_ptr<platform::ReplacingDevice> file;
    QString placedAt;
};

FolderSink::FolderSink(QString folder) : m_folder(std::move(folder)) {}

FolderSink::~FolderSink()
{
    // After a successful commit() the list is empty and this does nothing.
    discard();
}

bool FolderSink::begin(const QByteArray &name)
{
    // Each attachment is written beside its place through the checked writer and put
    // there by commit(), once every one is whole.
    auto part = std::make_unique<Part>();
    part->name = name;
    part->file = std::make_unique<platform::ReplacingDevice>(QDir(m_folder).filePath(text(name)));
    if (!part->file->open(QIODevice::WriteOnly))
        return false;
    // From here the list owns the part through a raw pointer, and commit() or discard() must
    // delete it. Until this line the unique_ptr frees it if the open fails.
    m_parts.append(part.release());
    return true;
}

bool FolderSink::write(const char *data, qint64 size)
{
    return !m_parts.isEmpty() && m_parts.back()->file->write(data, size) == size;
}

bool FolderSink::end()
{
    // Closes nothing: the file stays open until commit(), so no attachment takes its place before
    // the last one is written.
    return !m_parts.isEmpty() && m_parts.back()->file->isOpen();
}

bool FolderSink::commit()
{
    // A failure part way leaves all parts in the list, the placed ones marked, for the discard()
    // that extractAttachments() then calls.
    for (Part *part : m_parts) {
        if (!part->file->commit())
            return false;
        part->placedAt = part->file->path();
    }
    for (Part *part : m_parts)
        delete part;
    m_parts.clear();
    return true;
}

void FolderSink::discard()
{
    for (Part *part : m_parts) {
        if (!part->placedAt.isEmpty())
            QFile::remove(part->placedAt);
        delete part;
    }
    m_parts.clear();
}

} // namespace backup::remote
