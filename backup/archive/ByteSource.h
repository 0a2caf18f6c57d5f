// Where the archive reader takes its bytes from: a file or memory.
#pragma once

#include <QByteArray>
#include <QFile>

namespace backup {

class FileOps;

class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Up to `max` bytes; 0 at the end, -1 on a read error.
    virtual qint64 read(char *data, qint64 max) = 0;
    // Total length, known before reading: it bounds the member count.
    virtual qint64 size() const = 0;
    // Moves the next read to a position within the size; false when it cannot.
    virtual bool seek(qint64 position) = 0;
};

class MemorySource : public ByteSource
{
public:
    explicit MemorySource(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    qint64 read(char *data, qint64 max) override;
    qint64 size() const override { return m_bytes.size(); }
    bool seek(qint64 position) override;

private:
    QByteArray m_bytes;
    qint64 m_pos = 0;
};

class FileSource : public ByteSource
{
public:
    explicit FileSource(const QString &path) : m_file(path) {}
    // False when the file cannot be opened for reading.
    bool open(FileOps &ops);
    qint64 read(char *data, qint64 max) override;
    qint64 size() const override { return m_size; }
    bool seek(qint64 position) override;

private:
    QFile m_file;
    qint64 m_size = 0;
};

} // namespace backup
