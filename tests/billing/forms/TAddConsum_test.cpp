// The distribution form issues and undoes a run through its buttons, asking what the checks ask.
#include "billing/forms/TAddConsum.h"
#include "billing/forms/TAlegeConsum.h"
#include "controls/TNumericF.h"
#include "frame/core/Schema.h"
#include "frame/core/Services.h"
#include "platform/sql/Database.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

using namespace billing;

namespace {

std::string rows(platform::Database &db, const std::string &sql)
{
    platform::Statement st = db.prepare(sql);
    std::string out;
    while (st.step()) {
        for (int c = 0; c < st.columnCount(); ++c)
            out += (c ? "," : out.empty() ? "" : "|") + st.toText(c);
    }
    return out;
}

} // namespace

TEST(TAddConsum, IssuesAndUndoesARun)
{
    int argc = 1;
    char name[] = "TAddConsum_test";
    char *argv[] = {name};
    QApplication app(argc, argv);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    frame::Folders folders = frame::Folders::ForProgram(dir.path());
    QDir().mkpath(folders.DataFolder);
    frame::Services services(folders, QStringLiteral("test - test"));
    frame::CreateDatabase(services.db());
    services.admin().ModTarifApa = frame::TariffMode::Fix;
    services.admin().PretUApa = frame::Money::fromLei(3);
    services.db().execute(
        "INSERT INTO Oameni (IDOM, LOC, NUMEP, ROL, TIP, IDX, COTA, NRPERS, CANAL) VALUES "
        "(1, 'Sat', 'Ionescu', '1', 1, 140, 0, 1, 'NU'), (2, 'Sat', 'Popescu', '2', 1, 20, 0, 1, "
        "'NU'), (3, 'Deal', 'Avram', '3', 0, 5, 2, 1, 'NU')");

    std::vector<QString> said;
    FormUi ui;
    ui.problem = [&](QWidget *, const QString &text) { said.push_back("problem: " + text); };
    ui.ask = [&](QWidget *, const QString &, const QString &text, MessageKind) {
        said.push_back("ask: " + text.trimmed());
        return true;
    };
    ui.tell = [&](QWidget *, const QString &, const QString &text, MessageKind) {
        said.push_back("tell: " + text);
    };
    TAddConsum form(services, ui);
    form.InitLists();

    auto *serie = form.findChild<QLineEdit *>(QStringLiteral("SerieF"));
    ASSERT_NE(serie, nullptr);
    EXPECT_EQ(serie->maxLength(), 24);
    // No series typed: refused on the series.
    form.MBut1Click();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "problem: Nu ati trecut seria facturii!");
    said.clear();

    serie->setText(QStringLiteral("apa"));
    serie->setText(QStringLiteral("APA"));
    auto *numeP = form.findChild<QComboBox *>(QStringLiteral("NumeP"));
    numeP->setCurrentIndex(numeP->findText(QStringLiteral("Ionescu")));
    form.findChild<QLineEdit *>(QStringLiteral("Consum"))->setText(QStringLiteral("150"));
    form.findChild<QLineEdit *>(QStringLiteral("Pierdere"))->setText(QStringLiteral("2"));
    form.findChild<QDateEdit *>()->setDate(QDate(2026, 3, 15));
    form.MBut1Click();
    EXPECT_EQ(said, std::vector<QString>{"tell: Consumul a fost adaugat!"});
    EXPECT_EQ(rows(services.db(), "SELECT IDOM, NRF, printf('%.2f', TOTAL), IDX1 FROM Facturi"),
              "1,1,36.00,150");
    EXPECT_EQ(rows(services.db(), "SELECT ACTIUNE FROM Log"), "Adaugare Consum");
    EXPECT_EQ(form.findChild<QLineEdit *>(QStringLiteral("NrF"))->text(), "2"); // the next free number

    // The picker stands on the last run; Sterge asks, then the run is undone.
    said.clear();
    QTimer::singleShot(0, [&] {
        auto *picker = form.findChild<TAlegeConsum *>();
        ASSERT_NE(picker, nullptr);
        picker->MBut1Click();
    });
    form.StergeConsumClick();
    EXPECT_EQ(said, (std::vector<QString>{"ask: Doriti sa stergeti consumul selectat din tabel?",
                                          "tell: Consumul a fost sters!"}));
    EXPECT_EQ(rows(services.db(), "SELECT IDX FROM Oameni WHERE IDOM=1"), "140");
    EXPECT_EQ(rows(services.db(), "SELECT COUNT(*) FROM Facturi"), "0");
}
