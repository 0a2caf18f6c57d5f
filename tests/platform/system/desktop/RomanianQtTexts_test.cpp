// Qt's own dialogs speak Romanian once the program's texts are installed.
#include "platform/system/FileDialogDates.h"
#include "platform/system/RomanianQtTexts.h"
#include "platform/system/Shell.h"

#include <QTreeView>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks what Qt's own widgets show after installRomanianQtTexts() has run for the suite. textsOf
// collects the label and button texts of a dialog, which are compared with the Romanian strings
// expected and the English ones that must be absent. Other tests ask the translator object
// directly and look at the default locale and the folder chooser's columns. The last one shows a
// dialog on a temporary folder and has to process events before its rows and column widths can be
// read.
QStringList textsOf(const QWidget &widget)
{
    QStringList texts;
    for (const QLabel *label : widget.findChildren<QLabel *>())
        texts << label->text();
    for (const QAbstractButton *button : widget.findChildren<QAbstractButton *>())
        if (!button->text().isEmpty())
            texts << button->text();
    return texts;
}

class RomanianQtTextsTest : public ::testing::Test
{
protected:
    // Runs once before the suite's first test, so the tests share one application-wide
    // installation and none of them has to repeat it.
    static void SetUpTestSuite() { platform::installRomanianQtTexts(); }
};

} // namespace

TEST_F(RomanianQtTextsTest, FileDialogsSpeakRomanian)
{
    struct Case
    {
        QFileDialog::AcceptMode mode;
        QFileDialog::FileMode files;
        // Each entry must equal a whole label or button text, mnemonic ampersand included; further
        // texts in the dialog are allowed.
        QStringList expected;
    };
    const Case cases[] = {
        {QFileDialog::AcceptSave,
         QFileDialog::AnyFile,
         {"Cauta in:", "&Nume fisier:", "Fisiere de tipul:", "&Salveaza", "Renunt"}},
        {QFileDialog::AcceptOpen,
         QFileDialog::ExistingFile,
         {"Cauta in:", "&Nume fisier:", "&Deschide", "Renunt"}},
        {QFileDialog::AcceptOpen, QFileDialog::Directory, {"Cauta in:", "Dosar:", "&Alege", "Renunt"}},
    };
    // No desktop dialog may take over: it would speak the desktop's language.
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
    for (const Case &c : cases) {
        QFileDialog dialog(nullptr, QStringLiteral("Unde punem XML-ul?"));
        // Both modes are set before the texts are read because the labels depend on them: among
        // the opening dialogs, Directory turns "&Nume fisier:" into "Dosar:" and "&Deschide" into
        // "&Alege".
        dialog.setAcceptMode(c.mode);
        dialog.setFileMode(c.files);
        const QStringList texts = textsOf(dialog);
        for (const QString &expected : c.expected)
            EXPECT_TRUE(texts.contains(expected))
                << expected.toStdString() << " missing from " << texts.join(u'|').toStdString();
        // The expected list alone would not notice an English text left on some additional widget,
        // so these are looked for separately.
        for (const char *english : {"Look in:", "File &name:", "Cancel", "&Open", "&Save", "&Choose"})
            EXPECT_FALSE(texts.contains(QString::fromLatin1(english))) << english;
    }
}

TEST_F(RomanianQtTextsTest, MessageBoxButtonsAndTheEditMenuSpeakRomanian)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmare"), QStringLiteral("Stergeti?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Da"));
    EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("&Nu"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Renunt"));

    QLineEdit edit;
    // createStandardContextMenu() hands the menu to the caller, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList entries;
    // An action's text may carry its shortcut after a tab, which section() cuts off:
    // "&Taie\tCtrl+X" gives "&Taie". The comparison below is exact in order as well as content.
    for (const QAction *action : menu->actions())
        if (!action->isSeparator())
            entries << action->text().section(u'\t', 0, 0);
    EXPECT_EQ(entries, (QStringList{"&Anuleaza", "&Refa", "&Taie", "&Copiaza", "&Lipeste", "Sterge",
                                    "Selecteaza tot"}));
}

TEST_F(RomanianQtTextsTest, UnknownTextsAreLeftToQt)
{
    // A separate object is asked directly, so Qt's own fallback to the source text cannot hide a
    // wrong answer. "&Open" under another context or under none shows that the source text alone
    // is not enough for a match.
    platform::RomanianQtTexts texts;
    EXPECT_TRUE(texts.translate("QFileDialog", "Some text Qt may add one day").isEmpty());
    EXPECT_TRUE(texts.translate("QOtherContext", "&Open").isEmpty());
    EXPECT_TRUE(texts.translate(nullptr, "&Open").isEmpty());
}

// The folder chooser shows names and dates, no size or type columns to cut or leave in English; the
// default language of the program is Romanian.
TEST_F(RomanianQtTextsTest, TheFolderChooserAndTheDefaultLanguage)
{
    EXPECT_EQ(QLocale().language(), QLocale::Romanian);
    EXPECT_EQ(QLocale().monthName(12), QStringLiteral("decembrie"));
    const std::unique_ptr<QFileDialog> dialog = platform::folderDialog(nullptr, QStringLiteral("Alegeti"));
    // "treeView" is the object name Qt gives the detail view inside its own dialog. Its columns
    // are name (0), size (1), type (2) and modification date (3).
    auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(details, nullptr);
    EXPECT_FALSE(details->isColumnHidden(0));
    EXPECT_TRUE(details->isColumnHidden(1));
    EXPECT_TRUE(details->isColumnHidden(2));
    EXPECT_FALSE(details->isColumnHidden(3));
}

// Whatever the system's language, a file dialog dates its files as the program does: day, month and
// year in figures, then the time, never an English month name.
TEST_F(RomanianQtTextsTest, FileDialogsDateTheirFilesInFigures)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Arhiva.ixo")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file must still be open for setFileTime(). Single-digit day and month test both order
    // and padding: 5 March must read 05.03, not 03.05 or 5.3.
    ASSERT_TRUE(
        file.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7)), QFileDevice::FileModificationTime));
    file.close();

    QFileDialog dialog(nullptr, QStringLiteral("Indicati salvarea precedenta Ixo."), dir.path());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(details, nullptr);
    EXPECT_NE(qobject_cast<platform::FileDialogDates *>(details->itemDelegateForColumn(3)), nullptr);
    // The index is looked up anew on each call because the model may still be adding rows. It is
    // invalid until the file's name appears in column 0.
    const auto row = [&] {
        const QModelIndex root = details->rootIndex();
        for (int r = 0; r < details->model()->rowCount(root); ++r)
            if (details->model()->index(r, 0, root).data().toString() == QStringLiteral("Arhiva.ixo"))
                return details->model()->index(r, 3, root);
        return QModelIndex();
    };
    // The file model reads the folder on a thread of its own.
    QElapsedTimer waited;
    waited.start();
    // Rows found by the other thread enter the model only while events are processed here. The
    // ten-second limit turns a missing row into a failed assertion instead of a hang.
    while (!row().isValid() && waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(row().isValid());
    EXPECT_EQ(platform::FileDialogDates::Text(row()), QStringLiteral("05.03.2024 14:07"));
    EXPECT_EQ(platform::FileDialogDates::Text(QModelIndex()), QString());
    // Whole in the column, however narrow the dialog: the names give up the room.
    for (const int width : {700, 420}) {
        dialog.resize(width, 360);
        // Lets the resize and the layout that follows it reach the view before its column widths
        // are read.
        QApplication::processEvents();
        // QTreeView redeclares sizeHintForColumn() as protected; through the base class it is
        // public, and the virtual call still reaches the tree's version.
        EXPECT_GE(details->columnWidth(3), static_cast<QAbstractItemView *>(details)->sizeHintForColumn(3))
            << width;
        // Independent of the delegate's own size hint: the column must be strictly wider than the
        // bare text.
        EXPECT_GT(details->columnWidth(3),
                  details->fontMetrics().horizontalAdvance(QStringLiteral("05.03.2024 14:07")))
            << width;
    }
    dialog.hide();
}
