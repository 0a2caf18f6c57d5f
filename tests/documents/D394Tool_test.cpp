// A build that carries the validation tool (a small archive stands for it here),
// and quenta-d394 from the shell: its usage and its refusals with their messages.
#include "D394_fixture.h"
#include "billing_fixture.h"
#include "documents/d394/Run.h"
#include "documents/d394/Settings.h"
#include "frame/core/Schema.h"
#include "platform/sql/Database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace d394;
using billingtest::DataFolder;
using billingtest::runProgram;

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(D394Tool, TheCarriedArchiveIsWrittenBesideTheDeclaration)
{
    EXPECT_EQ(ValidationToolName(), "FakeValidator");
    EXPECT_EQ(ValidateMessage(), "\rValidati si creati PDF-ul din D394.xml cu FakeValidator!\r"
                                 "(FakeValidator-ul este in arhiva Dist.zip)");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    frame::CreateFurnizTable(dir.filePath("Furniz.dbf"));
    platform::Database db(dir.path().toStdString());
    const SalesSource sales = [](const QDate &, const QDate &) {
        return std::vector<SalesRow>{d394test::sale("CJ", 7, "100.00", "9.00")};
    };
    const QString folder = OutputFolder(dir.filePath("out/"));
    QString error;
    ASSERT_TRUE(WriteD394Folder(db, D394Period(0, 2, 2026), sales, d394test::declarant(), folder, &error))
        << error.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"D394.xml", "Dist.zip"}));
    EXPECT_EQ(contents(folder + "/Dist.zip"), contents(QUENTA_D394_FAKE_ARCHIVE));
    EXPECT_TRUE(d394test::xmllintAccepts(folder + "/D394.xml"));
}

TEST(D394Tool, UsageAndRefusals)
{
    DataFolder data("d394-tool-refusals");
    StoredValues stored;
    stored.values = d394test::acceptedValues();
    SaveD394Settings(data.store(), stored);
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const std::string folder = data.path();
    const std::string out = empty.path().toStdString() + "/out";
    struct Case
    {
        std::vector<std::string> args;
        int exit;
        std::string said; // the start of what it says
    };
    const std::string today = "2026-04-10";
    const std::vector<Case> cases = {
        {{}, 2, "usage: quenta-d394"},
        {{"--today", "2026-02-30", folder, "L", "03", "2026", out}, 2, "usage"},
        {{"--today", today, folder, "X", "03", "2026", out}, 2, "usage"},
        {{"--today", today, folder, "L", "13", "2026", out}, 2, "usage"},
        {{"--today", today, folder, "L", "3x", "2026", out}, 2, "usage"},
        // Only this year and the one before are in the dialog's list.
        {{"--today", today, folder, "L", "03", "2024", out}, 2, "usage"},
        {{"--today", today, folder, "L", "03", "2026", out, "more"}, 2, "usage"},
        {{"--today", "2026-03-31", folder, "L", "03", "2026", out},
         1,
         "Luna de raportat nu s-a incheiat! (Luna)\n"},
        {{"--today", today, folder, "T", "02", "2026", out},
         1,
         "Luna trebuie sa fie 03,06,09 sau 12! (Luna)\n"},
        {{"--today", today, folder, "A", "03", "2025", out}, 1, "Luna trebuie sa fie 12! (Luna)\n"},
        {{"--today", today, empty.path().toStdString(), "L", "03", "2026", out}, 1, "Baza de date "},
    };
    for (const Case &c : cases) {
        std::string said;
        EXPECT_EQ(runProgram(QUENTA_D394_TOOL, c.args, &said), c.exit) << said;
        EXPECT_EQ(said.substr(0, c.said.size()), c.said);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
    }

    // A value of the settings file fails its check as in the dialog.
    data.store().WriteSharedIni("D394", "CUI", "1");
    std::string said;
    EXPECT_EQ(runProgram(QUENTA_D394_TOOL, {"--today", today, folder, "L", "03", "2026", out}, &said), 1);
    EXPECT_EQ(said, "Cod fiscal incorect! (CUI)\n");
}
