// A statement's result as one text: each row's columns joined by commas, NULL named, each row
// ended by a semicolon ("1,NULL;2,x;"), for a test to compare with what it expects.
#pragma once

#include "platform/sql/Database.h"

#include <string>

namespace test_support {

inline std::string QueryRows(platform::Database &db, const std::string &sql)
{
    platform::Statement st = db.prepare(sql);
    std::string out;
    while (st.step()) {
        for (int c = 0; c < st.columnCount(); ++c)
            out += (c ? "," : "") + (st.isNull(c) ? std::string("NULL") : st.toText(c));
        out += ";";
    }
    return out;
}

} // namespace test_support
