// The audit log: records as written, texts with quotes, trimming at 5000.
#include "FrameTest.h"
#include "frame/core/AuditLog.h"
#include "frame/core/Schema.h"
#include "frame/core/Services.h"

#include "platform/sql/Database.h"

#include <QDate>
#include <QTime>

using namespace frame;

namespace {

// Runs the audit log against the tables SetUp creates for each test. The services are built first,
// under a fixed log user, because the database is reached through them. Tests then write through
// WriteLog, or put rows straight into Log where they need to choose the ids and their file order,
// and read the result back with SQL.
class AuditLogTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        services = std::make_unique<Services>(makeFolders(), MakeLogUser("CASA1", "maria.popescu"));
        CreateDatabase(services->db());
    }
    // Appends records with these ids, in this file order, in one transaction.
    void appendIds(const std::vector<std::int64_t> &ids)
    {
        platform::Transaction t = services->db().transaction();
        platform::Statement insert =
            services->db().prepare("INSERT INTO Log (IDLOG, ACTIUNE) VALUES (?, 'x')");
        for (std::int64_t id : ids) {
            insert.bind(1, id);
            insert.execute();
            // The one prepared statement is run again for the next id, so it is reset after each
            // execution.
            insert.reset();
        }
        t.commit();
    }
    // The condition is pasted into the SQL as it stands; the default "1" is true for every row and
    // so counts the whole table.
    std::int64_t count(const std::string &where = "1")
    {
        platform::Statement s = services->db().prepare("SELECT COUNT(*) FROM Log WHERE " + where);
        s.step();
        return s.toInt(0);
    }
    std::unique_ptr<Services> services;
};

TEST_F(AuditLogTest, LogUserNamesComputerAndUser)
{
    const struct
    {
        const char *computer, *user, *expected;
    } cases[] = {
        {"PC1", "ion", "PC1 - ion"},
        {"PC1", "", "PC1 - Unknown"},
        // The computer name as the system gives it: 15 characters at most.
        {"CONTABILITATE01", "ana", "CONTABILITATE01 - ana"},
        {"STATIE-CASIERIE-01", "ana", "STATIE-CASIERIE - ana"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MakeLogUser(c.computer, c.user), c.expected) << c.computer;
}

TEST_F(AuditLogTest, ARecordHoldsIdDateTimeTheTextAsTypedAndTheUserCutTo16)
{
    const QString action = QStringLiteral("Adaugare Consumator: \"Popescu\" 'Ion', 12.50 lei; DROP");
    // Taken before the writes so that a run crossing midnight still passes: the stored day may be
    // this one or the one current at the check.
    const QDate before = QDate::currentDate();
    services->WriteLog(action);
    services->WriteLog(QStringLiteral("Inchidere Program."));
    platform::Statement s =
        services->db().prepare("SELECT IDLOG, DATAL, ORA, ACTIUNE, UTILIZATOR FROM Log ORDER BY IDLOG");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.toInt(0), 1);
    const QDate day = QDate::fromString(QString::fromStdString(s.toText(1)), Qt::ISODate);
    EXPECT_TRUE(day == before || day == QDate::currentDate());
    EXPECT_TRUE(QTime::fromString(QString::fromStdString(s.toText(2)), "HH:mm:ss").isValid()) << s.toText(2);
    EXPECT_EQ(QString::fromStdString(s.toText(3)), action);
    // "CASA1 - " takes 8 of the 16 characters, which leaves 8 for the user name.
    EXPECT_EQ(s.toText(4), "CASA1 - maria.po");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.toInt(0), 2);
    // The counter holds the next id to give, one past the two records written.
    EXPECT_EQ(services->settings().ReadIndex("IDLOG"), 3);
}

TEST_F(AuditLogTest, TrimKeepsTheRecordsWithin5000OfTheLastOneInFileOrder)
{
    // Another workstation's large id lies first in the file; the newest record comes last.
    std::vector<std::int64_t> ids{20000};
    for (std::int64_t id = 1; id <= 4998; ++id)
        ids.push_back(id);
    appendIds(ids);
    // The last record in the file has id 4998, so nothing lies more than 5000 behind it. Measured
    // from the highest id, 20000, the trim would have removed all the others.
    services->log().TrimLog();
    EXPECT_EQ(count(), 4999);

    appendIds({6000});
    services->log().TrimLog();
    EXPECT_EQ(count("IDLOG < 1000"), 0);
    EXPECT_EQ(count("IDLOG = 1000"), 1);
    EXPECT_EQ(count("IDLOG = 20000"), 1);
    // With 6000 last, the limit is 6000 - 5000 = 1000, itself kept: ids 1 to 999 go and 4001 of
    // the 5000 records stay.
    EXPECT_EQ(count(), 5000 - 999);
}

} // namespace
