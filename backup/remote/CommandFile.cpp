// Writing the request file.
#include "backup/remote/CommandFile.h"

#include "platform/dbase/DbfTable.h"
#include "platform/file/ReplacingDevice.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace backup::remote {

namespace {

// The line is appended even when a character does not convert; only the returned flag tells, so
// callers must gather it.
bool appendLine(QByteArray &out, const QString &line)
{
    bool ok = false;
    out += QByteArray::fromStdString(platform::utf8ToCp1250(line.toStdString(), &ok));
    out += "\r\n";
    return ok;
}

// Copies in blocks of 65536 bytes, so a large attachment is never held in memory whole.
bool copyInto(QIODevice &to, const QString &from)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const qint64 expected = source.size();
    qint64 copied = 0;
    QByteArray chunk;
    while (!(chunk = source.read(1 << 16)).isEmpty()) {
        if (to.write(chunk) != chunk.size())
            return false;
        copied += chunk.size();
    }
    // The "#ATTACH" line already announced the size: anything else breaks the request.
    return source.error() == QFileDevice::NoError && copied == expected;
}

} // namespace

// "/DEL" with "12" gives "/DEL 12"; an empty value leaves no blank at the end.
QString commandLine(const QString &command, const QString &value)
{
    return value.isEmpty() ? command : command + QLatin1Char(' ') + value;
}

// The whole head is built in memory first, so a line that cp1250 cannot hold is found before the
// file is opened.
bool writeCommandFile(const QString &path, const QStringList &lines, const QStringList &attachments)
{
    QByteArray head;
    bool ok = true;
    for (const QString &line : lines)
        ok = appendLine(head, line) && ok;
    // The files whose bytes follow the head, in the order of their "#ATTACH" lines. Both come from
    // this one loop, so a skipped file has neither line nor bytes.
    QStringList present;
    for (const QString &attachment : attachments) {
        const QFileInfo info(attachment);
        if (!info.isFile())
            continue;
        present.append(attachment);
        ok = appendLine(head, QStringLiteral("#ATTACH %1 : %2").arg(info.fileName()).arg(info.size())) && ok;
    }
    // Plain ASCII, so its result needs no check.
    appendLine(head, QStringLiteral("/END"));

    // Through the checked writer: a request cut short by a full disk is never sent.
    platform::ReplacingDevice file(path);
    if (!ok || !file.open(QIODevice::WriteOnly) || file.write(head) != head.size())
        return false;
    for (const QString &attachment : present) {
        ok = copyInto(file, attachment);
        // Pending events are handled once after each attachment, not during its copy.
        QCoreApplication::processEvents();
        if (!ok)
            return false;
    }
    // The only way to success; every earlier return leaves the file uncommitted.
    return file.commit();
}

} // namespace backup::remote
