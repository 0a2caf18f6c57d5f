// The dialog of declaration 394 over its rules: balloons on the right control,
// what the controls show after the checks, and what is remembered.
#include "D394_fixture.h"
#include "controls/TCNPEdit.h"
#include "controls/TNumericF.h"
#include "documents/d394/forms/TD394.h"
#include "frame/core/Checks.h"
#include "frame/core/SettingsStore.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace d394;
using d394test::withCheckDigit;

namespace {

// Drives a real TD394 over a settings store in a temporary directory, as if the day were 1 April
// 2026. SetUp fills the form with values that pass the checks, and each test then spoils or
// changes some of them before it calls MemoButClick or Run. The form's callbacks are replaced by
// lambdas that record what would be shown, so no test waits for a person. RunFixture extends this
// with a database, an output folder and scripted answers, and follows a run as far as the XML on
// disk.
struct DialogFixture : ::testing::Test
{
    static void SetUpTestSuite()
    {
        // QApplication keeps references to argc and argv, so they are static and outlive this
        // function. An application that already exists is reused, since Qt allows only one.
        static int argc = 1;
        static char name[] = "D394Dialog_test";
        static char *argv[] = {name, nullptr};
        if (!qApp)
            new QApplication(argc, argv);
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<frame::SettingsStore>(dir.path(), dir.path());
        form = std::make_unique<TD394>(*store, QDate(2026, 4, 1));
        // Records the control's object name and the message; a null control is recorded as "?" and
        // so matches no expected name.
        form->problem = [this](QWidget *control, const QString &text) {
            shownOn = control ? control->objectName() : QStringLiteral("?");
            shown = text;
        };
        // The index counts from 0: 2 is March, the last month already over on 1 April 2026.
        form->Luna->setCurrentIndex(2);
        form->CUI->setText(withCheckDigit("1854729", false));
        form->Caen->setText("3600");
        // These texts only have to be present, so one letter is enough to get past the "Lipseste"
        // checks.
        for (QLineEdit *e : {form->Den, form->Adresa, form->Telefon, form->DenR, form->Functie_reprez,
                             form->adresaR, form->den_intocmit, form->calitate_intocmit})
            e->setText("X");
        // A personal code: twelve digits plus the check digit. It is valid only while tip_intocmit
        // is unchecked.
        form->cif_intocmit->setText(withCheckDigit("180010122114", true));
    }

    // Members are destroyed in reverse order: the form goes before the store it was built on, and
    // the store before its directory.
    QTemporaryDir dir;
    std::unique_ptr<frame::SettingsStore> store;
    std::unique_ptr<TD394> form;
    QString shownOn, shown;
};

} // namespace

TEST_F(DialogFixture, FailedChecksShowTheirBalloonOnTheirControl)
{
    struct Case
    {
        std::function<void(TD394 &)> spoil;
        const char *control;
        const char *message;
    };
    // Each case breaks one rule. Luna index 3 is April, not yet over on 1 April; Tip_D394 index 3
    // is the yearly type, which March cannot close; checking tip_intocmit makes the personal code
    // be tested as a firm's.
    const Case cases[] = {
        {[](TD394 &f) { f.Luna->setCurrentIndex(3); }, "Luna", "Luna de raportat nu s-a incheiat!"},
        {[](TD394 &f) { f.Tip_D394->setCurrentIndex(3); }, "Luna", "Luna trebuie sa fie 12!"},
        {[](TD394 &f) { f.adresaR->setText("  "); }, "adresaR", "Lipseste Adresa reprezentantului!"},
        {[](TD394 &f) { f.CUI->setText("7"); }, "CUI", "Cod fiscal incorect!"},
        {[](TD394 &f) { f.tip_intocmit->setChecked(true); }, "cif_intocmit", "Cod fiscal incorect!"},
        {[](TD394 &f) { f.Caen->setText("0"); }, "Caen", "Cod C.A.E.N. incorect!"},
        {[](TD394 &f) { f.Telefon->setText(""); }, "Telefon", "Lipseste Telefonul!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        // A new form for each case, so an earlier spoiled field cannot cause the next message. The
        // directory stays the same, so a value saved by any earlier case would still be found by
        // the last check.
        SetUp();
        c.spoil(*form);
        form->MemoButClick();
        EXPECT_FALSE(form->Accepted);
        EXPECT_EQ(shownOn.toStdString(), c.control);
        EXPECT_EQ(shown.toStdString(), c.message);
        EXPECT_TRUE(store->ReadSharedIni("D394", "Luna").isEmpty()) << "nothing saved";
    }
}

TEST_F(DialogFixture, AcceptedValuesAreShownCheckedAndSaved)
{
    const QString firm = withCheckDigit("1854729", false);
    form->tip_intocmit->setChecked(true);
    form->cif_intocmit->setText(firm);
    form->DenR->setText("  ION   POP ");
    // Index 1 is 2025, so December, index 11, is long over on the form's date.
    form->An->setCurrentIndex(1);
    form->Luna->setCurrentIndex(11);
    form->MemoButClick();
    ASSERT_TRUE(form->Accepted) << shown.toStdString();
    EXPECT_EQ(form->DenR->text(), "ION POP");
    form->SaveSettings();
    // The store holds list indexes, not the texts shown: "1" is the year 2025 and "11" the month
    // 12.
    EXPECT_EQ(store->ReadSharedIni("D394", "An"), "1");
    EXPECT_EQ(store->ReadSharedIni("D394", "Luna"), "11");
    EXPECT_EQ(store->ReadSharedIni("D394", "Tip_Intocmit"), "DA");
    EXPECT_EQ(form->DeclarantValues().An, "2025");
    EXPECT_EQ(form->DeclarantValues().Tip_D394, "L");

    // A second form on the same store has seen none of the edits, so what it shows after
    // LoadSettings can only come from what was saved.
    TD394 again(*store, QDate(2026, 4, 1));
    again.LoadSettings();
    EXPECT_EQ(again.An->currentText(), "2025");
    EXPECT_EQ(again.Luna->currentText(), "12");
    EXPECT_TRUE(again.tip_intocmit->isChecked());
    EXPECT_EQ(again.DenR->text(), "ION POP");
}

TEST_F(DialogFixture, TypedLettersBecomeCapitalsAndEscapeCloses)
{
    // The form has to be visible first, otherwise the isVisible check after Escape would prove
    // nothing.
    form->show();
    form->Den->clear();
    form->Den->setFocus();
    QTest::keyClicks(form->Den, "apa sa");
    EXPECT_EQ(form->Den->text(), "APA SA");
    QTest::keyClick(form->Den, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Accepted);
}

#include "frame/core/Schema.h"
#include "platform/sql/Database.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace {

struct RunFixture : DialogFixture
{
    void SetUp() override
    {
        // The base part comes first: the lines below need its directory and form.
        DialogFixture::SetUp();
        frame::CreateFurnizTable(dir.filePath("Furniz.dbf"));
        db = std::make_unique<platform::Database>(dir.path().toStdString());
        // An earlier result already in place makes Run ask before it writes; old.txt later tells
        // whether the folder was kept or replaced.
        QDir(dir.path()).mkpath("out/Decl394ANAF");
        QFile old(dir.filePath("out/Decl394ANAF/old.txt"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier");
        old.close();
        form->chooseFolder = [this] { return dir.filePath("out/"); };
        form->askReplace = [this](const QString &text) {
            asked = text;
            return answer;
        };
        form->tell = [this](const QString &title, const QString &text, bool error) {
            told = title + "|" + text + (error ? "|error" : "");
        };
    }
    std::unique_ptr<platform::Database> db;
    // The scripted reply to askReplace; false stands for "Nu" until a test changes it.
    bool answer = false;
    QString asked, told;
    SalesSource sales = [](const QDate &, const QDate &) { return std::vector<SalesRow>{}; };
};

} // namespace

TEST_F(RunFixture, NuLeavesTheEarlierFolderAndDaReplacesIt)
{
    // The refused run has to come first, while old.txt still exists. The second run then meets the
    // same folder and differs only in the answer.
    form->Run(*db, sales);
    EXPECT_TRUE(asked.contains(" exista!\rIl inlocuim?"));
    EXPECT_TRUE(QFile::exists(dir.filePath("out/Decl394ANAF/old.txt")));
    EXPECT_FALSE(QFile::exists(dir.filePath("out/Decl394ANAF/D394.xml")));
    answer = true;
    form->Run(*db, sales);
    // The whole file list is compared, so a run that merely added D394.xml beside old.txt would
    // fail.
    EXPECT_EQ(QDir(dir.filePath("out/Decl394ANAF")).entryList(QDir::Files), QStringList({"D394.xml"}));
    d394test::ExpectValid({dir.filePath("out/Decl394ANAF/D394.xml")});
    // This build carries no validation tool: the message says so.
    EXPECT_EQ(told, "Declaratia 394|\rValidati si creati PDF-ul din D394.xml cu programul de validare ANAF!\r"
                    "(Programul de validare nu este inclus in aceasta versiune.)");
}

TEST_F(RunFixture, AFailingReadLeavesNoDocument)
{
    answer = true;
    // The return type is spelled out because a body that only throws would be deduced as void and
    // would not fit SalesSource.
    const SalesSource failingJournal = [](const QDate &, const QDate &) -> std::vector<SalesRow> {
        throw std::runtime_error("Jurnalul nu se poate citi");
    };
    form->Run(*db, failingJournal);
    EXPECT_EQ(told, "Declaratia 394|Jurnalul nu se poate citi|error");
    EXPECT_FALSE(QFile::exists(dir.filePath("out/Decl394ANAF/D394.xml")));
    EXPECT_TRUE(form->isEnabled());

    // Clearing the text keeps the first failure's message from satisfying the second check. The
    // database is then released before its table is removed and opened anew, so this run fails on
    // the suppliers, not on the sales.
    told.clear();
    db.reset();
    QFile::remove(dir.filePath("Furniz.dbf"));
    db = std::make_unique<platform::Database>(dir.path().toStdString());
    form->Run(*db, sales);
    EXPECT_TRUE(told.endsWith("|error")) << told.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("out/Decl394ANAF/D394.xml")));
    EXPECT_TRUE(form->isEnabled());
}

// August 2025, the first month at 11 %: the run goes on to the folder and writes a declaration
// the schema takes, the month's sale in its places for 11 %.
TEST_F(RunFixture, APeriodAfterTheChangeOfRatesIsWritten)
{
    answer = true;
    form->An->setCurrentText("2025");
    form->Luna->setCurrentIndex(7);
    // The source ignores the period it is given, so the sale is there whatever dates Run asks for.
    const SalesSource august = [](const QDate &, const QDate &) {
        return std::vector<SalesRow>{d394test::atRate(11, d394test::sale("A", 1, "50.00", "5.50"))};
    };
    form->Run(*db, august);
    EXPECT_FALSE(told.endsWith("|error")) << told.toStdString();
    const QString xml = dir.filePath("out/Decl394ANAF/D394.xml");
    d394test::ExpectValid({xml});
    QFile file(xml);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const d394test::ReadDocument doc = d394test::readBack(file.readAll());
    EXPECT_EQ(doc.root.attr("luna") + "/" + doc.root.attr("an"), "08/2025");
    // 50.00 + 5.50 is 55.50, declared as 50 of base and 6 of VAT; the 9 % place stays 0.
    for (const d394test::ReadElement &e : doc.children)
        if (e.name == "op2")
            EXPECT_EQ(e.attr("baza11") + " " + e.attr("TVA11") + " " + e.attr("baza9"), "50 6 0");
}
