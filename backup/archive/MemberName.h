// Names that come from an archive or a reply file: only a bare file name may
// be joined to a folder, whatever the archive or the server claims.
#pragma once

#include <QByteArray>

namespace backup {

// Longest name an archive member carries (its length is one byte).
inline constexpr int kMaxMemberNameBytes = 255;

// A bare file name in cp1250 bytes: 1 to 255 bytes, no "/", "\", ":", NUL or
// other control character, and neither "." nor "..".
bool isBareMemberName(const QByteArray &cp1250);

// The data layer's own files in a data folder ("quenta.journal", "quenta.lock" and the
// index folder "quenta.index", in any letter case): no archive member and no received
// file may take such a name, since the next reader of the folder would act on it.
bool isReservedMemberName(const QByteArray &cp1250);

// Two names that are one file on a Windows folder: equal without regard to
// letter case (cp1250 letters, diacritics included).
bool sameMemberName(const QByteArray &a, const QByteArray &b);

} // namespace backup
