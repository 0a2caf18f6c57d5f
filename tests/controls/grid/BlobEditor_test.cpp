// The BLOB editor as the grid opens it: which fields open it, memo and picture pages, OK and Cancel.
#include "grid_fixture.h"

#include "controls/grid/BlobEditor.h"
#include "controls/grid/JpegCodec.h"
#include "controls/grid/TListGrid.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace controls;

namespace {

// Runs the action on the BLOB editor once it is up as the modal window; gives up after a while.
void whenEditorShows(std::function<void(BlobEditor &)> action, int attempts = 500)
{
    QTimer::singleShot(0, [action, attempts] {
        auto *editor = qobject_cast<BlobEditor *>(QApplication::activeModalWidget());
        if (!editor) {
            if (attempts > 0)
                whenEditorShows(action, attempts - 1);
            return;
        }
        action(*editor);
    });
}

class BlobEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QImage red(40, 20, QImage::Format_RGB32);
        red.fill(Qt::red);
        jpeg = encodeJpeg(red);
        model.setColumnCount(4);
        model.setRowCount(1);
        model.setHorizontalHeaderLabels(
            {QStringLiteral("IDOM"), QStringLiteral("NUMEP"), QStringLiteral("OBS"), QStringLiteral("POZA")});
        model.setHeaderData(1, Qt::Horizontal, QStringLiteral("STRING"), kFieldKindRole);
        model.setHeaderData(1, Qt::Horizontal, 255, kFieldSizeRole);
        model.setHeaderData(2, Qt::Horizontal, QStringLiteral("MEMO"), kFieldKindRole);
        model.setHeaderData(3, Qt::Horizontal, QStringLiteral("GRAPHIC"), kFieldKindRole);
        model.setData(model.index(0, 0), 1);
        model.setData(model.index(0, 1), QString(255, QLatin1Char('x')));
        model.setData(model.index(0, 2), QStringLiteral("prima linie\na doua linie"));
        model.setData(model.index(0, 3), jpeg);
        grid.setModel(&model);
    }

    QByteArray jpeg;
    QStandardItemModel model;
    TListGrid grid;
};

} // namespace

TEST_F(BlobEditorTest, ShortTextDoesNotOpenTheEditorAMemoDoes)
{
    bool opened = false;
    grid.SetCurrentColumnIndex(1);
    QTimer::singleShot(50, [&] {
        if (auto *editor = qobject_cast<BlobEditor *>(QApplication::activeModalWidget())) {
            opened = true;
            editor->reject();
        }
    });
    grid.ShowBlobEditor();
    QApplication::processEvents();
    EXPECT_FALSE(opened) << "a string field of 255 characters";

    grid.SetCurrentColumnIndex(2);
    QString shown;
    QString caption;
    whenEditorShows([&](BlobEditor &editor) {
        shown = editor.memo()->toPlainText();
        caption = editor.windowTitle();
        EXPECT_TRUE(editor.okButton()->isEnabled());
        editor.memo()->setPlainText(QStringLiteral("text nou"));
        editor.okButton()->click();
    });
    grid.ShowBlobEditor();
    EXPECT_EQ(shown, QStringLiteral("prima linie\na doua linie"));
    EXPECT_EQ(caption, QStringLiteral("OBS"));
    EXPECT_EQ(model.index(0, 2).data().toString(), QStringLiteral("text nou"));
    EXPECT_EQ(grid.State(), DataState::Edit);
}

TEST_F(BlobEditorTest, CancelChangesNothing)
{
    grid.SetCurrentColumnIndex(2);
    const DataState before = grid.State();
    whenEditorShows([](BlobEditor &editor) {
        editor.memo()->setPlainText(QStringLiteral("aruncat"));
        editor.cancelButton()->click();
    });
    grid.ShowBlobEditor();
    EXPECT_EQ(model.index(0, 2).data().toString(), QStringLiteral("prima linie\na doua linie"));
    EXPECT_EQ(grid.State(), before);
}

TEST_F(BlobEditorTest, PicturePageAndReadOnlyColumn)
{
    grid.SetCurrentColumnIndex(3);
    QSize size;
    whenEditorShows([&](BlobEditor &editor) {
        size = editor.picture().size();
        EXPECT_FALSE(editor.memo()->isVisible());
        editor.okButton()->click();
    });
    grid.ShowBlobEditor();
    EXPECT_EQ(size, QSize(40, 20));
    const QByteArray stored = model.index(0, 3).data(Qt::EditRole).toByteArray();
    EXPECT_TRUE(isJpeg(stored)) << "a JPEG picture goes back as JPEG";
    EXPECT_EQ(decodeJpeg(stored).size(), QSize(40, 20));

    grid.Columns()[3]->ReadOnly = true;
    bool okEnabled = true;
    whenEditorShows([&](BlobEditor &editor) {
        okEnabled = editor.okButton()->isEnabled();
        editor.cancelButton()->click();
    });
    grid.ShowBlobEditor();
    EXPECT_FALSE(okEnabled);
}

TEST_F(BlobEditorTest, DoubleClickOpensTheEditorWithoutAFormHandler)
{
    grid.SetCurrentColumnIndex(2);
    grid.resize(400, 120);
    grid.show();
    bool opened = false;
    whenEditorShows([&](BlobEditor &editor) {
        opened = true;
        editor.cancelButton()->click();
    });
    const QPoint cell = grid.visualRect(model.index(0, 2)).center();
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    EXPECT_TRUE(opened);
}

// The editor opens only in a column whose index is above the fixed columns' count: with none
// fixed, never in the first column.
TEST(BlobEditorColumns, OnlyPastTheFixedColumnsAndTheFirstOfTheRest)
{
    QStandardItemModel memos(1, 3);
    memos.setHorizontalHeaderLabels({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    for (int c = 0; c < 3; ++c) {
        memos.setHeaderData(c, Qt::Horizontal, QStringLiteral("MEMO"), kFieldKindRole);
        memos.setData(memos.index(0, c), QStringLiteral("text"));
    }
    struct Case
    {
        int fixed, column;
        bool opens;
    };
    const Case cases[] = {{0, 0, false}, {0, 1, true}, {1, 1, false}, {1, 2, true}};
    for (const Case &c : cases) {
        TListGrid grid;
        grid.setModel(&memos);
        grid.SetFixedCols(c.fixed);
        grid.SetCurrentColumnIndex(c.column);
        bool opened = false;
        QTimer::singleShot(50, [&] {
            if (auto *editor = qobject_cast<BlobEditor *>(QApplication::activeModalWidget())) {
                opened = true;
                editor->reject();
            }
        });
        grid.ShowBlobEditor();
        QApplication::processEvents();
        EXPECT_EQ(opened, c.opens) << c.fixed << " fixed, column " << c.column;
    }
}
