// xlsdump --cells and --layout on every corpus workbook agree with what
// python3-xlrd reads (xlrdcheck.py prints it in the same line format), and the
// picture types with the BIFF walk recorded beside each workbook.
#include "Sheet_fixture.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace sheet_test;

namespace {

// Runs the reference script and hands back its exit status and both outputs, so callers can tell a
// script that failed from one that disagrees. For "cells" and "layout" the file is the workbook
// itself; for "blips" it is the JSON reading recorded beside it.
ToolRun Xlrd(const QString &mode, const QString &file)
{
    return RunTool("/usr/bin/python3",
                   {QStringLiteral(QUENTA_SOURCE_DIR "/tests/spreadsheet/sheet/xlrdcheck.py"), mode, file});
}

QStringList Lines(const QString &text)
{
    // Dropping empty parts removes the piece after the last newline, so a text of two ended lines
    // gives two entries. Blank lines vanish as well, on both sides of a comparison.
    return text.split('\n', Qt::SkipEmptyParts);
}

QStringList CorpusBooks()
{
    QStringList books;
    const QDir dir(QStringLiteral(QUENTA_CORPUS_DIR "/xls"));
    // The workbooks whose reference reading is carried beside them; the fixtures of other tests
    // are checked against xlrd by those tests.
    for (const QString &name : dir.entryList({"*.xls"}, QDir::Files, QDir::Name))
        if (dir.exists(name + ".json") || dir.exists(name + ".json.gz"))
            books << dir.filePath(name);
    return books;
}

TEST(XlsdumpCells, EveryCorpusCellAgreesWithXlrd)
{
    const QStringList books = CorpusBooks();
    // With no books the loop would run zero times and the test would pass having compared nothing.
    ASSERT_FALSE(books.isEmpty());
    for (const QString &book : books) {
        SCOPED_TRACE(book.toStdString());
        const ToolRun ours = Xlsdump({"--cells", book});
        ASSERT_EQ(ours.status, 0) << ours.err.toStdString();
        const ToolRun theirs = Xlrd("cells", book);
        ASSERT_EQ(theirs.status, 0) << theirs.err.toStdString();
        const QStringList a = Lines(ours.out), b = Lines(theirs.out);
        // Lines are paired by position below, so the counts must agree before b is indexed with
        // a's index.
        ASSERT_EQ(a.size(), b.size());
        int mismatches = 0;
        // At most five mismatches are reported for a workbook; the count starts again with the
        // next one.
        for (qsizetype i = 0; i < a.size() && mismatches < 5; ++i) {
            const QStringList x = a[i].split('\t'), y = b[i].split('\t');
            // The fixed field count guards the indexing up to [3] below. An empty field still
            // counts, since this split keeps empty parts.
            ASSERT_EQ(x.size(), 4) << a[i].toStdString();
            ASSERT_EQ(y.size(), 4) << b[i].toStdString();
            // A formula's type is its cached result's, marked with "f".
            const QString type = x[1].startsWith('f') ? x[1].mid(1) : x[1];
            // A formula with a numeric result has type "fn" here and "n" from xlrd; without its
            // "f" the two compare equal.
            bool same = x[0] == y[0] && type == y[1];
            if (same && type == "n")
                same = x[2].toDouble() == y[2].toDouble(); // both shortest round-trip forms: exact
            else if (same)
                same = x[2] == y[2];
            // A "?" from xlrd exempts only the fourth field; the first three must have matched
            // already.
            if (same && y[3] != "?")
                same = x[3] == y[3];
            if (!same) {
                ++mismatches;
                ADD_FAILURE() << "xlsdump: " << a[i].toStdString() << "\nxlrd:    " << b[i].toStdString();
            }
        }
    }
}

TEST(XlsdumpLayout, MergedBreaksNotesAndLinksAgreeWithXlrdAndPicturesWithTheWalk)
{
    const QStringList books = CorpusBooks();
    ASSERT_FALSE(books.isEmpty());
    for (const QString &book : books) {
        SCOPED_TRACE(book.toStdString());
        const ToolRun ours = Xlsdump({"--layout", book});
        ASSERT_EQ(ours.status, 0) << ours.err.toStdString();
        QStringList features, pictures;
        for (const QString &line : Lines(ours.out)) {
            const QStringList fields = line.split('\t');
            // A line without a second field gives an empty string here rather than an out-of-range
            // access, and so stays among the features. Pictures are set apart because their
            // reference is the recorded walk, not xlrd's layout.
            if (fields.value(1) == "picture")
                pictures << fields.mid(2).join('\t');
            else
                features << line;
        }
        const ToolRun theirs = Xlrd("layout", book);
        ASSERT_EQ(theirs.status, 0) << theirs.err.toStdString();
        // Features must agree in order as well as in content.
        EXPECT_EQ(features, Lines(theirs.out));

        // CorpusBooks lists a workbook only when one of these two files exists; the uncompressed
        // one is preferred.
        const QString json = QFile::exists(book + ".json") ? book + ".json" : book + ".json.gz";
        const ToolRun walk = Xlrd("blips", json);
        ASSERT_EQ(walk.status, 0) << walk.err.toStdString();
        QStringList expected = Lines(walk.out);
        // Both lists are sorted because the order of pictures is not compared. Duplicates still
        // count: two equal pictures need two equal lines.
        expected.sort();
        pictures.sort();
        EXPECT_EQ(pictures, expected);
    }
}

TEST(XlsdumpCells, ErrorsGoToStandardErrorWithStatusOne)
{
    const QString missing = QDir::temp().filePath("xlsdump-no-such-file.xls");
    for (const char *mode : {"--cells", "--layout"}) {
        const ToolRun run = Xlsdump({mode, missing});
        EXPECT_EQ(run.status, 1) << mode;
        EXPECT_TRUE(run.out.isEmpty()) << mode;
        // One newline means one line of error, with no second message after it.
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith("xlsdump: ")) << run.err.toStdString();
    }
}

} // namespace
