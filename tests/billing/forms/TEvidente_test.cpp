// The records screen: the count, the name search, the sort by title, a receipt taken through
// its dialog, the balance panel, and a consumer deleted with its records.
#include "billing/forms/TAddChit.h"
#include "billing/forms/TAddConsumator.h"
#include "billing/forms/TEvidente.h"
#include "controls/TNumericF.h"
#include "controls/grid/TListGrid.h"
#include "controls/grid/TListGridColumn.h"
#include "frame/core/Schema.h"
#include "frame/core/Services.h"
#include "platform/sql/Database.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

using namespace billing;

namespace {

std::string names(controls::TListGrid *grid)
{
    std::string out;
    QAbstractItemModel *m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out += (r ? "|" : "") + m->data(m->index(r, 1)).toString().toStdString();
    return out;
}

} // namespace

TEST(TEvidente, SearchSortReceiptAndDelete)
{
    int argc = 1;
    char name[] = "TEvidente_test";
    char *argv[] = {name};
    QApplication app(argc, argv);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    frame::Folders folders = frame::Folders::ForProgram(dir.path());
    QDir().mkpath(folders.DataFolder);
    frame::Services services(folders, QStringLiteral("test - test"));
    frame::CreateDatabase(services.db());
    services.db().execute(
        "INSERT INTO Oameni (IDOM, LOC, NUMEP, ROL, ADRESA, TIP, COTA, REST) VALUES "
        "(1, 'SAT', 'POP \"A\"', '10', 'X', 0, 1, 20), (2, 'SAT', 'POP%B', '9', 'Y', 0, 1, 0), "
        "(3, 'SAT', 'ION', '100', 'Z', 0, 1, 0)");
    services.db().execute(
        "INSERT INTO Facturi (IDFACT, IDOM, NRF, DATAF, TOTAL) VALUES (1, 1, 1, '2026-01-05', 30), (2, 3, 2, "
        "'2026-01-05', 5)");
    services.db().execute("INSERT INTO Chitante (IDCHIT, IDOM, TIP, NRC, DATAC, SUMA) VALUES (1, 3, 'C', 1, "
                          "'2026-01-06', 5)");

    std::vector<QString> said;
    FormUi ui;
    ui.problem = [&](QWidget *, const QString &text) { said.push_back("problem: " + text); };
    ui.ask = [&](QWidget *, const QString &, const QString &text, MessageKind) {
        said.push_back("ask: " + text);
        return true;
    };
    ui.tell = [&](QWidget *, const QString &, const QString &text, MessageKind) {
        said.push_back("tell: " + text);
    };
    TEvidente screen(services, ui);
    screen.OpenLists();
    controls::TListGrid *grid = screen.consumers();
    EXPECT_EQ(screen.NrConsumatori(), "3");
    EXPECT_EQ(names(grid), "ION|POP \"A\"|POP%B");
    // The first consumer: 5 invoiced, 5 paid, nothing left.
    EXPECT_EQ(formatMoney(screen.CurrentBalance().restToPay), "0.00");

    // Roll numbers sort as numbers.
    grid->OnTitleClick(grid, grid->Columns().FindField(QStringLiteral("ROL")));
    EXPECT_EQ(names(grid), "POP%B|POP \"A\"|ION");

    auto *search = screen.findChild<QLineEdit *>(QStringLiteral("NameSearch"));
    search->setText(QStringLiteral("POP%"));
    EXPECT_EQ(names(grid), "POP%B");
    EXPECT_EQ(screen.NrConsumatori(), "1");
    search->setText(QStringLiteral("POP \""));
    EXPECT_EQ(names(grid), "POP \"A\"");
    // Opening balance 20 and 30 invoiced: enforcement is allowed above five lei.
    EXPECT_EQ(formatMoney(screen.CurrentBalance().rest), "50.00");
    EXPECT_TRUE(screen.CurrentBalance().enforcementAllowed);

    // A receipt through the dialog: the amount typed, then "Memoreaza".
    QTimer::singleShot(0, [&] {
        auto *dialog = screen.findChild<TAddChit *>();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit *>(QStringLiteral("SerieC"))->setText(QStringLiteral("Q"));
        dialog->findChild<controls::TNumericF *>(QStringLiteral("Suma"))->setText(QStringLiteral("45"));
        dialog->MBut1Click();
        if (dialog->isVisible())
            dialog->reject();
    });
    screen.AddChitBClick();
    EXPECT_EQ(formatMoney(screen.CurrentBalance().collected), "45.00");
    EXPECT_EQ(formatMoney(screen.CurrentBalance().rest), "5.00");

    search->clear();
    grid->LocateId(QVariant::fromValue<qlonglong>(1));
    screen.StergeConBClick();
    // Still by roll number; the cursor on the consumer that followed.
    EXPECT_EQ(names(grid), "POP%B|ION");
    EXPECT_EQ(grid->CurrentId().toLongLong(), 3);
    platform::Statement st = services.db().prepare("SELECT (SELECT COUNT(*) FROM Facturi), (SELECT COUNT(*) "
                                                   "FROM Chitante), (SELECT COUNT(*) FROM Oameni)");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.toInt(0), 1);
    EXPECT_EQ(st.toInt(1), 1);
    EXPECT_EQ(st.toInt(2), 2);

    // A new consumer through the dialog: refused without an address, then stored and current.
    said.clear();
    QTimer::singleShot(0, [&] {
        auto *dialog = screen.findChild<TAddConsumator *>();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit *>(QStringLiteral("NumeL"))->setText(QStringLiteral("SC \"NOU\" SRL"));
        dialog->findChild<QComboBox *>(QStringLiteral("LocL"))->setEditText(QStringLiteral("SAT"));
        dialog->MBut1Click();
        dialog->findChild<QComboBox *>(QStringLiteral("AdresaL"))->setEditText(QStringLiteral("STR. 1"));
        dialog->MBut1Click();
        if (dialog->isVisible())
            dialog->reject();
    });
    screen.AddConBClick();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "problem: Lipseste Adresa!");
    EXPECT_EQ(screen.NrConsumatori(), "3");
    platform::Statement added = services.db().prepare("SELECT NUMEP FROM Oameni WHERE IDOM=?");
    added.bind(1, grid->CurrentId().toLongLong());
    ASSERT_TRUE(added.step());
    EXPECT_EQ(added.toText(0), "SC \"NOU\" SRL");
}
