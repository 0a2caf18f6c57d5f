// What a user is shown of a failure: the message alone. The program's own SQL behind a database
// failure goes to the diagnostic log (standard error), where a technician looks for it.
#pragma once

#include <QString>

#include <exception>

namespace frame {

QString ErrorText(const std::exception &error);

} // namespace frame
