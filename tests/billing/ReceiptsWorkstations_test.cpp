// Two workstations taking receipts from one consumer at the same moment, each a process of its
// own: every receipt stored is whole, no number is stored twice, a clash is refused with the
// duplicate message, and each split is the one a single workstation taking the same receipts
// one after the other would have made.
#include "billing/Receipts.h"

#include "billing_fixture.h"
#include "frame/core/AuditLog.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <map>
#include <set>

using namespace billing;
using billingtest::DataFolder;

namespace {

// A consumer owing 100 lei since January, penalties on.
struct Folder : DataFolder
{
    explicit Folder(const std::string &name)
        : DataFolder(name), log(db(), store(), QStringLiteral("PC - test"))
    {
        settings.Penal = true;
        settings.PenProc = 1;
        settings.ZiPen = 30;
        saveSettings(settings);
        addConsumer(1, "Sat", "Ionescu", 1, 0, 0);
        db().execute("INSERT INTO Facturi (IDFACT, IDOM, SERIEF, NRF, DATAF, TOTAL) VALUES (1, 1, 'APA', 1, "
                     "'2026-01-10', 100)");
        store().WriteSharedIni(QStringLiteral("CONST"), QStringLiteral("SERIEC"), QStringLiteral("WS"));
    }
    frame::AdminSettings settings;
    frame::AuditLog log;
};

QProcess *startReceipt(const std::string &folder, const char *amount)
{
    auto *p = new QProcess;
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QStringLiteral(QUENTA_BILLING_TOOL),
             {QString::fromStdString(folder), QStringLiteral("receipt"), QStringLiteral("--consumer"),
              QStringLiteral("1"), QStringLiteral("--kind"), QStringLiteral("C"), QStringLiteral("--date"),
              QStringLiteral("2026-06-15"), QStringLiteral("--amount"), QString::fromLatin1(amount)});
    return p;
}

} // namespace

TEST(ReceiptsWorkstations, TwoProcessesOneConsumer)
{
    Folder folder("receipts-workstations");
    constexpr int Rounds = 6;
    int saved = 0;
    for (int round = 0; round < Rounds; ++round) {
        // Both start together and propose the same next number.
        std::unique_ptr<QProcess> a(startReceipt(folder.path(), "30")), b(startReceipt(folder.path(), "45"));
        for (QProcess *p : {a.get(), b.get()}) {
            ASSERT_TRUE(p->waitForFinished(120000));
            const std::string out = p->readAll().toStdString();
            if (p->exitCode() == 0) {
                ++saved;
                continue;
            }
            ASSERT_EQ(p->exitCode(), 1) << out;
            EXPECT_NE(out.find("exista si la Ionescu!"), std::string::npos) << out;
        }
    }
    ASSERT_GE(saved, Rounds);

    // Every receipt whole, every number once, the counter past the last.
    platform::Statement st = folder.db().prepare(
        "SELECT IDCHIT, NRC, SUMA+RESTANTA+PENAL, PENAL, SUMA, RESTANTA FROM Chitante ORDER BY IDCHIT");
    std::set<std::int64_t> numbers, ids;
    struct Row
    {
        std::int64_t number;
        double amount, penalty, current, arrears;
    };
    std::vector<Row> rows;
    while (st.step()) {
        ids.insert(st.toInt(0));
        numbers.insert(st.toInt(1));
        rows.push_back({st.toInt(1), st.toDouble(2), st.toDouble(3), st.toDouble(4), st.toDouble(5)});
        EXPECT_TRUE(formatMoney(st.toDouble(2)) == "30.00" || formatMoney(st.toDouble(2)) == "45.00");
    }
    EXPECT_EQ(int(rows.size()), saved);
    EXPECT_EQ(ids.size(), rows.size());
    EXPECT_EQ(numbers.size(), rows.size());
    EXPECT_EQ(folder.index("NRC"), std::to_string(*numbers.rbegin() + 1));

    // The same receipts taken one after the other on one workstation split the same way: each
    // workstation saw the receipts committed before its own.
    Folder alone("receipts-workstations-alone");
    for (const Row &row : rows) {
        ReceiptInput in;
        in.IDOM = 1;
        in.kind = ReceiptKind::Chitanta;
        in.series = "WS";
        in.number = row.number;
        in.date = QDate(2026, 6, 15);
        in.payer = "Ionescu";
        in.amount = storedAmount(row.amount);
        const SavedReceipt r =
            SaveReceipt(alone.db(), alone.store(), alone.settings, alone.log, in, QDate::currentDate());
        EXPECT_EQ(formatMoney(r.split.penalty) + " " + formatMoney(r.split.current) + " " +
                      formatMoney(r.split.arrears),
                  formatMoney(row.penalty) + " " + formatMoney(row.current) + " " + formatMoney(row.arrears))
            << "receipt " << row.number;
    }
}
