// What the grid asks of an item model beyond display texts. A model that answers none of these
// roles still shows: field kinds are then taken from the values.
//
// Horizontal header data:  Qt::DisplayRole   the field name (columns find their field by it)
//                          kFieldKindRole    the field kind as text: "STRING", "INTEGER", "FLOAT",
//                                            "BOOLEAN", "DATE", "MEMO", "BLOB", "GRAPHIC", "OLE", "BYTES"
//                          kFieldSizeRole    the field's declared width (bytes of a text field)
//                          kDisplayWidthRole characters the display text takes at most; the
//                                            column's default width comes from it
//                          Qt::TextAlignmentRole  the column's alignment (numbers to the right)
//                          kLookupListRole   a lookup field's values (a QStringList); a field that
//                                            answers a list is a lookup field
// Cell data:               Qt::DisplayRole   the display text; Qt::EditRole the value
//                          kRowIdRole        the record id used to find a row again after a refresh;
//                                            LocateId asks QAbstractItemModel::match for it, which a
//                                            model that reads rows lazily answers its own way
#pragma once

#include <QString>
#include <QVariant>

namespace controls {

constexpr int kFieldKindRole = Qt::UserRole;
constexpr int kFieldSizeRole = Qt::UserRole + 1;
constexpr int kRowIdRole = Qt::UserRole + 2;
constexpr int kDisplayWidthRole = Qt::UserRole + 3;
constexpr int kLookupListRole = Qt::UserRole + 4;

enum class FieldKind { String, Integer, Float, Boolean, Date, Memo, Blob, Graphic, Ole, Bytes };

FieldKind fieldKindFromText(const QString &text, FieldKind fallback = FieldKind::String);
// The kind a bare value suggests when the model names none.
FieldKind fieldKindOfValue(const QVariant &value);
// BLOB kinds: shown as glyphs, opened by the BLOB editor.
bool isBlobKind(FieldKind kind);

} // namespace controls
