// xlsdump --records and --sst on corpus workbooks, compared with an
// independent walk of the stream; errors are one line and exit status 1.
#include "Biff_fixture.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <sstream>

using namespace biff_test;

namespace {

// Runs the built xlsdump as a child process and checks its exit status and both output streams.
// The record listing is compared with one made here from WalkHeaders, so the tool's reader is not
// tested against itself. Xlsdump gathers each run into one value, and the tests share nothing
// else.
struct ToolRun
{
    int status;
    QByteArray out, err;
};

ToolRun Xlsdump(const QStringList &args)
{
    QProcess process;
    process.start(QString(QUENTA_BINARY_DIR) + "/bin/xlsdump", args);
    process.waitForFinished(120000);
    // A crash becomes -1, which can match neither the 0 of success nor the 1 of a reported error.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

QString CorpusFile(const std::string &name)
{
    return QString::fromStdString(CorpusDir() + "/" + name + ".xls");
}

} // namespace

TEST(Xlsdump, RecordsListEveryRecordAsItStands)
{
    for (const std::string name : {"lo_texts", "xlwt_formulas", "lo_features"}) {
        const ToolRun run = Xlsdump({"--records", CorpusFile(name)});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        std::ostringstream expected;
        for (const HeaderEntry &h : WalkHeaders(WorkbookStream(name))) {
            char line[64];
            // The line format is fixed: offset in decimal, record id as four lower-case hex
            // digits, data size in decimal, parted by tabs.
            std::snprintf(line, sizeof line, "%llu\t%04x\t%u\n", static_cast<unsigned long long>(h.Offset),
                          h.Id, h.Size);
            expected << line;
        }
        EXPECT_EQ(run.out.toStdString(), expected.str()) << name;
    }
}

TEST(Xlsdump, SstPrintsTheStringsInTableOrder)
{
    const ToolRun run = Xlsdump({"--sst", CorpusFile("lo_simple")});
    ASSERT_EQ(run.status, 0);
    const QList<QByteArray> lines = run.out.split('\n');
    ASSERT_EQ(lines.size(), 21); // 20 strings and the end of the last line
    EXPECT_EQ(lines[0], "Cod");
    EXPECT_EQ(lines[2], "Preț");

    // Escapes keep one string per line.
    const ToolRun texts = Xlsdump({"--sst", CorpusFile("lo_texts")});
    ASSERT_EQ(texts.status, 0);
    EXPECT_EQ(texts.out.count('\n'), 55);
}

TEST(Xlsdump, ErrorsAreOneLineAndStatusOne)
{
    // A file that does not exist, an option without its file, and a file that is not a workbook.
    for (const QStringList &args :
         {QStringList{"--records", "/nonexistent/file.xls"}, QStringList{"--sst"},
          QStringList{"--records", QString(QUENTA_SOURCE_DIR) + "/CMakeLists.txt"}}) {
        const ToolRun run = Xlsdump(args);
        EXPECT_EQ(run.status, 1) << args.join(' ').toStdString();
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}
