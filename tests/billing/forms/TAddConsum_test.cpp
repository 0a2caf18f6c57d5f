// The distribution form issues and undoes a run through its buttons, asking what the checks ask.
#include "billing/forms/TAddConsum.h"

#include "billing/forms/TAlegeConsum.h"
#include "controls/TNumericF.h"
#include "forms_fixture.h"
#include "frame/core/Services.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTimer>

using namespace billing;

TEST(TAddConsum, IssuesAndUndoesARun)
{
    formstest::Scratch scratch;
    frame::Services &services = scratch.services();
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
    EXPECT_EQ(scratch.rows("SELECT IDOM, NRF, printf('%.2f', TOTAL), IDX1 FROM Facturi"), "1,1,36.00,150");
    EXPECT_EQ(scratch.rows("SELECT ACTIUNE FROM Log"), "Adaugare Consum");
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
    EXPECT_EQ(scratch.rows("SELECT IDX FROM Oameni WHERE IDOM=1"), "140");
    EXPECT_EQ(scratch.rows("SELECT COUNT(*) FROM Facturi"), "0");
}
