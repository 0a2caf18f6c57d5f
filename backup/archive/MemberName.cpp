// The bare-name rule shared by the archive reader and the remote-copy replies.
#include "backup/archive/MemberName.h"

#include "platform/dbase/DbfJournal.h"
#include "platform/dbase/DbfTable.h"
#include "platform/dbase/FolderLock.h"
#include "platform/sql/IndexStore.h"

#include <QString>

namespace backup {

bool isBareMemberName(const QByteArray &cp1250)
{
    if (cp1250.isEmpty() || cp1250.size() > kMaxMemberNameBytes)
        return false;
    if (cp1250 == "." || cp1250 == "..")
        return false;
    for (const char c : cp1250) {
        // Where char is signed, a cp1250 letter from 0x80 up would be negative and fail the test
        // against 0x20 without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':')
            return false;
    }
    return true;
}

bool isReservedMemberName(const QByteArray &cp1250)
{
    return sameMemberName(cp1250, QByteArray(platform::DbfJournal::fileName)) ||
           sameMemberName(cp1250, QByteArray(platform::FolderLock::fileName)) ||
           sameMemberName(cp1250, QByteArray(platform::IndexStore::kFolderName));
}

bool sameMemberName(const QByteArray &a, const QByteArray &b)
{
    // Decoded before comparing, since folding case on the raw bytes would miss letters outside
    // ASCII: 0xAA and 0xBA are the capital and small s with cedilla, and match only as Unicode
    // text.
    const QString left = QString::fromStdString(platform::cp1250ToUtf8(a.toStdString()));
    const QString right = QString::fromStdString(platform::cp1250ToUtf8(b.toStdString()));
    return left.compare(right, Qt::CaseInsensitive) == 0;
}

} // namespace backup
