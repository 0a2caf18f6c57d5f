// The engine's message table and the formatter of its %d, %x and %s places.
#include "spreadsheet/core/EngineMessages.h"

#include <gtest/gtest.h>

using namespace spreadsheet;

// Pins the engine's message texts and the way FormatMessage fills their places from a list of
// integers and strings. A message is named by its MessageId, or a format text is passed directly.
// Whole sentences are compared, so a changed wording in the table fails here just as a changed
// formatter does. RaiseMessage is checked through the text its EExcelException carries.
TEST(EngineMessages, FormatsPlacesInOrder)
{
    struct Case
    {
        MessageId id;
        // The braces in the table initialise this member directly, which keeps the argument arrays
        // alive as long as the table. A Case copied out of it would not extend their life.
        std::initializer_list<MessageArg> args;
        const char *expected;
    };
    // Hexadecimal digits come out in upper case, and the token id is padded with a space to two
    // places: 5 gives "0x 5" and 0x3f gives "0x3F".
    const Case cases[] = {
        {MessageId::InvalidRecordId, {std::int64_t{0x203}}, "Record with ID 0x203 is invalid"},
        {MessageId::TooManyEntries,
         {std::int64_t{65536}, std::int64_t{65535}},
         "Too many entries for this kind of record (65536 out of a maximum of 65535)"},
        {MessageId::TooManyEntries,
         {std::int64_t{-1}, std::int64_t{65535}},
         "Too many entries for this kind of record (-1 out of a maximum of 65535)"},
        {MessageId::UnsupportedToken,
         {std::int64_t{5}},
         "Error reading formula, Token Id: 0x 5 is not supported"},
        {MessageId::UnsupportedToken,
         {std::int64_t{0x3f}},
         "Error reading formula, Token Id: 0x3F is not supported"},
        {MessageId::WrongParameterCount,
         {std::string("SUM"), std::int64_t{1}, std::int64_t{2}},
         "Invalid number of parameters to function \"SUM\": Expected 1 and found 2"},
        {MessageId::IndexOutOfRange,
         {std::int64_t{400}, std::string("Function name"), std::int64_t{0}, std::int64_t{367}},
         "The index \"400\" of the property \"Function name\" is not in the range 0-367"},
        {MessageId::MissingRowRecord, {std::int64_t{7}}, "Missing ROW Record for row 7"},
        // A place without an argument stays as written.
        {MessageId::MissingRowRecord, {}, "Missing ROW Record for row %d"},
        {MessageId::FileInvalid, {}, "Error reading Excel records. File invalid"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatMessage(c.id, c.args), c.expected);
}

TEST(EngineMessages, DataTextsAndRaise)
{
    EXPECT_STREQ(MessageText(MessageId::WorkbookStreamName), "Workbook");
    EXPECT_STREQ(MessageText(MessageId::NewSheetBaseName), "Sheet");
    EXPECT_STREQ(MessageText(MessageId::CellErrorDiv0), "#DIV/0!");
    EXPECT_STREQ(MessageText(MessageId::TrueText), "TRUE");
    EXPECT_STREQ(MessageText(MessageId::ErrorTextUnknown), "#UNKNOWN!");
    try {
        RaiseMessage(MessageId::DuplicatedRowRecord);
        FAIL();
    } catch (const EExcelException &e) {
        EXPECT_STREQ(e.what(), "Duplicated ROW record");
    }
    // This call passes the text itself. The doubled percent sign becomes one and uses up no
    // argument, so "x" goes to the %s.
    EXPECT_EQ(FormatMessage("100%% of %s", {std::string("x")}), "100% of x");
}
