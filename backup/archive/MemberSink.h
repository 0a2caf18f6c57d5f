// Where the archive reader puts the members: files in a folder, or memory
// (for listing and fuzzing).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <memory>

namespace platform {
class ReplacingDevice;
}

namespace backup {

class FileOps;

class MemberSink
{
public:
    virtual ~MemberSink() = default;
    // Bytes the sink can still take; the reader refuses members beyond it.
    virtual qint64 room() const = 0;
    // A new member, its name already checked as a bare, unique name.
    virtual bool begin(const QByteArray &name, qint64 size) = 0;
    virtual bool write(const char *data, qint64 size) = 0;
    // The member is complete and checked.
    virtual bool finish() = 0;
    // The member failed: whatever it wrote is dropped.
    virtual void abandon() = 0;
};

// Keeps each member's name and, when asked, its bytes.
class MemorySink : public MemberSink
{
public:
    struct Member
    {
        QByteArray name;
        QByteArray data;
    };
    explicit MemorySink(bool keepData, qint64 room = qint64(1) << 62) : m_keepData(keepData), m_room(room) {}
    qint64 room() const override { return m_room; }
    bool begin(const QByteArray &name, qint64 size) override;
    bool write(const char *data, qint64 size) override;
    bool finish() override { return true; }
    void abandon() override;
    const QList<Member> &members() const { return m_members; }

private:
    bool m_keepData;
    qint64 m_room;
    QList<Member> m_members;
};

// Writes each member as a file of the folder, under its cp1250 name shown as
// UTF-8, through the checked writer: a member is in place only once it is whole
// on disk. The folder must exist; a name already there is refused.
class FolderSink : public MemberSink
{
public:
    FolderSink(const QString &folder, FileOps &ops);
    ~FolderSink() override;
    qint64 room() const override;
    bool begin(const QByteArray &name, qint64 size) override;
    bool write(const char *data, qint64 size) override;
    bool finish() override;
    void abandon() override;

private:
    QString m_folder;
    FileOps &m_ops;
    std::unique_ptr<platform::ReplacingDevice> m_file;
};

// A cp1250 member name as the file name it becomes here.
QString memberFileName(const QByteArray &cp1250);

} // namespace backup
