// Personal-code edit: validity, birth date and sex on a table of codes, and the key table.
#include "ControlsTestSupport.h"
#include "controls/CnpRules.h"
#include "controls/TCNPEdit.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace controls;

// Checks the personal-code rules as plain functions, then the edit field that uses such codes.
// Each code in the first table goes through the validity, birth date and sex functions separately,
// which shows that the last two can answer for a code that is not valid. The key table feeds one
// edit state and one key to a function and compares the state it returns. The last test sends real
// key events to the widget and reads text, validity, date and sex after them.
TEST(CnpRules, CodesOfEveryForm)
{
    struct Case
    {
        const char *code;
        // True needs exactly 13 digits, a real date, an accepted first digit and a matching check
        // digit. Many rows below break just one of these.
        bool corect;
        // Read from the first seven characters, so a wrong length or a letter further on does not
        // spoil it. A null date is expected where those characters give no real day; two null
        // dates compare equal.
        QDate born;
        // Taken from the first character alone. It has an answer even for text that is no code:
        // "X..." gives feminin and an empty text gives masculin.
        const char *sex;
    };
    const Case cases[] = {
        {"1800101221144", true, QDate(1980, 1, 1), "masculin"},
        {"2851231400124", true, QDate(1985, 12, 31), "feminin"},
        {"5040229400150", true, QDate(2004, 2, 29), "masculin"}, // first digit 5: year 20YY
        {"6120311510021", true, QDate(2012, 3, 11), "feminin"},
        {"7000630044569", true, QDate(1900, 6, 30), "masculin"}, // 7, 8, 9: year 19YY
        {"8991231123454", true, QDate(1999, 12, 31), "feminin"},
        {"9990101000004", true, QDate(1999, 1, 1), "masculin"},
        {"1850505000411", true, QDate(1985, 5, 5), "masculin"},  // remainder 10 counts as 1
        {"1800101221145", false, QDate(1980, 1, 1), "masculin"}, // wrong check digit
        {"1850505000410", false, QDate(1985, 5, 5), "masculin"}, // remainder 10 is not 0
        {"2000229123458", false, QDate(), "feminin"},            // 1900 had no 29 February
        {"1800431123458", false, QDate(), "masculin"},           // 31 April
        {"1801331123455", false, QDate(), "masculin"},           // month 13
        {"1000000000002", false, QDate(), "masculin"},           // month 0
        {"3000101000002", false, QDate(1900, 1, 1), "feminin"},  // births before 1900: never valid
        {"4000101000004", false, QDate(1900, 1, 1), "feminin"},
        {"180010122114", false, QDate(1980, 1, 1), "masculin"},   // 12 digits
        {"18001012211444", false, QDate(1980, 1, 1), "masculin"}, // 14 digits
        {"18001012A1144", false, QDate(1980, 1, 1), "masculin"},  // a letter: not valid, no failure
        {"1800101-21144", false, QDate(1980, 1, 1), "masculin"},
        {"X800101221144", false, QDate(1980, 1, 1), "feminin"},
        {"18a0101221144", false, QDate(), "masculin"},
        {"180010", false, QDate(), "masculin"}, // too short for a date
        {"", false, QDate(), "masculin"},
    };
    for (const Case &c : cases) {
        const QString code = QString::fromLatin1(c.code);
        // The second argument says whether an empty text passes. It is off here, so the last row
        // of the table must fail.
        EXPECT_EQ(cnpCorect(code, false), c.corect) << c.code;
        EXPECT_EQ(cnpNascutLa(code), c.born) << c.code;
        EXPECT_EQ(cnpSex(code).toStdString(), c.sex) << c.code;
    }
    EXPECT_TRUE(cnpCorect(QString(), true));
    // Accepting empty text does not loosen the check of a text that is there.
    EXPECT_FALSE(cnpCorect(QStringLiteral("1800101221145"), true));
}

TEST(CnpRules, KeyTable)
{
    struct Case
    {
        const char *text;
        // The state before the key. A selection is a start and a length, and length 0 means there
        // is none.
        int caret, selStart, selLength;
        // A key code, not a character, so digits, editing keys and refused keys go through the
        // same function.
        int key;
        const char *result;
        int resultCaret;
    };
    // With a selection, Backspace and Delete remove just that: "1234" with two characters selected
    // from position 1 becomes "14", caret 1. Without one they take the character before or after
    // the caret and do nothing at the ends of the text. Other keys leave text and caret as they
    // were.
    const Case cases[] = {
        {"", 0, 0, 0, Qt::Key_1, "1", 1},
        {"18", 1, 0, 0, Qt::Key_5, "158", 2},
        {"0", 1, 0, 0, Qt::Key_2, "2", 1},                           // a lone "0" is replaced
        {"1800101221144", 13, 0, 0, Qt::Key_5, "1800101221144", 13}, // a 14th digit is ignored
        {"12-3", 2, 0, 0, Qt::Key_5, "12-3", 2},                     // nothing in front of a "-"
        {"1234", 1, 1, 2, Qt::Key_9, "194", 2},                      // the selection is replaced
        {"1234", 4, 0, 0, Qt::Key_Backspace, "123", 3},
        {"1234", 0, 0, 0, Qt::Key_Backspace, "1234", 0},
        {"1234", 1, 1, 2, Qt::Key_Backspace, "14", 1},
        {"1234", 1, 0, 0, Qt::Key_Delete, "134", 1},
        {"1234", 4, 0, 0, Qt::Key_Delete, "1234", 4},
        {"1234", 0, 0, 4, Qt::Key_Delete, "", 0},
        {"1234", 2, 0, 0, Qt::Key_A, "1234", 2},
        {"1234", 2, 0, 0, Qt::Key_Minus, "1234", 2},
    };
    for (const Case &c : cases) {
        const EditState s{QString::fromLatin1(c.text), c.caret, c.selStart, c.selLength};
        // The outcome comes back as a new state and the input is left alone, so no widget is
        // needed to test the table.
        const EditState r = cnpEditKey(s, c.key);
        EXPECT_EQ(r.text.toStdString(), c.result) << c.text << " key " << c.key;
        EXPECT_EQ(r.caret, c.resultCaret) << c.text << " key " << c.key;
    }
}

TEST(TCNPEdit, TypingDigitsOnly)
{
    TCNPEdit edit;
    EXPECT_EQ(edit.maxLength(), 13);
    EXPECT_FALSE(edit.AcceptGol());
    // An empty field is not valid by default. The last line of this test shows the same empty text
    // accepted once the property is set.
    EXPECT_FALSE(edit.Corect());
    EXPECT_EQ(edit.Sex(), QStringLiteral("masculin"));
    EXPECT_FALSE(edit.NascutLa().isValid());
    edit.show();
    // The letter and the minus are dropped on the way in, which leaves "2851231", seven digits.
    QTest::keyClicks(&edit, QStringLiteral("28a51-231"));
    // Numeric-keypad digits type like the main-keyboard digits.
    for (int key : {Qt::Key_4, Qt::Key_0, Qt::Key_0, Qt::Key_1, Qt::Key_2, Qt::Key_4, Qt::Key_9})
        QTest::keyClick(&edit, Qt::Key(key), Qt::KeypadModifier);
    // Six of the seven keypad digits complete the 13. The final 9 would be the fourteenth and is
    // ignored.
    EXPECT_EQ(edit.text(), QStringLiteral("2851231400124"));
    EXPECT_TRUE(edit.Corect());
    EXPECT_EQ(edit.NascutLa(), QDate(1985, 12, 31));
    EXPECT_EQ(edit.Sex(), QStringLiteral("feminin"));

    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("285123140012"));
    // Validity follows the text at once: with 12 digits left, the code that was valid a moment ago
    // no longer is.
    EXPECT_FALSE(edit.Corect());
    // The caret has to go to the front first. It stands at the end after typing, where Delete has
    // nothing to remove.
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), QStringLiteral("85123140012"));
    // The text has 11 digits here, so there is still room for two; it stays unchanged for another
    // reason than its length.
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("85123140012"));

    // Emptied first, so that the result below depends on the property and not on a code.
    edit.clear();
    edit.SetAcceptGol(true);
    EXPECT_TRUE(edit.Corect());
}
