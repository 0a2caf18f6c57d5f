// Field kinds named by the model, or guessed from the values it hands out.
#include "controls/grid/GridRoles.h"

#include <QByteArray>

namespace controls {

// Turns a kind name or a bare value into a FieldKind, and tells which kinds count as BLOBs. The
// functions keep no state and report no failure: an unknown name gives the caller's fallback, an
// unlisted value type gives String.
FieldKind fieldKindFromText(const QString &text, FieldKind fallback)
{
    static const struct
    {
        const char *name;
        FieldKind kind;
    } names[] = {{"STRING", FieldKind::String}, {"INTEGER", FieldKind::Integer},
                 {"FLOAT", FieldKind::Float},   {"BOOLEAN", FieldKind::Boolean},
                 {"DATE", FieldKind::Date},     {"MEMO", FieldKind::Memo},
                 {"BLOB", FieldKind::Blob},     {"GRAPHIC", FieldKind::Graphic},
                 {"OLE", FieldKind::Ole},       {"BYTES", FieldKind::Bytes}};
    // The whole name has to match, in upper or lower case: "memo" gives Memo, while "MEMO " with a
    // trailing space gives the fallback.
    for (const auto &n : names)
        if (text.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.kind;
    return fallback;
}

FieldKind fieldKindOfValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return FieldKind::Boolean;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return FieldKind::Integer;
    case QMetaType::Double:
        return FieldKind::Float;
    case QMetaType::QDate:
        return FieldKind::Date;
    case QMetaType::QByteArray:
        return FieldKind::Blob;
    case QMetaType::QImage:
    case QMetaType::QPixmap:
        return FieldKind::Graphic;
    // An invalid QVariant also ends here as String. Memo, Ole and Bytes never come from a value,
    // only from a kind name.
    default:
        return FieldKind::String;
    }
}

bool isBlobKind(FieldKind kind)
{
    return kind == FieldKind::Memo || kind == FieldKind::Blob || kind == FieldKind::Graphic ||
           kind == FieldKind::Ole || kind == FieldKind::Bytes;
}

} // namespace controls
