// The printed receipt: the water and sewerage split, the fields, and the program's own
// template filled and read back by unrtf.
#include "documents/printing/ReceiptPrint.h"

#include "DocumentsTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using documents::ReceiptConsumer;
using documents::ReceiptRow;
using frame::Money;

namespace {

using documents_test::money;

// PretUApa and PretUC are the two prices that ReceiptFields weighs against each other, so tests
// vary only these; the names and codes stay fixed because the LINIA2 check and the filled template
// compare them literally.
frame::AdminSettings settings(const char *pretua, const char *pretuc)
{
    frame::AdminSettings s;
    s.PretUApa = money(pretua);
    s.PretUC = money(pretuc);
    s.DenumApa = QStringLiteral("Apa potabila");
    s.CodApa = QStringLiteral("A1");
    s.DenumCanal = QStringLiteral("Canalizare");
    s.CodCanal = QStringLiteral("C1");
    return s;
}

// The amounts are 40 current, 8 arrears and 1.5 penalties, 49.50 together. With prices 3 and 1 the
// first two divide without rounding: three quarters to water, one quarter to sewerage. Changing an
// amount here changes the expected text in nearly every test below.
ReceiptRow receipt()
{
    return {QStringLiteral("C"),  QStringLiteral("AB"),
            QStringLiteral("12"), QStringLiteral("Popescu \u015etefan"),
            QDate(2026, 3, 5),    money("40"),
            money("8"),           money("1.5")};
}

QString field(const documents::RtfFields &fields, const char *name)
{
    for (const auto &[key, value] : fields)
        if (key == QLatin1String(name))
            return value;
    return QStringLiteral("<none>");
}

// Sewerage gets a share only when its price counts and the consumer's flag is "DA". At 3 and 1,
// current 40 splits into 30 and 10, and arrears 8 into 6 and 2, so TOTAL2 is 12. At 0.1 a
// proportional split would leave water with about 38.71, yet the whole 40 is expected there, the
// same as for the flag "NU".
TEST(ReceiptPrint, WaterAndSewerageShares)
{
    const struct
    {
        const char *pretuc;
        const char *canal;
        const char *water; // current/arrears
        const char *sewer; // LINIA2 CURENT2/REST2 TOTAL2
    } cases[] = {
        {"1", "DA", "30.00/6.00", "Canalizare 10.00/2.00 12.00"},
        {"0.1", "DA", "40.00/8.00", " -   /   "},
        {"1", "NU", "40.00/8.00", " -   /   "},
    };
    for (const auto &c : cases) {
        // Names the price and flag of the failing case. The std::string in the middle is needed
        // because two char pointers can't be added.
        SCOPED_TRACE(c.pretuc + std::string(" ") + c.canal);
        ReceiptConsumer consumer{"7",     "Pop",           "Str. Mare 1",
                                 "Sibiu", "1800101123456", QString::fromLatin1(c.canal)};
        const auto fields = documents::ReceiptFields(receipt(), consumer, settings("3", c.pretuc));
        EXPECT_EQ(field(fields, "[CURENT1]") + u'/' + field(fields, "[REST1]"), QString::fromLatin1(c.water));
        EXPECT_EQ(field(fields, "[LINIA2]") + u' ' + field(fields, "[CURENT2]") + u'/' +
                      field(fields, "[REST2]") + u' ' + field(fields, "[TOTAL2]"),
                  QString::fromLatin1(c.sewer));
    }
}

TEST(ReceiptPrint, TotalsAndCodes)
{
    ReceiptConsumer consumer{"7", "Pop", "Str. Mare 1", "Sibiu", "1800101123456", "DA"};
    auto fields = documents::ReceiptFields(receipt(), consumer, settings("3", "1"));
    // 40 + 8 + 1.5 = 49.50. The penalties go whole to the water line, so TOTAL1 is 30 + 6 + 1.5 =
    // 37.50 and MAJ2 holds only a dash.
    EXPECT_EQ(field(fields, "[TOTAL]"), QStringLiteral("49.50"));
    EXPECT_EQ(field(fields, "[TOTAL1]"), QStringLiteral("37.50"));
    EXPECT_EQ(field(fields, "[MAJ2]"), QStringLiteral(" - "));
    EXPECT_EQ(field(fields, "[CNP]"), QStringLiteral("1800101123456"));
    EXPECT_EQ(field(fields, "[CF]"), QStringLiteral("-"));
    EXPECT_TRUE(field(fields, "[TOTALLIT]").endsWith(QStringLiteral(" bani")));
    // One consumer field feeds two printed ones: a value of digits goes to [CNP], one starting
    // with RO goes to [CF], and the other prints a dash. The fields have to be built again, since
    // they were computed from the old value.
    consumer.CNP = QStringLiteral("RO123456");
    fields = documents::ReceiptFields(receipt(), consumer, settings("3", "1"));
    EXPECT_EQ(field(fields, "[CNP]"), QStringLiteral("-"));
    EXPECT_EQ(field(fields, "[CF]"), QStringLiteral("RO123456"));
}

// Keeps the template folder, Data, apart from the output folder, its parent. That way the tests
// can tell where the receipt is written, and everything goes away with the temporary directory.
class ReceiptDocument : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        data = dir.filePath(QStringLiteral("Data"));
        QDir().mkpath(data);
    }
    // The source template is stored as Incluse but PrintReceipt looks for ModelChitanta2.rtf,
    // hence the rename. QFile::copy doesn't overwrite, so a second call in the same test would
    // return false.
    bool installTemplate() const
    {
        return QFile::copy(QStringLiteral(QUENTA_SOURCE_DIR "/resources/templates/Mod1/Incluse"),
                           data + QStringLiteral("/ModelChitanta2.rtf"));
    }
    static QString rtfText(const QString &file) { return documents_test::rtfText(file); }
    QTemporaryDir dir;
    QString data;
    // The address is chosen for its awkward characters: braces delimit groups in RTF and come out
    // as parentheses, and the T with comma below comes out as the T with cedilla.
    ReceiptConsumer consumer{"7",     "Popescu \u015etefan", "Str. \u021aarinii {2}",
                             "Sibiu", "1800101123456",       "DA"};
};

TEST_F(ReceiptDocument, TheProgramsTemplateFilledHasNoFieldLeft)
{
    ASSERT_TRUE(installTemplate());
    const documents::RtfPrint print =
        documents::PrintReceipt(data, dir.path(), receipt(), consumer, settings("3", "1"));
    // An empty message means success. The check is fatal because the path is of use only after a
    // successful print.
    ASSERT_TRUE(print.message.isEmpty()) << print.message.toStdString();
    // The first receipt in an empty output folder gets number 0, and it lands beside Data, not
    // inside it.
    EXPECT_EQ(print.path, dir.filePath(QStringLiteral("Chit0.rtf")));
    const QString text = rtfText(print.path);
    // Every field name starts with a bracket and no test value contains one, so a bracket left in
    // the text means a placeholder that was not filled.
    EXPECT_FALSE(text.contains(u'[')) << text.toStdString();
    // The field's case in the template: [NUMEP] and [PLATITOR] print in capitals,
    // [Adresa], [Loc], [Linia1] and [TotalLit] as given.
    for (const char *expected :
         {"CHITAN\u0162\u0102", "seria AB nr. 12 din 05.03.2026", "Am primit de la: POPESCU \u015eTEFAN",
          "pentru consumatorul: POPESCU \u015eTEFAN", "Adresa: Str. \u0162arinii (2), Sibiu",
          "CNP: 1800101123456", "Apa potabila", "Canalizare", "30.00", "10.00",
          "Total \u00eencasat: 49.50 lei",
          "din care restan\u0163\u0103 8.00 lei, curent 40.00 lei, major\u0103ri 1.50 lei"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

TEST_F(ReceiptDocument, RefusalsWriteNothing)
{
    // Runs before installTemplate on purpose, as this case needs an empty Data folder.
    documents::RtfPrint print =
        documents::PrintReceipt(data, dir.path(), receipt(), consumer, settings("3", "1"));
    EXPECT_EQ(print.message, QStringLiteral("\rNu gasesc modelul ModelChitanta2.rtf!"));
    ASSERT_TRUE(installTemplate());
    ReceiptRow order = receipt();
    // With the template now in place, the document type alone causes the refusal.
    order.TIP = QStringLiteral("O");
    print = documents::PrintReceipt(data, dir.path(), order, consumer, settings("3", "1"));
    EXPECT_EQ(print.message, QStringLiteral("\rNu puteti lista Ordine de Plata!"));
    QFile bad(data + QStringLiteral("/ModelChitanta2.rtf"));
    ASSERT_TRUE(bad.remove() && bad.open(QIODevice::WriteOnly));
    // Opens as RTF but holds nothing the filler can use. Only the start of the message is
    // compared, since a reason follows it.
    bad.write("{\\rtf1 fara corp}\r\n");
    bad.close();
    print = documents::PrintReceipt(data, dir.path(), receipt(), consumer, settings("3", "1"));
    EXPECT_TRUE(
        print.message.startsWith(QStringLiteral("\rModelul ModelChitanta2.rtf nu poate fi folosit:\r")));
    // Checked once at the end, so it covers all three refusals: none may leave a receipt file in
    // the output folder.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("Chit*")}, QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
