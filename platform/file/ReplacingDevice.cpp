// The device over ReplacingFile and the Qt whole-file call.
#include "platform/file/ReplacingDevice.h"

#include <QFile>

namespace platform {

namespace {

std::string nativePath(const QString &path)
{
    // The path becomes the bytes the system uses for file names, which ReplacingFile hands to its
    // file calls unchanged.
    return QFile::encodeName(path).toStdString();
}

} // namespace

ReplacingDevice::ReplacingDevice(QString path, ReplacingFile::Options options)
    : m_path(std::move(path)), m_options(options)
{
}

ReplacingDevice::~ReplacingDevice()
{
    close();
}

bool ReplacingDevice::open(OpenMode mode)
{
    // ReadWrite, Append and Text each carry a bit outside the mask and are refused, as is a device
    // already open.
    if (isOpen() || (mode & ~(WriteOnly | Truncate | Unbuffered)) != 0 || !(mode & WriteOnly))
        return false;
    m_file = std::make_unique<ReplacingFile>(nativePath(m_path), m_options);
    // The constructor has already tried to create the temporary file, so a bad folder shows here;
    // m_file is kept for error().
    if (m_file->failed()) {
        setErrorString(error());
        return false;
    }
    // Unbuffered: ReplacingFile gathers small writes itself and checks each one.
    return QIODevice::open(WriteOnly | Unbuffered);
}

void ReplacingDevice::close()
{
    if (m_file && !m_file->committed())
        m_file->discard();
    if (isOpen())
        QIODevice::close();
}

bool ReplacingDevice::commit()
{
    if (!isOpen() || !m_file)
        return false;
    const bool ok = m_file->commit();
    if (!ok)
        setErrorString(error());
    // The base close suffices, since commit() has settled the temporary file; a second commit()
    // then finds the device closed and answers false.
    QIODevice::close();
    return ok;
}

QString ReplacingDevice::error() const
{
    return m_file ? QString::fromLocal8Bit(m_file->error()) : QString();
}

qint64 ReplacingDevice::readData(char *, qint64)
{
    return -1;
}

qint64 ReplacingDevice::writeData(const char *data, qint64 size)
{
    // A block is accepted whole or refused, so no partial count is returned.
    if (!m_file || !m_file->write(data, static_cast<std::size_t>(size))) {
        setErrorString(error());
        return -1;
    }
    return size;
}

bool replaceFile(const QString &path, QByteArrayView bytes, QString *error, ReplacingFile::Options options)
{
    std::string why;
    // The std::string path selects the ReplacingFile overload, so this does not call itself.
    const bool ok = replaceFile(nativePath(path), std::string_view(bytes.data(), std::size_t(bytes.size())),
                                &why, options);
    if (!ok && error)
        *error = QString::fromLocal8Bit(why);
    return ok;
}

} // namespace platform
