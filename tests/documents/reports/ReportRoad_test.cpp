// The road's stops: a template missing from the data folder or the resources, a band
// beyond one sheet, and the progress window closed however the work ends.
#include "documents/reports/ReportRoad.h"

#include "reports_fixture.h"

#include <gtest/gtest.h>

#include <limits>

#include <QDir>
#include <QFile>

#include <stdexcept>

using namespace documents;

namespace {

class Road : public ::testing::Test
{
protected:
    Road() : folders(frame::Folders::ForProgram(data.path())) { folders.setDataFolder(data.path()); }

    ReportContext context()
    {
        ReportContext c{data.db(), folders, settings};
        c.progressStart = [this](const QString &what, int maximum) {
            progress << "start " + what + " " + QString::number(maximum);
        };
        c.progressStep = [this] { progress << "step"; };
        c.progressStop = [this] { progress << "stop"; };
        return c;
    }

    reports_test::ReportsData data;
    frame::Folders folders;
    frame::AdminSettings settings;
    QStringList progress;
};

TEST_F(Road, DataFolderTemplateFoundInAnyCaseOrTold)
{
    const ReportContext c = context();
    ReportRoad missing(c);
    EXPECT_TRUE(missing.DataFolderTemplate(QStringLiteral("JurnalV.xls")).isEmpty());
    EXPECT_EQ(missing.message(), "\rNu gasesc modelul JurnalV.xls!");

    QFile file(data.path() + QStringLiteral("/JURNALV.XLS"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ReportRoad road(c);
    EXPECT_EQ(road.DataFolderTemplate(QStringLiteral("JurnalV.xls")), file.fileName());
    EXPECT_TRUE(road.message().isEmpty());
}

TEST_F(Road, ResourceTemplateWrittenFreshOrTold)
{
    const ReportContext c = context();
    ReportRoad road(c);
    EXPECT_TRUE(
        road.ResourceTemplate(QStringLiteral("NOSUCH"), QStringLiteral("MODEL"), QStringLiteral("Soldt"))
            .isEmpty());
    EXPECT_EQ(road.message(), "\rNu gasesc modelul Soldt1.xls!");
}

TEST(SheetLimit, TheBandGoesOnOnFurtherSheetsUpToTheWorkbooksLimit)
{
    // A template of 8 rows: 65,528 band rows fill a sheet (with the band row still there while
    // they are copied in), one more goes on on a second sheet.
    const struct
    {
        int templateRows;
        std::int64_t bandRows;
        std::int64_t sheets;
    } cases[] = {
        {8, 0, 1},
        {8, 65528, 1},
        {8, 65529, 2},
        {8, 2 * 65528, 2},
        {8, 2 * 65528 + 1, 3},
        {8, 65528 * std::int64_t(WorkbookSheetLimit), WorkbookSheetLimit},
        {8, 65528 * std::int64_t(WorkbookSheetLimit) + 1, WorkbookSheetLimit + 1},
        {65536, 1, std::numeric_limits<std::int64_t>::max()}, // a template that leaves no room
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.templateRows) + " " + std::to_string(c.bandRows));
        EXPECT_EQ(BandSheets(c.templateRows, c.bandRows), c.sheets);
        EXPECT_EQ(BandFitsWorkbook(c.templateRows, c.bandRows), c.sheets <= WorkbookSheetLimit);
    }
}

// The refusal advises what the report's dialog can narrow, and nothing for a report that has
// nothing to narrow.
TEST_F(Road, WorkbookLimitToldWithWhatToNarrow)
{
    const ReportContext c = context();
    const QString refused = QStringLiteral("\rRaportul are prea multe randuri pentru un fisier Excel!");
    const std::pair<NarrowBy, QString> cases[] = {
        {NarrowBy::Period, refused + "\rAlegeti o perioada mai scurta."},
        {NarrowBy::PeriodOrLocality, refused + "\rAlegeti o perioada mai scurta sau o localitate."},
        {NarrowBy::Locality, refused + "\rAlegeti o localitate."},
        {NarrowBy::Nothing, refused},
    };
    for (const auto &[narrow, text] : cases) {
        ReportRoad road(c, narrow);
        EXPECT_TRUE(road.FitsWorkbook(11, 65600));
        EXPECT_TRUE(road.message().isEmpty());
        EXPECT_FALSE(road.FitsWorkbook(11, 65525 * std::int64_t(WorkbookSheetLimit) + 1));
        EXPECT_EQ(road.message(), text);
    }
    EXPECT_EQ(ReportRoad(c).TooManyRows(), cases[0].second);
}

TEST_F(Road, ProgressStoppedOnEveryWayOut)
{
    const ReportContext c = context();
    {
        ProgressGuard guard(c, QStringLiteral("Prelucrez..."), 4);
        guard.step();
    }
    EXPECT_EQ(progress, (QStringList{"start Prelucrez... 4", "step", "stop"}));
    progress.clear();
    EXPECT_THROW(
        {
            ProgressGuard guard(c, QStringLiteral("Calculez..."), 1);
            throw std::runtime_error("engine");
        },
        std::runtime_error);
    EXPECT_EQ(progress, (QStringList{"start Calculez... 1", "stop"}));
    // A context without a window runs the same.
    const ReportContext quiet{data.db(), folders, settings};
    ProgressGuard guard(quiet, QStringLiteral("Prelucrez..."), 4);
    guard.step();
}

} // namespace
