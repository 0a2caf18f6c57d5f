// The dates of the file dialogs, put on each dialog as it is shown, whoever made it.
#include "platform/system/FileDialogDates.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>

namespace platform {

namespace {

// The column of the modification time in the file model.
constexpr int ModifiedColumn = 3;

class DialogWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QFileDialog *>(watched))
                if (auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
                    details &&
                    !qobject_cast<FileDialogDates *>(details->itemDelegateForColumn(ModifiedColumn))) {
                    details->setItemDelegateForColumn(ModifiedColumn, new FileDialogDates(details));
                    fitNamesAndDates(details);
                }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QString FileDialogDates::Text(const QModelIndex &index)
{
    QModelIndex source = index;
    while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(source.model()))
        source = proxy->mapToSource(source);
    const auto *files = qobject_cast<const QFileSystemModel *>(source.model());
    if (!files || !source.isValid())
        return {};
    return files->lastModified(source).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

void FileDialogDates::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (const QString text = Text(index); !text.isEmpty())
        option->text = text;
}

void fitNamesAndDates(QTreeView *details)
{
    // Qt sizes the dates for a shorter notation of its own and lets the names squeeze them.
    QHeaderView *header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(ModifiedColumn, QHeaderView::ResizeToContents);
}

void installFileDialogDates()
{
    static DialogWatch *watch = nullptr;
    if (!watch) {
        watch = new DialogWatch(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(watch);
    }
}

} // namespace platform
