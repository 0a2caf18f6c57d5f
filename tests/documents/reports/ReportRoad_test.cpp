// The road's stops: a template missing from the data folder or the resources, a band
// beyond one sheet, and the progress window closed however the work ends.
#include "documents/reports/ReportRoad.h"

#include "reports_fixture.h"

#include <gtest/gtest.h>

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

TEST(SheetLimit, TheBandTakesTheBandRowsPlace)
{
    // A template of 8 rows: 65,528 band rows fill the sheet (with the band row still there while
    // they are copied in), one more passes it.
    EXPECT_TRUE(BandFitsOneSheet(8, 65528));
    EXPECT_FALSE(BandFitsOneSheet(8, 65529));
    EXPECT_TRUE(BandFitsOneSheet(8, 0));
    EXPECT_FALSE(BandFitsOneSheet(8, 65600));
}

TEST_F(Road, SheetLimitTold)
{
    const ReportContext c = context();
    ReportRoad road(c);
    EXPECT_TRUE(road.FitsOneSheet(11, 100));
    EXPECT_TRUE(road.message().isEmpty());
    EXPECT_FALSE(road.FitsOneSheet(11, 65600));
    EXPECT_EQ(road.message(),
              "\rRaportul are prea multe randuri pentru o foaie Excel!\rAlegeti o perioada mai scurta.");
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
