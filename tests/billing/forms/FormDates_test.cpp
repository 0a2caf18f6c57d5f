// The date fields of the billing forms as a clerk types into them, with real key and mouse events:
// the two dates of a period or of a contract, the date of a cash document followed by its
// purpose and sum, a supplier's name after the date, and the invoice date of a run clicked into
// and typed.
#include "DateKeys.h"
#include "billing/forms/TAddConsum.h"
#include "billing/forms/TAddConsumator.h"
#include "billing/forms/TAddFurniz.h"
#include "billing/forms/TAddPlata.h"
#include "billing/forms/TFurniz.h"
#include "billing/forms/TRegCasa.h"
#include "controls/DateField.h"
#include "controls/TFadeButton.h"
#include "forms_fixture.h"
#include "platform/sql/Database.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace billing;
using controls::DateField;

namespace {

DateField *dateField(QWidget &form, const char *name)
{
    auto *field = form.findChild<DateField *>(QString::fromLatin1(name));
    EXPECT_NE(field, nullptr) << name;
    return field;
}

bool shownAndActive(QWidget &form)
{
    form.show();
    form.activateWindow();
    return QTest::qWaitForWindowActive(&form);
}

// The two dates of a list's period.
template <typename Form> void typePeriod()
{
    formstest::Scratch data;
    Form form(data.services(), data.ui());
    form.OpenLists();
    ASSERT_TRUE(shownAndActive(form));
    datekeys::run(dateField(form, "Data0"), dateField(form, "Data1"));
}

} // namespace

TEST(FormDates, CashRegisterPeriod)
{
    typePeriod<TRegCasa>();
}

TEST(FormDates, SupplierInvoicesPeriod)
{
    typePeriod<TFurniz>();
}

// The contract's date and the date its penalties stop, the check box between them.
TEST(FormDates, ConsumerContract)
{
    formstest::Scratch data;
    TAddConsumator dialog(data.services(), data.ui());
    dialog.Reset();
    QTimer::singleShot(0, [&] {
        if (QTest::qWaitForWindowActive(&dialog)) {
            for (QCheckBox *box : dialog.findChildren<QCheckBox *>())
                if (box->text().startsWith(QStringLiteral("Oprire Penalitati")))
                    box->setChecked(true);
            datekeys::run(dateField(dialog, "ConData"), dateField(dialog, "CDataStop"), 1);
        } else {
            ADD_FAILURE() << "the dialog did not come up";
        }
        dialog.reject();
    });
    dialog.Execute(QStringLiteral("Adaugare Consumator"), [](const ConsumerRecord &) {});
}

// Tab after the date goes on to the purpose and the sum, which keep what is typed into them.
TEST(FormDates, CashDocumentTabAfterTheDate)
{
    formstest::Scratch data;
    TAddPlata dialog(data.services(), data.ui());
    std::vector<CashDocument> saved;
    QTimer::singleShot(0, [&] {
        if (QTest::qWaitForWindowActive(&dialog))
            datekeys::type(QStringLiteral("BON\tA\t5\t15.02.2026\tchirie\t125.50\n"), nullptr);
        if (dialog.isVisible())
            dialog.reject();
    });
    dialog.Execute(true, [&](const CashDocument &doc) { saved.push_back(doc); });
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].DOCJUS, "BON");
    EXPECT_EQ(saved[0].SERIE, "A");
    EXPECT_EQ(saved[0].NR, 5);
    EXPECT_EQ(saved[0].DATAR, QDate(2026, 2, 15));
    EXPECT_EQ(saved[0].REPREZ, "chirie");
    EXPECT_EQ(saved[0].amount.toText(), QStringLiteral("125.5"));
}

// In a supplier's invoice the name typed after Tab from the date is the supplier's name.
TEST(FormDates, SupplierNameAfterTheDate)
{
    formstest::Scratch data;
    TAddFurniz dialog(data.services(), data.ui());
    QString name;
    QDate date;
    QTimer::singleShot(0, [&] {
        if (QTest::qWaitForWindowActive(&dialog)) {
            datekeys::type(QStringLiteral("AB\t12\t01.04.2026\tFurnizor nou\t"), nullptr);
            name = dialog.findChild<QComboBox *>(QStringLiteral("Nume"))->currentText();
            date = dateField(dialog, "DataF")->date();
        }
        dialog.reject();
    });
    dialog.Execute(true, [](const SupplierInvoice &) {});
    EXPECT_EQ(name, QStringLiteral("FURNIZOR NOU"));
    EXPECT_EQ(date, QDate(2026, 4, 1));
}

// The invoice date clicked into and typed is the date of the run; a date left half typed stops
// the run and is put back before anything is written.
TEST(FormDates, RunDateClickedAndTyped)
{
    formstest::Scratch data;
    data.services().admin().ModTarifApa = frame::TariffMode::Fix;
    data.db().execute("INSERT INTO Oameni (IDOM, LOC, NUMEP, ROL, TIP, IDX, COTA, NRPERS, CANAL) VALUES "
                      "(1, 'Sat', 'Ionescu', '1', 1, 10, 0, 1, 'NU')");
    TAddConsum form(data.services(), data.ui());
    std::vector<QString> said;
    QTimer::singleShot(0, [&] {
        if (!QTest::qWaitForWindowActive(&form)) {
            ADD_FAILURE() << "the form did not come up";
            form.reject();
            return;
        }
        DateField *date = dateField(form, "DataF");
        date->Problem = [&](QWidget *, const QString &text) { said.push_back(text); };
        form.findChild<QLineEdit *>(QStringLiteral("SerieF"))->setText(QStringLiteral("APA"));
        form.findChild<QLineEdit *>(QStringLiteral("Consum"))->setText(QStringLiteral("20"));
        const QDate today = date->date();
        datekeys::type(QStringLiteral("@31.12.20"), date);
        form.MBut1Click();
        EXPECT_EQ(date->date(), today);
        EXPECT_TRUE(date->Whole());
        EXPECT_EQ(data.rows("SELECT COUNT(*) FROM Distrib"), "0");
        datekeys::type(QStringLiteral("\t@15.03.2026"), date);
        form.MBut1Click();
        form.reject();
    });
    form.Execute();
    EXPECT_EQ(said, std::vector<QString>{QStringLiteral("Data incorecta! Ramane data ") +
                                         QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) +
                                         QStringLiteral(".")});
    EXPECT_EQ(data.rows("SELECT DATAF FROM Distrib"), "2026-03-15");
    EXPECT_EQ(data.rows("SELECT DATAF FROM Facturi"), "2026-03-15");
}
