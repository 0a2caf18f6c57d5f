// The supplier invoices' form: a known supplier filled in, the VAT split as the total is typed,
// a changed invoice showing its stored split, a sum that does not add up refused, and the list's
// cursor after an add outside the period and after deleting the last row.
#include "billing/forms/TAddFurniz.h"
#include "billing/forms/TFurniz.h"
#include "controls/TNumericF.h"
#include "controls/grid/ListGridHeader.h"
#include "controls/grid/TListGrid.h"
#include "forms_fixture.h"
#include "platform/sql/Database.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace billing;

namespace {

// Runs step on the dialog once it shows; the dialog is closed after if still open.
void onDialog(QWidget &owner, std::function<void(TAddFurniz &)> step)
{
    QTimer::singleShot(0, [&owner, step] {
        auto *dialog = owner.findChild<TAddFurniz *>();
        ASSERT_NE(dialog, nullptr);
        step(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

template <typename T> T *field(TAddFurniz &dialog, const char *name)
{
    return dialog.findChild<T *>(QString::fromLatin1(name));
}

} // namespace

TEST(TFurniz, DialogListAndCursor)
{
    formstest::Scratch data;
    data.db().execute(
        "INSERT INTO Furniz (IDFF, SERIEF, NRF, DATAF, NUME, CUI, ADRESA, BAZA, TVA, TVAP, TOTAL, "
        "OBS) VALUES (101, 'EN', 1, '2026-03-02', 'ENEL SA', 'RO18547290', 'STR. 1', 50, 4.5, 9, "
        "54.5, ''), (102, 'AP', 2, '2026-03-05', 'APA SA', 'RO14399840', 'STR. 2', 10, 1.9, 19, "
        "11.9, '')");
    TFurniz form(data.services(), data.ui());
    form.OpenLists();
    form.SetPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
    ASSERT_EQ(form.list()->model()->rowCount(), 2);
    EXPECT_EQ(form.list()->CurrentId().toLongLong(), 102);

    // A known name fills its code, address and rate; the total splits as it is typed.
    std::string filled;
    onDialog(form, [&](TAddFurniz &d) {
        field<QLineEdit>(d, "SerieF")->setText(QStringLiteral("EN"));
        field<QComboBox>(d, "Nume")->setEditText(QStringLiteral("ENEL SA"));
        filled = field<QLineEdit>(d, "CUI")->text().toStdString() + " " +
                 field<QComboBox>(d, "TVAP")->currentText().toStdString();
        field<QDateEdit>(d, "DataF")->setDate(QDate(2026, 3, 20));
        field<controls::TNumericF>(d, "Total")->setText(QStringLiteral("100"));
        filled += " " + field<controls::TNumericF>(d, "Baza")->text().toStdString() + "/" +
                  field<controls::TNumericF>(d, "TVA")->text().toStdString();
        // A new name clears them and proposes the standard rate at the invoice's date.
        field<QComboBox>(d, "Nume")->setEditText(QStringLiteral("NOU SRL"));
        filled += " [" + field<QLineEdit>(d, "CUI")->text().toStdString() + "] " +
                  field<QComboBox>(d, "TVAP")->currentText().toStdString();
        d.MBut1Click();
        field<QLineEdit>(d, "CUI")->setText(QStringLiteral("RO14399840"));
        // A credit invoice is typed with its sign.
        field<controls::TNumericF>(d, "Total")->selectAll();
        QTest::keyClicks(field<controls::TNumericF>(d, "Total"), QStringLiteral("-119"));
        d.MBut1Click();
    });
    form.AddFactClick();
    EXPECT_EQ(filled, "RO18547290 9 91.74/8.26 [] 21");
    ASSERT_EQ(data.said.size(), 1u);
    EXPECT_EQ(data.said[0], "problem: C.U.I. incorect!");
    // Numbered past the invoices already there.
    EXPECT_EQ(data.rows("SELECT IDFF, NUME, BAZA, TVA, TVAP, TOTAL FROM Furniz WHERE IDFF>102"),
              "103,NOU SRL,-98.35,-20.65,21,-119.0");
    const std::int64_t added = form.list()->CurrentId().toLongLong();
    EXPECT_EQ(added, 103);

    // A change shows the stored split, even one the rate would not give; a split that does not
    // add up is refused.
    data.said.clear();
    form.list()->LocateId(QVariant::fromValue<qlonglong>(101));
    std::string stored;
    onDialog(form, [&](TAddFurniz &d) {
        stored = field<controls::TNumericF>(d, "Baza")->text().toStdString() + "/" +
                 field<controls::TNumericF>(d, "TVA")->text().toStdString();
        field<controls::TNumericF>(d, "Baza")->setText(QStringLiteral("50.01"));
        d.MBut1Click();
        field<controls::TNumericF>(d, "Baza")->setText(QStringLiteral("50"));
        field<QLineEdit>(d, "Adresa")->setText(QStringLiteral("STR. \"NOUA\" 3"));
        d.MBut1Click();
    });
    form.EditFactClick();
    EXPECT_EQ(stored, "50.00/4.50");
    ASSERT_EQ(data.said.size(), 1u);
    EXPECT_EQ(data.said[0], "problem: Total incorect!");
    EXPECT_EQ(data.rows("SELECT ADRESA, BAZA, TVA FROM Furniz WHERE IDFF=101"), "STR. \"NOUA\" 3,50.0,4.5");
    EXPECT_EQ(form.list()->CurrentId().toLongLong(), 101);

    // Added outside the period: stored, and the list stands on its last row.
    onDialog(form, [&](TAddFurniz &d) {
        field<QComboBox>(d, "Nume")->setEditText(QStringLiteral("APA SA"));
        field<QDateEdit>(d, "DataF")->setDate(QDate(2026, 5, 1));
        field<controls::TNumericF>(d, "Total")->setText(QStringLiteral("1"));
        d.MBut1Click();
    });
    form.AddFactClick();
    EXPECT_EQ(data.rows("SELECT COUNT(*) FROM Furniz"), "4");
    EXPECT_EQ(form.list()->model()->rowCount(), 3);
    EXPECT_EQ(form.list()->currentIndex().row(), 2);

    // Deleting the last row leaves the cursor on the new last row.
    data.said.clear();
    const QVariant last = form.list()->CurrentId();
    form.DelFactClick();
    ASSERT_EQ(data.said.size(), 1u);
    EXPECT_EQ(data.said[0].substr(0, 36), "ask: \rDoriti sa stergeti Factura nr.");
    EXPECT_EQ(form.list()->model()->rowCount(), 2);
    EXPECT_EQ(form.list()->currentIndex().row(), 1);
    EXPECT_NE(form.list()->CurrentId(), last);
}

// The rate list offers 0, 9, 11, 19 and 21. A supplier whose invoices carry a rate no longer
// offered leaves the rate blank, and a blank rate is refused on the rate with nothing saved; the
// older invoice itself keeps its rate when changed.
TEST(TFurniz, BlankRateIsRefusedAndOldRatesKept)
{
    formstest::Scratch data;
    data.db().execute(
        "INSERT INTO Furniz (IDFF, SERIEF, NRF, DATAF, NUME, CUI, ADRESA, BAZA, TVA, TVAP, TOTAL, OBS) "
        "VALUES (101, 'V', 1, '2016-12-02', 'VECHI SRL', 'RO18547290', 'STR. 1', 100, 24, 24, 124, '')");
    TFurniz form(data.services(), data.ui());
    form.OpenLists();
    form.SetPeriod(QDate(2016, 12, 1), QDate(2016, 12, 31));

    QStringList offered;
    QString chosen;
    onDialog(form, [&](TAddFurniz &d) {
        auto *rate = field<QComboBox>(d, "TVAP");
        for (int i = 0; i < rate->count(); ++i)
            offered << rate->itemText(i);
        field<QLineEdit>(d, "SerieF")->setText(QStringLiteral("V"));
        field<QComboBox>(d, "Nume")->setEditText(QStringLiteral("VECHI SRL"));
        chosen = rate->currentText();
        field<controls::TNumericF>(d, "Total")->setText(QStringLiteral("100"));
        d.MBut1Click();
    });
    form.AddFactClick();
    EXPECT_EQ(offered.join(u','), QStringLiteral("0,9,11,19,21"));
    EXPECT_EQ(chosen, QString());
    EXPECT_EQ(data.said, std::vector<std::string>{"problem: Alegeti cota de TVA!"});
    EXPECT_EQ(data.rows("SELECT COUNT(*) FROM Furniz"), "1");

    data.said.clear();
    QString kept;
    onDialog(form, [&](TAddFurniz &d) {
        kept = field<QComboBox>(d, "TVAP")->currentText();
        field<QLineEdit>(d, "Adresa")->setText(QStringLiteral("STR. 2"));
        d.MBut1Click();
    });
    form.EditFactClick();
    EXPECT_EQ(kept, QStringLiteral("24"));
    EXPECT_TRUE(data.said.empty());
    EXPECT_EQ(data.rows("SELECT ADRESA, BAZA, TVA, TVAP FROM Furniz"), "STR. 2,100.0,24.0,24");
}

TEST(TFurniz, TheVatBandStandsOverValueAndPercent)
{
    formstest::Scratch data;
    TFurniz form(data.services(), data.ui());
    form.OpenLists();
    form.show();
    QApplication::processEvents();
    controls::TListGrid *grid = form.list();
    ASSERT_TRUE(grid->DrawsBands());
    EXPECT_EQ(grid->Bands(), (QStringList{QStringLiteral("Factura"), QStringLiteral("TVA")}));
    auto *header = static_cast<controls::ListGridHeader *>(grid->horizontalHeader());
    auto section = [&](const char *field) {
        return grid->SectionOfColumn(grid->Columns().FindField(QString::fromLatin1(field))->Index());
    };
    auto sectionRect = [&](const char *field) {
        const int s = section(field);
        return QRect(header->sectionViewportPosition(s), 0, header->sectionSize(s), header->height());
    };
    // One band over both of its columns, from the left of the first to the right of the second.
    const QRect vat = header->bandRect(section("TVA"), sectionRect("TVA"));
    EXPECT_EQ(vat, header->bandRect(section("TVAP"), sectionRect("TVAP")));
    EXPECT_EQ(vat.left(), sectionRect("TVA").left());
    EXPECT_EQ(vat.right(), sectionRect("TVAP").right());
    const QRect invoice = header->bandRect(section("NRF"), sectionRect("NRF"));
    EXPECT_EQ(invoice.left(), sectionRect("SERIEF").left());
    EXPECT_EQ(invoice.right(), sectionRect("DATAF").right());
    EXPECT_GT(header->height(), vat.height() + grid->DefaultRowHeight())
        << "the titles stand under the bands";

    // Its caption is written in it, the columns' titles under it.
    const QImage titles = header->viewport()->grab().toImage();
    auto ink = [&](const QRect &rect) {
        int dark = 0;
        for (int y = rect.top() + 2; y < rect.bottom() - 1; ++y)
            for (int x = rect.left() + 2; x < rect.right() - 1; ++x)
                dark += qGray(titles.pixel(x, y)) < 100 ? 1 : 0;
        return dark;
    };
    EXPECT_GT(ink(vat), 0);
    const QRect value = sectionRect("TVA");
    EXPECT_GT(ink(QRect(value.left(), vat.bottom() + 1, value.width(), value.height() - vat.height() - 1)),
              0);
}

// The amounts of a supplier invoice take a sign, typed as the first key.
TEST(TAddFurniz, AmountsTakeASign)
{
    formstest::Scratch data;
    TAddFurniz dialog(data.services(), data.ui());
    for (const char *name : {"Total", "Baza", "TVA"}) {
        auto *edit = field<controls::TNumericF>(dialog, name);
        edit->setText(QStringLiteral("0"));
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("-12345678.905"));
        EXPECT_EQ(edit->text(), QStringLiteral("-12345678.90")) << name;
    }
}

// The list is read only and selects whole rows; a title click and a saved invoice leave it where the
// user scrolled it sideways, on the column the user was in.
TEST(TFurniz, WholeRowsAndTheSidewaysPositionStays)
{
    formstest::Scratch data;
    data.db().execute(
        "INSERT INTO Furniz (IDFF, SERIEF, NRF, DATAF, NUME, CUI, ADRESA, BAZA, TVA, TVAP, TOTAL, "
        "OBS) VALUES (101, 'EN', 1, '2026-03-02', 'ENEL SA', 'RO18547290', 'STR. 1', 50, 4.5, 9, "
        "54.5, ''), (102, 'AP', 2, '2026-03-05', 'APA SA', 'RO14399840', 'STR. 2', 10, 1.9, 19, "
        "11.9, '')");
    TFurniz form(data.services(), data.ui());
    form.OpenLists();
    form.SetPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
    form.resize(420, 400);
    form.show();
    QApplication::processEvents();
    controls::TListGrid *grid = form.list();
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(grid->ReadOnly());
    QScrollBar *sideways = grid->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0);
    grid->SetCurrentColumnIndex(9); // "Total"
    sideways->setValue(sideways->maximum());
    const int scrolled = sideways->value();
    auto stays = [&](const char *after) {
        QApplication::processEvents();
        EXPECT_EQ(sideways->value(), scrolled) << after;
        EXPECT_EQ(grid->CurrentColumnIndex(), 9) << after;
    };
    grid->OnTitleClick(grid, grid->Columns()[3]);
    stays("a title click");
    onDialog(form, [&](TAddFurniz &d) { d.MBut1Click(); });
    form.EditFactClick();
    stays("a saved invoice");
}
