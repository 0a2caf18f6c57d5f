// The RTF filler over small templates: fields, case, repeated rows, escaping read
// back by unrtf, brace balance, bad templates and free output names.
#include "documents/rtf/TRTFReplace.h"

#include "DocumentsTest.h"
#include "FullDisk.h"
#include "Workstation.h"
#include "frame/core/Folders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <functional>
#include <limits>

using documents::RtfEscape;
using documents::TRTFReplace;

namespace {

// Opens the document group and leaves it open: three "{" against two "}", so each template built
// on it must end with one more "}". It is a single line, because bodyLines() drops exactly one
// line as the header, and it holds no "\pard", which the nopard.rtf case relies on. The code page
// 1250 named here is the one the \'xx bytes expected below belong to.
const QByteArray Header = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0 Arial;}}\r\n";

// Each test gets its own fixture object and so its own empty folder. That is why the tests can
// share fixed names such as model.rtf and out.rtf, and why some can count the files left in the
// folder at the end.
class RtfFill : public ::testing::Test
{
protected:
    QTemporaryDir dir;

    QString path(const QString &name) const { return dir.filePath(name); }

    // Replaces a file that is already there. The ASSERT leaves only this helper, so after a failed
    // open the calling test is marked failed but runs on. The bytes are on disk when the helper
    // returns, because the QFile closes as it goes out of scope.
    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A file that cannot be opened reads as empty, so a missing document shows up in the tests as
    // a failed comparison and looks the same as an empty one.
    static QByteArray readFile(const QString &file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // A template of a header and the given body lines, closed by "}".
    void begin(TRTFReplace &rtf, const QByteArray &body)
    {
        // The body must end with its own line end, so that the closing "}" stands alone on the
        // last line. The "\pard\plain" line put in front is why filled lines start at index 1 of
        // bodyLines().
        writeFile(QStringLiteral("model.rtf"), Header + "\\pard\\plain\r\n" + body + "}\r\n");
        rtf.RTFSursa = path(QStringLiteral("model.rtf"));
        rtf.RTFDest = path(QStringLiteral("out.rtf"));
        EXPECT_TRUE(rtf.BeginDocument());
    }

    // The body lines the filler wrote after the header.
    QList<QByteArray> bodyLines() const
    {
        // Splitting at "\n" leaves a "\r" on each line, which the trimming takes off. Blank lines
        // are then removed, so comparisons made through this helper do not notice them.
        QList<QByteArray> lines = readFile(path(QStringLiteral("out.rtf"))).split('\n');
        for (QByteArray &line : lines)
            line = line.trimmed();
        lines.removeAll(QByteArray());
        // Drops the header line, so index 0 is the "\pard\plain" line in templates made by
        // begin().
        return lines.mid(1);
    }

    // The namespace must be spelled out: the bare name would find this member again and call
    // itself without end.
    static QString rtfText(const QString &file) { return documents_test::rtfText(file); }

    // The depth of the document's groups, escaped braces and backslashes not counted.
    static int unescapedBalance(const QByteArray &text)
    {
        // Only the net count is returned: 0 means as many groups opened as closed, not that they
        // nest in the right order.
        int depth = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // Skips the character after a backslash, so in "{a\}b}" the depth goes 1, then 0 at
            // the last brace only. A doubled backslash is skipped as a pair, and a brace after it
            // counts again.
            if (text[i] == '\\')
                ++i;
            else if (text[i] == '{')
                ++depth;
            else if (text[i] == '}')
                --depth;
        }
        return depth;
    }
};

// Braces in a value become parentheses and a backslash is doubled, so a value cannot open or close
// a group or start a control word.
TEST(RtfEscapeTest, NoValueBringsControlWordsOrGroups)
{
    const struct
    {
        QString value;
        QByteArray rtf;
    } cases[] = {
        {QStringLiteral("a{b}c"), "a(b)c"},
        {QStringLiteral("C:\\par"), "C:\\\\par"},
        {QStringLiteral("\u015e\u0163\u0103\u00ee\u00e2"), "\\'aa\\'fe\\'e3\\'ee\\'e2"},
        {QStringLiteral("\u20ac"), "\\'80"},
        {QStringLiteral("\u03a9"), "\\u937?"},
        {QStringLiteral("\uac00"), "\\u-21504?"},
        {QString::fromUcs4(U"\U0001F600"), "\\u-10179?\\u-8704?"},
        {QStringLiteral("\"O'Brien\" & 'x'"), "\"O'Brien\" & 'x'"},
        // Control characters print as nothing; tab and line ends stay.
        {QStringLiteral("a\u0001b\u001bc\u007fd\u001f"), "abcd"},
        {QString::fromUtf16(u"A\0B", 3), "AB"},
        {QStringLiteral("a\tb\r\nc"), "a\tb\r\nc"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RtfEscape(c.value), c.rtf) << c.value.toStdString();
}

// Names match in any case: [Data] takes the value of [DATA]. The marker's spelling can change the
// value: [NUMEP] prints capitals and [numep] prints it as given, while [CI] keeps "c.i. ab"
// although it is in capitals. Capitals are made before escaping, so \'fe turns into \'de, the byte
// of the capital letter. An empty value prints ten dots, and a marker without a field, [LIPSA],
// stays as it is.
TEST_F(RtfFill, FieldsCaseAndEmptyValues)
{
    TRTFReplace rtf;
    begin(rtf, "[NUMEP] si [numep] si [CI] si [Data]\\par\r\n"
               "[LIPSA] [GOL] [gol]\\par\r\n");
    rtf.AddField(QStringLiteral("[NUMEP]"), QStringLiteral("Ion \u0163epe\u015f"));
    rtf.AddField(QStringLiteral("[CI]"), QStringLiteral("c.i. ab"));
    rtf.AddField(QStringLiteral("[DATA]"), QStringLiteral("azi"));
    rtf.AddField(QStringLiteral("[GOL]"), QString());
    rtf.MergeRecords(1);
    ASSERT_TRUE(rtf.FinishDocument());
    EXPECT_EQ(bodyLines(), (QList<QByteArray>{"\\pard\\plain",
                                              "ION \\'deEPE\\'aa si Ion \\'feepe\\'ba si c.i. ab si azi\\par",
                                              "[LIPSA] .......... ..........\\par", "}"}));
}

// In "x[[A]]" the inner marker is filled and the outer brackets stay. The unclosed "[A " and the
// unknown "[B]" are left alone and do not hide the "[a]" after them. A name without brackets is
// found in any case too, also right before a comma or a full stop.
TEST_F(RtfFill, NamesFoundInsideOtherBracketsAndNamesWithoutBrackets)
{
    const struct
    {
        const char *name;
        QByteArray line, filled;
    } cases[] = {
        {"[A]", "x[[A]] [A [B] [a]\\par", "x[1] [A [B] 1\\par"},
        {"#SUMA", "total #suma, #SUMA.\\par", "total 1, 1.\\par"},
    };
    for (const auto &c : cases) {
        TRTFReplace rtf;
        begin(rtf, c.line + "\r\n");
        rtf.AddField(QString::fromLatin1(c.name), QStringLiteral("1"));
        rtf.MergeRecords(1);
        ASSERT_TRUE(rtf.FinishDocument());
        // value(1) gives an empty line when the document is too short, so the case fails instead
        // of reading past the end of the list.
        EXPECT_EQ(bodyLines().value(1), c.filled) << c.name;
    }
}

// Adding one name several times makes it a repeated field: the line holding it is written once per
// value, in the order added. A field with a single value, [Y], prints that value on each of these
// rows, and the line without [X] is written once.
TEST_F(RtfFill, RepeatedFieldWritesOneLinePerRow)
{
    TRTFReplace rtf;
    begin(rtf, "[X] - [Y]\\par\r\nsfarsit [Y]\\par\r\n");
    for (const char *value : {"a", "b", "c"})
        rtf.AddField(QStringLiteral("[X]"), QString::fromLatin1(value));
    rtf.AddField(QStringLiteral("[Y]"), QStringLiteral("y"));
    rtf.MergeRecords(1);
    ASSERT_TRUE(rtf.FinishDocument());
    EXPECT_EQ(bodyLines().mid(1, 4),
              (QList<QByteArray>{"a - y\\par", "b - y\\par", "c - y\\par", "sfarsit y\\par"}));
}

// A value is not searched for markers again, so "[NUME]" as the value of [NUME] is printed as
// text. With two repeated fields on a line the longer one sets the number of rows: [A] has two
// values and [B] three, so the third row prints dots for [A].
TEST_F(RtfFill, FillingNeverLoops)
{
    // A value holding its own field, and a line with two repeated fields of different lengths.
    TRTFReplace rtf;
    begin(rtf, "[NUME] [nume]\\par\r\n[A] | [B]\\par\r\n");
    rtf.AddField(QStringLiteral("[NUME]"), QStringLiteral("[NUME]"));
    rtf.AddField(QStringLiteral("[A]"), QStringLiteral("a1"));
    rtf.AddField(QStringLiteral("[A]"), QStringLiteral("a2"));
    for (const char *value : {"b1", "b2", "b3"})
        rtf.AddField(QStringLiteral("[B]"), QString::fromLatin1(value));
    rtf.MergeRecords(1);
    ASSERT_TRUE(rtf.FinishDocument());
    EXPECT_EQ(bodyLines().mid(1, 4), (QList<QByteArray>{"[NUME] [NUME]\\par", "a1 | b1\\par", "a2 | b2\\par",
                                                        ".......... | b3\\par"}));
}

TEST_F(RtfFill, EscapedValuesReadBackByUnrtf)
{
    TRTFReplace rtf;
    begin(rtf, "Nume: [Numep]\\par\r\n");
    // Holds the characters RTF itself uses, plain quotes, letters of the code page and one outside
    // it. The template spells the field [Numep], so the value is printed without being turned into
    // capitals.
    const QString value = QStringLiteral("C:\\Temp\\{x} \"Ap\u0103\" \u015etef\u0103ne\u0219ti \u03a9");
    rtf.AddField(QStringLiteral("[NUMEP]"), value);
    rtf.MergeRecords(1);
    ASSERT_TRUE(rtf.FinishDocument());
    // Comma-below s prints as the cedilla s of code page 1250, as the tables store it;
    // omega is not in the code page and travels as \uN.
    EXPECT_EQ(rtfText(path(QStringLiteral("out.rtf"))).trimmed(),
              QStringLiteral("Nume: C:\\Temp\\(x) \"Ap\u0103\" \u015etef\u0103ne\u015fti \u03a9"));
}

// MergeRecords also ends the record: the second [N] does not join the first as a repeated row.
// Copies of one record are parted by "\page" and records by "\par \page". Each copy starts again
// at "\pard\plain", while the closing "}" is written once, at the end.
TEST_F(RtfFill, CopiesAndDocumentsAreSeparatedAndBracesBalanced)
{
    TRTFReplace rtf;
    begin(rtf, "{\\b [N]}\\par\r\n");
    rtf.AddField(QStringLiteral("[N]"), QStringLiteral("unu"));
    rtf.MergeRecords(2);
    rtf.AppendPageBreak();
    rtf.AddField(QStringLiteral("[N]"), QStringLiteral("doi"));
    rtf.MergeRecords(1);
    ASSERT_TRUE(rtf.FinishDocument());
    const QByteArray out = readFile(path(QStringLiteral("out.rtf")));
    EXPECT_EQ(bodyLines(),
              (QList<QByteArray>{"\\pard\\plain", "{\\b unu}\\par", "\\page", "\\pard\\plain",
                                 "{\\b unu}\\par", "\\par \\page", "\\pard\\plain", "{\\b doi}\\par", "}"}));
    EXPECT_EQ(unescapedBalance(out), 0);
    EXPECT_EQ(rtfText(path(QStringLiteral("out.rtf"))), QStringLiteral("unu\nunu\ndoi\n"));
}

// A record whose fields all stand once is written from the body worked out once for the template;
// with a repeated field the body is filled line by line. Both must write the same document, brace
// and backslash state included (it decides the closing brace), record after record.
TEST_F(RtfFill, FieldsStandingOnceFillAsTheLineByLineRoadDoes)
{
    using Fields = QList<std::pair<QString, QString>>;
    const Fields ion{{QStringLiteral("[NUME]"), QStringLiteral("Ion")},
                     {QStringLiteral("[A]"), QStringLiteral("a1")}};
    const Fields escapes{{QStringLiteral("[NUME]"), QStringLiteral("a{b}\\c \u0162\u015f\u03a9 x")},
                         {QStringLiteral("[A]"), QString()}};
    // The templates differ in where fields, braces and backslashes stand on their lines. Blank
    // template lines are not written, as the first case shows. The template's own closing brace is
    // taken off the last line wherever it stands there, so "[Nume]}" at the end gives "Ion" and a
    // line end.
    const struct
    {
        const char *what;
        QByteArray body; // after the header, the template's closing brace included
        QList<Fields> records;
        QByteArray expected; // a stretch of the filled document
        // Counted over all records of one copy: with the records ion, escapes, ion the stretch for
        // ion stands twice, so two copies must hold it four times.
        int times;           // how often it stands there in one copy of the records
    } cases[] = {
        {"a field on the first line's \\pard, and past a line that holds none",
         "\\pard\\plain [Nume]\r\nnimic aici\\par\r\n\r\n[A]\\par\r\n}\r\n",
         {ion},
         "\\pard\\plain Ion\r\nnimic aici\\par\r\na1\\par\r\n",
         1},
        {"fields split by control words are no fields; a field inside a group is",
         "\\pard [Nume{\\b ]} [A{\\i x}] {\\b [Nume]}\\par\r\n}\r\n",
         {ion},
         "[Nume{\\b ]} [A{\\i x}] {\\b Ion}",
         1},
        {"values needing escapes, as typed and in capitals, twice over",
         "\\pard [nume] [NUME] [Nume]\r\n[A] [NUME]\\par\r\n}\r\n",
         {escapes},
         "a(b)\\\\c \\'de\\'ba\\u937? x A(B)\\\\C \\'de\\'aa\\u937? X a(b)\\\\c \\'de\\'ba\\u937? x\r\n"
         ".......... A(B)\\\\C \\'de\\'aa\\u937? X\\par",
         1},
        {"a field at the very end of the template, before its closing brace",
         "\\pard x\\par [A] [Nume]}\r\n",
         {ion},
         "x\\par a1 Ion\r\n",
         1},
        {"the last line's field, after the document group closed on another line",
         "\\pard {\\b\r\n[Nume]}\\par\r\n[A]}\r\n",
         {ion},
         "{\\b\r\nIon}\\par\r\na1\r\n",
         1},
        {"each record its own values, the same names again",
         "\\pard [Nume] [A]\\par\r\n[NUME]\r\n}\r\n",
         {ion, escapes, ion},
         "Ion a1\\par\r\nION\r\n",
         2},
        {"a backslash at a line's end, a brace and a field at the next line's start",
         "\\pard a\\\r\n{[Nume]\\par\r\n[A]\\\r\n}\r\n",
         {ion, ion},
         "a\\\r\n{Ion\\par\r\na1\\\r\n",
         2},
        {"an escaped brace, and a backslash at a line's end escaping the brace that starts the next",
         "\\pard \\{[Nume]\\\r\n}\\par\r\n}\r\n",
         {ion, ion},
         "\\{Ion\\\r\n}\\par\r\n",
         2},
        {"a name without brackets",
         "\\pard #SUMA, #suma [A]\\par\r\n}\r\n",
         {{{QStringLiteral("#SUMA"), QStringLiteral("x{")}, {QStringLiteral("[A]"), QStringLiteral("n")}}},
         "X(, x( n\\par",
         1},
    };
    // Writes the same two files on each call, so it returns the document's bytes before the next
    // call replaces them. The checks inside are EXPECT, since ASSERT cannot be used in a function
    // that returns a value.
    const auto fill = [&](const auto &c, bool lineByLine, int copies) {
        writeFile(QStringLiteral("model.rtf"), Header + c.body);
        TRTFReplace rtf;
        rtf.RTFSursa = path(QStringLiteral("model.rtf"));
        rtf.RTFDest = path(QStringLiteral("out.rtf"));
        EXPECT_TRUE(rtf.BeginDocument());
        bool firstRecord = true;
        for (const Fields &record : c.records) {
            // The break goes between records only; one before the first record would put an extra
            // page break in the document.
            if (!firstRecord)
                rtf.AppendPageBreak();
            firstRecord = false;
            for (const auto &[name, value] : record)
                rtf.AddField(name, value);
            if (lineByLine) {
                // A repeated field the template does not hold: nothing of it is written.
                rtf.AddField(QStringLiteral("[ALTUL]"), QStringLiteral("1"));
                // The second value is what makes [ALTUL] a repeated field and so sends the record
                // down the line by line road.
                rtf.AddField(QStringLiteral("[ALTUL]"), QStringLiteral("2"));
            }
            rtf.MergeRecords(copies);
        }
        EXPECT_TRUE(rtf.FinishDocument());
        return readFile(rtf.RTFDest);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const int copies : {1, 2}) {
            const QByteArray planned = fill(c, false, copies);
            // Comparing the two roads alone would miss a mistake both make, so the next check also
            // counts the expected stretch in the document.
            EXPECT_EQ(planned.toStdString(), fill(c, true, copies).toStdString());
            EXPECT_EQ(planned.count(c.expected), c.times * copies) << planned.toStdString();
        }
    }
}

// ReplaceWhole fills differently from MergeRecords: [NUMEP] keeps its value as given, without
// capitals, and the empty [GOL] leaves nothing, hence the two spaces in the expected line. The
// value "[X]" is again not searched. The template's "}" passes through, and a second one would
// make the balance -1.
TEST_F(RtfFill, ReplaceWholeKeepsTheTemplatesClosingBrace)
{
    TRTFReplace rtf;
    begin(rtf, "[NUMEP] [GOL] [X]\\par\r\n");
    rtf.AddField(QStringLiteral("[NUMEP]"), QStringLiteral("Ana {x}"));
    rtf.AddField(QStringLiteral("[GOL]"), QString());
    rtf.AddField(QStringLiteral("[X]"), QStringLiteral("[X]"));
    rtf.ReplaceWhole("\\pard");
    ASSERT_TRUE(rtf.FinishDocument());
    const QByteArray out = readFile(path(QStringLiteral("out.rtf")));
    EXPECT_EQ(bodyLines(), (QList<QByteArray>{"\\pard\\plain", "Ana (x)  [X]\\par", "}"}));
    EXPECT_EQ(unescapedBalance(out), 0);
}

// A missing, an empty and a "\pard"-less template must each make BeginDocument fail with a
// message. FinishDocument called after that must fail too and must not create the destination.
TEST_F(RtfFill, UnusableTemplatesWriteNothing)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool exists;
    } cases[] = {
        {"missing.rtf", {}, false},
        {"empty.rtf", {}, true},
        {"nopard.rtf", Header + "text [NUMEP]\\par\r\n}\r\n", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.exists)
            writeFile(QString::fromLatin1(c.name), c.bytes);
        TRTFReplace rtf;
        rtf.RTFSursa = path(QString::fromLatin1(c.name));
        rtf.RTFDest = path(QStringLiteral("out.rtf"));
        EXPECT_FALSE(rtf.BeginDocument());
        EXPECT_FALSE(rtf.LastError().isEmpty());
        EXPECT_FALSE(rtf.FinishDocument());
        EXPECT_FALSE(QFile::exists(rtf.RTFDest));
    }
    // Hidden files are listed as well, so a working file left under a name starting with "out"
    // would be found.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("out*")}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(RtfFill, AnUnfinishedDocumentLeavesTheOldFileAlone)
{
    writeFile(QStringLiteral("out.rtf"), "vechi");
    {
        // The inner block ends the filler without FinishDocument. Until that call the filled text
        // must not reach the destination, so the old content is checked both while the filler
        // lives and after it is gone.
        TRTFReplace rtf;
        begin(rtf, "[N]\\par\r\n");
        rtf.AddField(QStringLiteral("[N]"), QStringLiteral("nou"));
        rtf.MergeRecords(1);
        EXPECT_EQ(readFile(path(QStringLiteral("out.rtf"))), "vechi");
    }
    EXPECT_EQ(readFile(path(QStringLiteral("out.rtf"))), "vechi");
    // The two files are the old out.rtf and model.rtf; a third would be a working file left
    // behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// The earlier document and the template are written before the limit applies, as the template
// itself is larger than 1000. The 4000 x's take the filled document past that limit, so writing
// has to fail.
TEST_F(RtfFill, AFullDiskKeepsTheEarlierDocumentAndSaysWhy)
{
    const QByteArray earlier = "{\\rtf1 chitanta de ieri}";
    writeFile(QStringLiteral("Chit0.rtf"), earlier);
    writeFile(QStringLiteral("model.rtf"),
              Header + "\\pard\\plain [N] " + QByteArray(4000, 'x') + "\\par\r\n}\r\n");
    const QString out = path(QStringLiteral("Chit0.rtf"));
    const QString reason = path(QStringLiteral("motiv"));
    // The result tells how the run went: 1 is the expected failure with the right message, 0 means
    // the write was wrongly reported as done, 2 that the template did not open, and 3 that it
    // failed with another reason.
    const int code = quenta_test::runWithFileLimit(1000, [&] {
        TRTFReplace rtf;
        rtf.RTFSursa = path(QStringLiteral("model.rtf"));
        rtf.RTFDest = out;
        if (!rtf.BeginDocument())
            return 2;
        rtf.AddField(QStringLiteral("[N]"), QStringLiteral("Ion"));
        rtf.MergeRecords(1);
        if (rtf.FinishDocument())
            return 0;
        return rtf.OutputFailed() &&
                       rtf.LastError() == QStringLiteral("Fisierul ") + out +
                                              " nu a putut fi scris: fisierul depaseste marimea permisa"
                   ? 1
                   : 3;
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(readFile(out), earlier);
    EXPECT_FALSE(QFile::exists(reason));
    // Only the earlier document and the template may remain, so the failed write must have cleared
    // its working file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// Filling must take time in proportion to the markers of a line, not to their
// square: a template line of 80,000 markers against one of 5,000 is 16 times the
// work when linear and 256 times when every marker copies the rest of the line.
// The line is told apart at 64 times, four times off either, and by the processor
// time of this thread, which a busy machine does not stretch as it does the clock.
TEST_F(RtfFill, FillingTimeGrowsWithTheMarkersNotWithTheirSquare)
{
    // The value has no meaning by itself, only the difference of two readings does. It counts the
    // work of the calling thread alone.
    const auto threadSeconds = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    };
    // The markers alternate, so an even number gives equal halves: 5,000 markers are 2,500 of
    // each. [ALTUL] gets no value and must come through unchanged, which tests that unknown
    // markers are passed over quickly too.
    const auto fill = [&](int markers, bool whole, bool general) {
        QByteArray line;
        for (int i = 0; i < markers; ++i)
            line += i % 2 ? "[NUMEP] " : "[ALTUL] ";
        writeFile(QStringLiteral("mare.rtf"), Header + "\\pard\\plain " + line + "\\par\r\n}\r\n");
        double best = std::numeric_limits<double>::max();
        // Takes the best of three runs, since disturbances can only add time to a run.
        for (int run = 0; run < 3; ++run) {
            TRTFReplace rtf;
            rtf.RTFSursa = path(QStringLiteral("mare.rtf"));
            rtf.RTFDest = path(QStringLiteral("mare-out.rtf"));
            const double started = threadSeconds();
            EXPECT_TRUE(rtf.BeginDocument());
            // The value is already in capitals, so the count below holds for both ways of filling,
            // though only MergeRecords turns values into capitals.
            rtf.AddField(QStringLiteral("[NUMEP]"), QStringLiteral("ANA"));
            // The template does not hold #SUMA, so the output stays the same; the field is there
            // only because a name without brackets has to be searched for differently.
            if (general)
                rtf.AddField(QStringLiteral("#SUMA"), QStringLiteral("1"));
            if (whole)
                rtf.ReplaceWhole("\\pard");
            else
                rtf.MergeRecords(1);
            EXPECT_TRUE(rtf.FinishDocument());
            best = std::min(best, threadSeconds() - started);
            if (best > 2)
                break; // one slow run says enough
        }
        const QByteArray out = readFile(path(QStringLiteral("mare-out.rtf")));
        EXPECT_EQ(out.count("ANA"), markers / 2);
        EXPECT_EQ(out.count("[ALTUL]"), markers / 2);
        return best;
    };
    for (const bool whole : {false, true})
        for (const bool general : {false, true}) {
            SCOPED_TRACE(whole ? "whole document" : "merged body");
            SCOPED_TRACE(general ? "a name without brackets" : "bracketed names");
            const double small = fill(5000, whole, general);
            const double large = fill(80000, whole, general);
            EXPECT_LT(large, 64 * small) << small * 1e3 << " ms, " << large * 1e3 << " ms";
        }
}

TEST_F(RtfFill, FreeDestinationNames)
{
    TRTFReplace rtf;
    // A marker value: a failed search must leave RTFDest as it was, which is checked further down.
    rtf.RTFDest = QStringLiteral("old");
    const QString base = path(QStringLiteral("Fact"));
    // A candidate an office program holds is skipped; an unheld old file is replaced.
    writeFile(QStringLiteral(".~lock.Fact0.rtf#"), "x");
    writeFile(QStringLiteral("Fact0.rtf"), "x");
    writeFile(QStringLiteral("Fact1.rtf"), "x");
    // Fact0.rtf has a lock file beside it and is passed over. Fact1.rtf exists without one, so it
    // is chosen although the file is there.
    ASSERT_TRUE(rtf.FindFreeDestName(base));
    EXPECT_EQ(rtf.RTFDest, base + QStringLiteral("1.rtf"));
    // Holds all hundred candidates, 0 to 99. The search must then fail and not go on to
    // Fact100.rtf; freeing number 99 afterwards shows that the last candidate is still tried.
    for (int n = 0; n <= 99; ++n) {
        writeFile(QStringLiteral("Fact%1.rtf").arg(n), "x");
        writeFile(QStringLiteral(".~lock.Fact%1.rtf#").arg(n), "x");
    }
    rtf.RTFDest = QStringLiteral("old");
    EXPECT_FALSE(rtf.FindFreeDestName(base));
    EXPECT_EQ(rtf.RTFDest, QStringLiteral("old"));
    QFile::remove(path(QStringLiteral(".~lock.Fact99.rtf#")));
    ASSERT_TRUE(rtf.FindFreeDestName(base));
    EXPECT_EQ(rtf.RTFDest, base + QStringLiteral("99.rtf"));
}

// Workstations printing into one shared folder: the document's name stays its writer's while it
// writes, and the written document while the writer shows it (until its next document of the same
// name), so that two printing at once each get a whole document of their own; nothing of a claim is
// left beside the documents, and a name whose writer died while writing goes to the next one.
TEST_F(RtfFill, TwoWorkstationsPrintingAtOnceEachWriteTheirOwnDocument)
{
    writeFile(QStringLiteral("model.rtf"), Header + "\\pard\\plain\r\n[NUME]\r\n}\r\n");
    const frame::Folders folders = frame::Folders::ForProgram(dir.path());
    struct Case
    {
        // Each case gives a way to claim a destination name and the name expected at each place,
        // counted from 0. The numbers in the file names differ: place 0 is Fact0.rtf in the
        // program folder but SomTit1.rtf among the temporary documents.
        const char *what;
        std::function<bool(TRTFReplace &)> name;
        QString folder;
        std::function<QString(int)> nameAt;
    };
    const Case cases[] = {
        {"a document in the program folder",
         [&](TRTFReplace &rtf) { return rtf.FindFreeDestName(path("Fact")); }, dir.path(),
         [&](int n) { return path(QStringLiteral("Fact%1.rtf").arg(n)); }},
        {"a temporary document",
         [&](TRTFReplace &rtf) {
             return !rtf.HoldDest(folders.ClaimTempName(QStringLiteral("SomTit"), QStringLiteral(".rtf")))
                         .isEmpty();
         },
         folders.TempFolder,
         [&](int n) { return folders.TempFolder + QStringLiteral("/SomTit%1.rtf").arg(n + 1); }},
    };
    // Stops before FinishDocument, so the caller decides whether the document is completed or, as
    // for the lost writer, left half done.
    const auto fill = [&](TRTFReplace &rtf, const QString &value) {
        rtf.RTFSursa = path(QStringLiteral("model.rtf"));
        if (!rtf.BeginDocument())
            return false;
        rtf.AddField(QStringLiteral("[NUME]"), value);
        rtf.MergeRecords(1);
        return true;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Claims the first name, fills a document and ends without finishing it. It must be over
        // before the next workstation starts, which then has to get this same first name.
        test_support::Workstation died([&] {
            static TRTFReplace lost; // the fork ends without its destructors, as a killed process
            return c.name(lost) && lost.RTFDest == c.nameAt(0) && fill(lost, QStringLiteral("pierdut")) ? 0
                                                                                                        : 1;
        });
        ASSERT_EQ(died.finish(), 0);

        // The gates fix the order: the other workstation claims the first name, this one claims
        // and finishes the second, and only then does the other write. It stays alive after
        // writing until the checks are done, so its name is still held during them.
        const test_support::Gate claimed;
        const test_support::Gate write;
        const test_support::Gate written;
        const test_support::Gate leave;
        test_support::Workstation other([&] {
            TRTFReplace rtf;
            const bool named = c.name(rtf);
            claimed.open();
            write.wait();
            // A failure is kept in ok instead of returning at once, so the gate below is opened in
            // any case and the test does not wait for a workstation that gave up.
            const bool ok = named && fill(rtf, QStringLiteral("celalalt")) && rtf.FinishDocument();
            written.open();
            leave.wait();
            return ok && rtf.RTFDest == c.nameAt(0) ? 0 : 1;
        });
        // Without this wait the test could claim first and take the name meant for the other
        // workstation.
        ASSERT_TRUE(claimed.wait());
        TRTFReplace rtf;
        ASSERT_TRUE(c.name(rtf));
        EXPECT_EQ(rtf.RTFDest, c.nameAt(1));
        ASSERT_TRUE(fill(rtf, QStringLiteral("al meu")));
        ASSERT_TRUE(rtf.FinishDocument());
        write.open();
        ASSERT_TRUE(written.wait());
        // A field typed in capitals prints its value in capitals.
        EXPECT_TRUE(readFile(c.nameAt(0)).contains("CELALALT"));
        EXPECT_TRUE(readFile(c.nameAt(1)).contains("AL MEU"));
        EXPECT_FALSE(readFile(c.nameAt(1)).contains("CELALALT"));
        // No .part file may remain in the folder once both documents are finished, although the
        // lost writer never finished its own.
        EXPECT_EQ(QDir(c.folder).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());

        leave.open();
        EXPECT_EQ(other.finish(), 0);
        // The other workstation has ended and its hold with it, so the next claim starts again
        // from the first name and gets it, although its document is still on disk.
        ASSERT_TRUE(c.name(rtf));
        EXPECT_EQ(rtf.RTFDest, c.nameAt(0));
    }
}

} // namespace

namespace {

// The program's own RTF templates: a header without "\pard", each field whole on one
// line, the closing "}" last, and every field filled when the document is made.
class ProgramTemplates : public RtfFill
{
protected:
    // Reads the template from the source tree, whose path is fixed when the test is built. A
    // template that cannot be read comes back empty.
    static QByteArray source(const char *type)
    {
        return readFile(QStringLiteral(QUENTA_SOURCE_DIR "/resources/templates/%1/Incluse").arg(type));
    }
};

TEST_F(ProgramTemplates, ShapeAndFieldsInPlace)
{
    for (const char *type : {"Mod1", "Mod2"}) {
        SCOPED_TRACE(type);
        const QByteArray text = source(type);
        ASSERT_FALSE(text.isEmpty());
        QList<QByteArray> lines = text.split('\n');
        for (QByteArray &line : lines)
            line = line.trimmed();
        // Blank lines at the end are dropped first, so that last() is the line which has to be the
        // closing brace.
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        EXPECT_EQ(lines.last(), "}");
        EXPECT_TRUE(lines.first().contains("\\ansicpg1250"));
        const auto body = std::find_if(lines.begin(), lines.end(),
                                       [](const QByteArray &l) { return l.contains("\\pard"); });
        ASSERT_NE(body, lines.end());
        // The first "\pard" must start its line; anything before it there would mix the header
        // with the body.
        EXPECT_TRUE(body->startsWith("\\pard"));
        for (const QByteArray &line : lines) {
            for (const char c : line)
                EXPECT_LT(static_cast<unsigned char>(c), 0x80) << line.toStdString();
            // Equal counts on each line catch a marker split over two lines, which filling line by
            // line would not recognise.
            EXPECT_EQ(line.count('['), line.count(']')) << line.toStdString();
        }
        EXPECT_EQ(unescapedBalance(text), 0);
    }
    writeFile(QStringLiteral("Mod2.rtf"), source("Mod2"));
    const QString invoice = rtfText(path(QStringLiteral("Mod2.rtf")));
    // Both copies of the invoice carry the carried template's spellings.
    for (const char *field : {"[SerieF]", "[NUMEP]", "[CI]", "[Den1]", "[Cant1]", "[N8]", "[Den8]", "[u8]",
                              "[RESTANTA]", "[TotalG]"})
        EXPECT_EQ(invoice.count(QLatin1String(field)), 2) << field;
    // The filling test below gives a value to [INDEX0] but none to [INDEX1], so such a marker
    // would be printed as it stands.
    EXPECT_FALSE(invoice.contains(QLatin1String("[INDEX1]")));
    EXPECT_EQ(invoice.count(QStringLiteral("FACTUR\u0102")), 2);
}

TEST_F(ProgramTemplates, TheInvoiceFilledHasNoFieldLeft)
{
    writeFile(QStringLiteral("Mod2.rtf"), source("Mod2"));
    TRTFReplace rtf;
    rtf.RTFSursa = path(QStringLiteral("Mod2.rtf"));
    rtf.RTFDest = path(QStringLiteral("out.rtf"));
    ASSERT_TRUE(rtf.BeginDocument());
    for (int invoice = 1; invoice <= 2; ++invoice) {
        if (invoice == 2)
            rtf.AppendPageBreak();
        // Each value is made from its name, so a value in the wrong place can be told: "[NUMEP]"
        // loses its brackets, is put in small letters and becomes "vnumep".
        for (const char *name :
             {"[NUMEP]",          "[SERIEA]",       "[INDEX0]",       "[CNP]",      "[CI]",
              "[ADRESA]",         "[LOC]",          "[ROL]",          "[SERIEF]",   "[NRF]",
              "[DATAF]",          "[OBS1]",         "[OBS2]",         "[TOTAL]",    "[DATASCAD]",
              "[RESTANTA]",       "[TOTALG]",       "[DETALII]",      "[Furnizor]", "[CIFFurnizor]",
              "[AdresaFurnizor]", "[ContFurnizor]", "[BancaFurnizor]"})
            rtf.AddField(QLatin1String(name),
                         QStringLiteral("v") + QString::fromLatin1(name).mid(1).chopped(1).toLower());
        // Fills the eight rows of the invoice, six fields each, with names put together like "[N"
        // + "1" + "]".
        for (int i = 1; i <= 8; ++i)
            for (const char *stem : {"[N", "[DEN", "[CANT", "[U", "[PRET", "[VAL"})
                rtf.AddField(QLatin1String(stem) + QString::number(i) + u']', QStringLiteral("x"));
        rtf.MergeRecords(1);
    }
    ASSERT_TRUE(rtf.FinishDocument());
    const QString text = rtfText(path(QStringLiteral("out.rtf")));
    // No value holds a "[", so one found in the printed text can only come from the template, as a
    // marker left unfilled.
    EXPECT_FALSE(text.contains(u'[')) << text.toStdString();
    // Two invoices with two copies each give four buyers. The value reads VNUMEP because the
    // template spells this marker in capitals.
    EXPECT_EQ(text.count(QStringLiteral("Cump\u0103r\u0103tor: VNUMEP")), 4);
    EXPECT_EQ(unescapedBalance(readFile(path(QStringLiteral("out.rtf")))), 0);
}

} // namespace
