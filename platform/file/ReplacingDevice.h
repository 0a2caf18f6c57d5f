// ReplacingFile as a QIODevice, for writers that want a device (QXmlStreamWriter,
// QTextStream, QDataStream), and the whole-file call for Qt paths and bytes.
#pragma once

#include "platform/file/ReplacingFile.h"

#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <memory>

namespace platform {

// Opened write-only, it creates the temporary file; commit() puts it in place.
// close() or destruction without a commit discards what was written. Unlike
// QSaveFile, a write the system refuses fails at once and commit() reports it.
class ReplacingDevice : public QIODevice
{
public:
    explicit ReplacingDevice(QString path, ReplacingFile::Options options = {});
    ~ReplacingDevice() override;

    // Only QIODevice::WriteOnly (with or without Truncate) is accepted.
    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return true; }

    bool commit();
    // The message naming the file and the cause, empty while all is well.
    QString error() const;
    const QString &path() const { return m_path; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    QString m_path;
    ReplacingFile::Options m_options;
    std::unique_ptr<ReplacingFile> m_file;
};

// The whole file in one call; false with the message in *error when given.
bool replaceFile(const QString &path, QByteArrayView bytes, QString *error = nullptr,
                 ReplacingFile::Options options = {});

} // namespace platform
