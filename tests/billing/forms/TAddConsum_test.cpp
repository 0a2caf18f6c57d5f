// The distribution form issues and undoes a run through its buttons, asking what the checks ask.
#include "billing/forms/TAddConsum.h"

#include "billing/forms/TAlegeConsum.h"
#include "controls/TNumericF.h"
#include "controls/grid/TListGrid.h"
#include "controls/grid/TListGridColumn.h"
#include "forms_fixture.h"
#include "frame/core/Services.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>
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

namespace {

std::string listed(controls::TListGrid *grid, const char *field)
{
    QAbstractItemModel *m = grid->model();
    int column = -1;
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == QLatin1String(field))
            column = c;
    std::string out;
    for (int r = 0; r < m->rowCount(); ++r)
        out += (r ? "|" : "") + m->data(m->index(r, column)).toString().toStdString();
    return out;
}

} // namespace

// The consumer list has the records screen's captions; a title click orders it by that column
// (roll numbers as numbers) on the consumer it was on, and the run follows that order. The
// undo picker sorts its runs the same way.
TEST(TAddConsum, TitleClickOrdersTheListAndTheRun)
{
    formstest::Scratch scratch;
    frame::Services &services = scratch.services();
    services.admin().ModTarifApa = frame::TariffMode::Fix;
    services.admin().PretUApa = frame::Money::fromLei(1);
    services.db().execute("INSERT INTO Oameni (IDOM, LOC, NUMEP, ROL, ADRESA, TIP, COTA, CANAL) VALUES "
                          "(1, 'Sat', 'Avram', '10', 'Str. B', 0, 1, 'NU'), (2, 'Sat', 'Bucur', '9', "
                          "'Str. C', 0, 2, 'NU'), (3, 'Deal', 'Ciobanu', '100', 'Str. A', 0, 3, 'NU')");
    TAddConsum form(services, scratch.ui());
    form.InitLists();
    auto *type = form.findChild<QComboBox *>(QStringLiteral("TipC"));
    type->setCurrentIndex(0);
    auto *grid = form.findChild<controls::TListGrid *>(QStringLiteral("ListGrid3"));
    QStringList titles;
    for (int c = 0; c < grid->Columns().Count(); ++c)
        titles << grid->Columns()[c]->Title.Caption;
    EXPECT_EQ(titles.join(u','), QStringLiteral("Nume si prenume,Localitatea,Adresa,ROL,Serie apometru,"
                                                "Index curent,Cota de consum,Numar persoane,Are canalizare"));
    EXPECT_EQ(listed(grid, "NUMEP"), "Ciobanu|Avram|Bucur");

    ASSERT_TRUE(grid->LocateId(QVariant::fromValue<qlonglong>(1)));
    grid->OnTitleClick(grid, grid->Columns().FindField(QStringLiteral("ROL")));
    EXPECT_EQ(listed(grid, "ROL"), "9|10|100");
    EXPECT_EQ(grid->CurrentId().toLongLong(), 1);
    grid->OnTitleClick(grid, grid->Columns().FindField(QStringLiteral("ADRESA")));
    EXPECT_EQ(listed(grid, "NUMEP"), "Ciobanu|Avram|Bucur");
    EXPECT_EQ(grid->CurrentId().toLongLong(), 1);

    // Runs of earlier years, enough for the picker to scroll; the run issued now follows them.
    for (std::int64_t id = 1; id <= 60; ++id)
        services.db().execute("INSERT INTO Distrib (IDDIS, LOC, NUMEP, ROL, TIP, DATAF, SERIEF, NRF) VALUES "
                              "(?, 'X', 'Y', '1', 1, '2020-01-01', 'B', ?)",
                              {id, id});
    // Invoices numbered in the list's order: by street.
    form.findChild<QLineEdit *>(QStringLiteral("SerieF"))->setText(QStringLiteral("APA"));
    form.MBut1Click();
    EXPECT_EQ(scratch.rows("SELECT IDOM FROM Facturi ORDER BY NRF"), "3|1|2");

    // Then the picker over many older runs: ordered by the type's words, it stays on the run it was on.
    type->setCurrentIndex(1);
    QTimer::singleShot(0, [&] {
        auto *picker = form.findChild<TAlegeConsum *>();
        ASSERT_NE(picker, nullptr);
        controls::TListGrid *runs = picker->grid();
        EXPECT_EQ(runs->Columns().FindField(QStringLiteral("TipC"))->Title.Caption, "Mod de distribuire");
        // It stands on the run issued last, the newest, at the foot of the list, in view.
        EXPECT_EQ(runs->CurrentId().toLongLong(), 61);
        EXPECT_TRUE(runs->viewport()->rect().contains(runs->visualRect(runs->currentIndex()).center()));
        const QVariant before = runs->CurrentId();
        runs->OnTitleClick(runs, runs->Columns().FindField(QStringLiteral("TipC")));
        EXPECT_EQ(listed(runs, "TipC").substr(0, 27), "Pausal|Apometru individual|");
        EXPECT_EQ(runs->CurrentId(), before);
        picker->reject();
    });
    form.StergeConsumClick();
}

// The readings typed are what two presses of "Adauga consum" bill: the fields are rewritten with
// every digit typed, never as a rounded figure the next press would read back.
TEST(TAddConsum, ReadingsRewrittenWithEveryDigit)
{
    struct Case
    {
        const char *index, *losses; // typed; a negative loss is put in, the field takes no sign
        const char *indexShown, *lossesShown;
        const char *billed; // CONSUM, PIERDERE of both runs
    };
    const Case cases[] = {
        {"1234567", "0", "1234567", "0", "1234567.00,0.00"},
        {"2500000.75", "12.50", "2500000.75", "12.5", "2500000.75,12.50"},
        {"150.05", "0.3", "150.05", "0.3", "150.05,0.30"},
        {"9999999.99", "-2.5", "9999999.99", "-2.5", "9999999.99,-2.50"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        formstest::Scratch scratch;
        frame::Services &services = scratch.services();
        services.admin().ModTarifApa = frame::TariffMode::Fix;
        services.db().execute(
            "INSERT INTO Oameni (IDOM, LOC, NUMEP, ROL, TIP, IDX, COTA, NRPERS, CANAL) VALUES "
            "(1, 'Sat', 'Ionescu', '1', 1, 0, 0, 1, 'NU')");
        TAddConsum form(services, scratch.ui());
        form.InitLists();
        form.findChild<QLineEdit *>(QStringLiteral("SerieF"))->setText(QStringLiteral("APA"));
        auto *index = form.findChild<controls::TNumericF *>(QStringLiteral("Consum"));
        auto *losses = form.findChild<controls::TNumericF *>(QStringLiteral("Pierdere"));
        QTest::keyClicks(index, QString::fromLatin1(c.index));
        if (c.losses[0] == '-')
            losses->setText(QString::fromLatin1(c.losses));
        else
            QTest::keyClicks(losses, QString::fromLatin1(c.losses));
        ASSERT_EQ(index->text(), QString::fromLatin1(c.index));
        for (int press = 0; press < 2; ++press) {
            form.MBut1Click();
            EXPECT_EQ(index->text(), QString::fromLatin1(c.indexShown)) << "press " << press;
            EXPECT_EQ(losses->text(), QString::fromLatin1(c.lossesShown)) << "press " << press;
        }
        EXPECT_EQ(scratch.rows(
                      "SELECT printf('%.2f', CONSUM), printf('%.2f', PIERDERE) FROM Distrib ORDER BY IDDIS"),
                  std::string(c.billed) + "|" + c.billed);
    }
}

// Tab goes through the fields in the order they stand: the reading, the losses, the invoice's
// series, its first number, its date and the remarks.
TEST(TAddConsum, TabFollowsTheFieldsAsTheyStand)
{
    formstest::Scratch scratch;
    scratch.services().admin().ModTarifApa = frame::TariffMode::Fix;
    TAddConsum form(scratch.services(), scratch.ui());
    form.InitLists();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.findChild<QWidget *>(QStringLiteral("Consum"))->setFocus(Qt::TabFocusReason);
    std::vector<std::string> visited;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"Pierdere", "SerieF", "NrF", "DataF", "Obs1"}));
}

// The undo picker at its own size: what tells one run from another stands in sight without
// scrolling, and a filter left at "any" reads whole under ROL.
TEST(TAlegeConsum, TheRunsIdentityInSight)
{
    formstest::Scratch scratch;
    scratch.db().execute(
        "INSERT INTO Distrib (IDDIS, LOC, NUMEP, ROL, SERIEC, TIP, CONSUM, PIERDERE, DATAF, SERIEF, "
        "NRF) VALUES (1, ' * indiferent *', ' * indiferent *', ' * indiferent *', '* indiferent *', "
        "2, 1234567.89, 12.5, '2026-03-15', 'APA', 123456789012)");
    TAlegeConsum picker(scratch.db(), scratch.ui());
    std::int64_t chosen = 0;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&picker));
        controls::TListGrid *runs = picker.grid();
        for (const char *field : {"TipC", "CONSUM", "DATAF", "SERIEF", "NRF"})
            EXPECT_TRUE(formstest::ColumnInSight(runs, field)) << field;
        const controls::TListGridColumn *rol = runs->Columns().FindField(QStringLiteral("ROL"));
        EXPECT_GT(runs->columnWidth(runs->SectionOfColumn(rol->Index())),
                  QFontMetrics(runs->Font().font).horizontalAdvance(QStringLiteral(" * indiferent *")));
        picker.reject();
    });
    EXPECT_FALSE(picker.Execute(1, &chosen));
}
