// The reply file: its command lines up to "/END" and the attachments, which
// sit at its end, located by the sum of the "#ATTACH" sizes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

namespace backup::remote {

// Only the head of a reply is read as text: the lines up to "/END" must fit
// in these bounds, or the reply is refused.
inline constexpr qint64 kMaxReplyHeadBytes = 64 * 1024;
inline constexpr int kMaxReplyHeadLines = 1000;
// A command's value is cut to this many characters.
inline constexpr int kMaxReplyValueChars = 1000;

struct ReplyAttachment
{
    QByteArray name; // cp1250, as the line had it
    qint64 size = 0;
};

struct ReplyHead
{
    enum class Status {
        Usable,  // every line read, attachments checked
        PassNo,  // "/PASS NO": nothing after it counts, the reply file stays
        Refused, // broken or hostile: nothing of it is used
    };
    Status status = Status::Refused;
    QStringList lines;                 // the lines before "/END" (or before "/PASS NO"), as text
    std::optional<bool> codeConfirmed; // "/CODCONF": false when its value is "NO"
    std::optional<QString> createdOn;  // "/DATAIN"
    QStringList messages;              // "/MSG_DLG" texts, in order
    QList<ReplyAttachment> attachments;
    qint64 dataOffset = 0; // where the first attachment starts
};

// Reads the head of the reply from the device's start. `ownName` is the reply
// file's name: no attachment may take it. Attachment names must be bare file
// names; sizes non-negative decimals whose sum fits after "/END".
ReplyHead readReplyHead(QIODevice &reply, const QByteArray &ownName);

// Where the attachments go, one after another; nothing is kept unless
// commit() is reached.
class AttachmentSink
{
public:
    virtual ~AttachmentSink() = default;
    virtual bool begin(const QByteArray &name) = 0;
    virtual bool write(const char *data, qint64 size) = 0;
    virtual bool end() = 0;
    virtual bool commit() = 0;
    virtual void discard() = 0;
};

// Copies each attachment of a usable head into the sink; on any failure the
// sink discards everything and the answer is false.
bool extractAttachments(QIODevice &reply, const ReplyHead &head, AttachmentSink &sink);

// Writes attachments into a folder: each under a temporary name first, all
// renamed to their own names once every one is complete.
class FolderSink : public AttachmentSink
{
public:
    explicit FolderSink(QString folder);
    ~FolderSink() override;
    bool begin(const QByteArray &name) override;
    bool write(const char *data, qint64 size) override;
    bool end() override;
    bool commit() override;
    void discard() override;

private:
    struct Part;
    QString m_folder;
    QList<Part *> m_parts;
};

} // namespace backup::remote
