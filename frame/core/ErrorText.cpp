// The user's text of a failure, and the log line behind it.
#include "frame/core/ErrorText.h"

#include "platform/sql/SqlError.h"

#include <cstdio>

namespace frame {

QString ErrorText(const std::exception &error)
{
    if (const auto *sql = dynamic_cast<const platform::SqlError *>(&error); sql && !sql->statement().empty())
        std::fprintf(stderr, "Eroare SQL: %s\n", sql->withStatement().c_str());
    return QString::fromStdString(error.what());
}

} // namespace frame
