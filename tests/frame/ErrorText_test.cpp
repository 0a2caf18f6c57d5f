// A user is shown a database failure's message; its statement goes only to the diagnostic log.
#include "frame/core/ErrorText.h"
#include "platform/sql/SqlError.h"

#include <gtest/gtest.h>

#include <stdexcept>

// Checks that turning an exception into text for the user splits a database error in two: the
// message is returned, while the statement, if there is one, goes to standard error. An ordinary
// exception gives just its message.
TEST(ErrorText, TheStatementGoesToTheLogNotToTheUser)
{
    struct Case
    {
        std::string message, statement;
        bool logged;
    };
    const Case cases[] = {
        {"no such column: IDX2", "SELECT IDX2 FROM Oameni WHERE IDOM = ?", true},
        {"Tabela Facturi este folosita de alta statie.", "", false},
    };
    for (const Case &c : cases) {
        const platform::SqlError error(c.message, c.statement);
        // The capture encloses only the ErrorText call, so whatever is found in it was written by
        // that call.
        testing::internal::CaptureStderr();
        const QString shown = frame::ErrorText(error);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(shown.toStdString(), c.message);
        EXPECT_EQ(std::string(error.what()), c.message);
        if (c.logged)
            EXPECT_NE(log.find(c.statement), std::string::npos) << log;
        else
            EXPECT_TRUE(log.empty()) << log;
    }
    EXPECT_EQ(frame::ErrorText(std::runtime_error("Disc plin")), QStringLiteral("Disc plin"));
}
