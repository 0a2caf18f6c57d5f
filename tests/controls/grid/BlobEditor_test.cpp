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
#include <optional>

using namespace controls;

namespace {

// Runs the action on the BLOB editor once it is up as the modal window, while the watch lives. The
// watch's timer goes with it: a case whose editor never opens leaves nothing behind that could
// close the editor of the next case.
class EditorWatch
{
public:
    explicit EditorWatch(std::function<void(BlobEditor &)> action) : m_action(std::move(action))
    {
        // ShowBlobEditor does not return until the dialog is closed, so the watch has to exist
        // before the call. Its timer fires inside the dialog's own event loop and tries again
        // until the active modal window is a BlobEditor.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *editor = qobject_cast<BlobEditor *>(QApplication::activeModalWidget());
            if (!editor)
                return;
            // Stopped before the action runs, so that an event loop started by the action cannot
            // run it a second time.
            m_timer.stop();
            m_seen = true;
            m_action(*editor);
        });
        m_timer.start(0);
    }
    bool seen() const { return m_seen; }

private:
    std::function<void(BlobEditor &)> m_action;
    // Declared after m_action and so destroyed before it: the timer cannot fire into a function
    // that is already gone.
    QTimer m_timer;
    bool m_seen = false;
};

// The editor's reject, for the cases where it must not open at all.
void closeIt(BlobEditor &editor)
{
    // Ends the modal call, so an editor that opens by mistake shows up as a failed check on seen()
    // instead of a test that hangs.
    editor.reject();
}

class BlobEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The sides differ, so a picture that came back with width and height swapped would fail
        // the size checks.
        QImage red(40, 20, QImage::Format_RGB32);
        red.fill(Qt::red);
        jpeg = encodeJpeg(red);
        model.setColumnCount(4);
        model.setRowCount(1);
        model.setHorizontalHeaderLabels(
            {QStringLiteral("IDOM"), QStringLiteral("NUMEP"), QStringLiteral("OBS"), QStringLiteral("POZA")});
        // The field kind in the header decides which page a column gets: MEMO for text, GRAPHIC
        // for a picture. Column 0 has no kind, and column 1 is a STRING whose value fills its 255
        // characters.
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
    // Declared after the model, so the grid is destroyed first and does not outlive the data it
    // shows.
    TListGrid grid;
};

} // namespace

TEST_F(BlobEditorTest, ShortTextDoesNotOpenTheEditorAMemoDoes)
{
    grid.SetCurrentColumnIndex(1);
    {
        // The inner scope ends this watch before the next one starts; otherwise its timer would
        // still be running and could reject the memo editor.
        const EditorWatch closer(closeIt);
        grid.ShowBlobEditor();
        EXPECT_FALSE(closer.seen()) << "a string field of 255 characters";
    }

    grid.SetCurrentColumnIndex(2);
    QString shown;
    QString caption;
    // Runs while ShowBlobEditor is still blocked. What the checks after the call need is copied to
    // locals, because the editor is only known to exist in here.
    const EditorWatch watch([&](BlobEditor &editor) {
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
    // OK writes the text into the model and leaves the grid in the edit state.
    EXPECT_EQ(grid.State(), DataState::Edit);
}

TEST_F(BlobEditorTest, CancelChangesNothing)
{
    grid.SetCurrentColumnIndex(2);
    // Taken before the editor opens, so the test compares with the real starting state instead of
    // assuming one.
    const DataState before = grid.State();
    const EditorWatch watch([](BlobEditor &editor) {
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
    // A watch cannot be copied or moved, as it holds a QTimer and its lambda captures this. The
    // optional lets the second emplace destroy the first watch and build the next in its place.
    std::optional<EditorWatch> watch;
    watch.emplace([&](BlobEditor &editor) {
        size = editor.picture().size();
        EXPECT_FALSE(editor.memo()->isVisible());
        editor.okButton()->click();
    });
    grid.ShowBlobEditor();
    EXPECT_EQ(size, QSize(40, 20));
    // Pressing OK without touching the picture still has to leave a JPEG of 40 x 20 in the cell.
    const QByteArray stored = model.index(0, 3).data(Qt::EditRole).toByteArray();
    EXPECT_TRUE(isJpeg(stored)) << "a JPEG picture goes back as JPEG";
    EXPECT_EQ(decodeJpeg(stored).size(), QSize(40, 20));

    grid.Columns()[3]->ReadOnly = true;
    // Starts as true so that the final check also fails when the editor never opens and the action
    // does not run.
    bool okEnabled = true;
    watch.emplace([&](BlobEditor &editor) {
        okEnabled = editor.okButton()->isEnabled();
        editor.cancelButton()->click();
    });
    grid.ShowBlobEditor();
    EXPECT_FALSE(okEnabled);
}

TEST_F(BlobEditorTest, DoubleClickOpensTheEditorWithoutAFormHandler)
{
    grid.SetCurrentColumnIndex(2);
    // The grid needs a size and has to be shown so that the cell has a place to click; visualRect
    // gives it in viewport coordinates, which is why the click goes to the viewport.
    grid.resize(400, 120);
    grid.show();
    const EditorWatch watch([](BlobEditor &editor) { editor.cancelButton()->click(); });
    const QPoint cell = grid.visualRect(model.index(0, 2)).center();
    // The click returns after the editor has closed, since the dialog runs inside the handling of
    // the event. No handler is set on the grid here.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    EXPECT_TRUE(watch.seen());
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
    // The column index must be greater than the fixed count: 0 > 0 and 1 > 1 fail, while 1 > 0 and
    // 2 > 1 pass.
    const Case cases[] = {{0, 0, false}, {0, 1, true}, {1, 1, false}, {1, 2, true}};
    for (const Case &c : cases) {
        TListGrid grid;
        grid.setModel(&memos);
        grid.SetFixedCols(c.fixed);
        grid.SetCurrentColumnIndex(c.column);
        // A new watch for each case starts with seen() false, so an editor opened in an earlier
        // case cannot count for this one.
        const EditorWatch closer(closeIt);
        grid.ShowBlobEditor();
        EXPECT_EQ(closer.seen(), c.opens) << c.fixed << " fixed, column " << c.column;
    }
}
