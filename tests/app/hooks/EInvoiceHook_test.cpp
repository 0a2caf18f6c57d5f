// "Ro eFactura" from the records screen to the file: the button follows the consumer's code,
// the click writes the current invoice where the save dialog says, and a cancelled dialog
// writes nothing.
#include "app/hooks/EInvoiceHook.h"
#include "billing/forms/TEvidente.h"
#include "controls/TFadeButton.h"
#include "controls/grid/TListGrid.h"
#include "frame/core/Schema.h"
#include "frame/core/Services.h"
#include "platform/sql/Database.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

controls::TFadeButton *buttonOf(QWidget &screen, const char *caption)
{
    for (auto *b : screen.findChildren<controls::TFadeButton *>())
        if (b->Caption() == QLatin1String(caption))
            return b;
    return nullptr;
}

} // namespace

TEST(EInvoiceHook, FromTheRecordsScreen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    frame::Folders folders = frame::Folders::ForProgram(dir.path());
    QDir().mkpath(folders.DataFolder);
    frame::Services services(folders, QStringLiteral("test - test"));
    frame::CreateDatabase(services.db());
    frame::AdminSettings &s = services.admin();
    s.ModTarifApa = frame::TariffMode::Fix;
    s.PretUApa = frame::Money::fromLei(5);
    s.CuTVA = true;
    s.DenumSoc = QStringLiteral("Apa Somes SRL");
    s.CodFisc = QStringLiteral("RO18547290");
    s.Localit = QStringLiteral("Cluj-Napoca");
    s.Adresa = QStringLiteral("str. Avram Iancu 3");
    s.Judet = QStringLiteral("CLUJ");
    platform::Database &db = services.db();
    db.execute("INSERT INTO Conturi (IDCONT, CONT, BANCA) VALUES (1, 'RO49AAAA1B31007593840000', 'Banca')");
    db.execute("INSERT INTO Oameni (IDOM, LOC, NUMEP, ROL, ADRESA, TIP, COTA, REST, CNP, NRPERS) VALUES "
               "(1, 'FLORESTI', 'AGRO SRL', '1', 'STR. 1', 1, 1, 0, 'RO14399840', 1), "
               "(2, 'FLORESTI', 'ION POP', '2', 'STR. 2', 1, 1, 0, '1800101221144', 1)");
    db.execute(
        "INSERT INTO Facturi (IDOM, IDFACT, IDDIS, CONSUMA, PIERDERE, PRETUA, PRETUC, ABONAMENT, TOTAL, "
        "NRLUNI, SERIEF, NRF, DATAF, IDX0, IDX1) VALUES "
        "(1, 10, 1, 10, 0, 5.45, 0, 0, 54.5, 1, 'CJ', 501, '2026-01-31', 0, 10), "
        "(2, 11, 1, 10, 0, 5.45, 0, 0, 54.5, 1, 'CJ', 502, '2026-01-31', 0, 10)");

    std::vector<QString> said;
    billing::FormUi ui;
    ui.ask = [&](QWidget *, const QString &, const QString &text, billing::MessageKind) {
        said.push_back(text);
        return true;
    };
    ui.tell = [&](QWidget *, const QString &title, const QString &text, billing::MessageKind) {
        said.push_back(title + ":" + text);
    };
    QString target;
    std::vector<QString> proposals;
    billing::RecordsDocuments hooks;
    app::ConnectEInvoice(hooks, services, ui, [&](QWidget *, const QString &proposal) {
        proposals.push_back(proposal);
        return target;
    });
    billing::TEvidente screen(services, ui, hooks);
    screen.OpenLists();
    controls::TFadeButton *xml = buttonOf(screen, "Ro eFactura");
    ASSERT_NE(xml, nullptr);

    // A firm first (by name): the button is there for its invoice.
    ASSERT_EQ(screen.consumers()->CurrentId().toLongLong(), 1);
    ASSERT_TRUE(xml->isEnabled());
    // The dialog cancelled: nothing written, nothing said.
    xml->click();
    EXPECT_TRUE(said.empty());
    target = dir.filePath(QStringLiteral("out.xml"));
    xml->click();
    ASSERT_EQ(proposals.size(), 2u);
    EXPECT_EQ(proposals[1], QStringLiteral("CJ501.xml"));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], QStringLiteral("XML ANAF:\rTerminat cu succes!"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<cbc:ID>CJ501</cbc:ID>"));

    // A person's code is no fiscal code: the button stays off.
    screen.consumers()->LocateId(QVariant::fromValue<qlonglong>(2));
    EXPECT_FALSE(xml->isEnabled());
}
