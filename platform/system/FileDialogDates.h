// The "Modificat" column of Qt's file dialogs in the program's date notation: Qt writes it in the
// system's short format, which speaks English under a C or English locale ("13 Dec 2026").
#pragma once

#include <QStyledItemDelegate>

class QTreeView;

namespace platform {

class FileDialogDates : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // When the file of a dialog's row was last changed, "dd.MM.yyyy HH:mm"; empty for a row that
    // is not a file's.
    static QString Text(const QModelIndex &index);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

// The details of a file dialog: the dates as wide as they are, whole however narrow the dialog,
// and the names taking the room left.
void fitNamesAndDates(QTreeView *details);

// Every file dialog of the application shows its dates so, and so wide, from the moment it appears.
void installFileDialogDates();

} // namespace platform
