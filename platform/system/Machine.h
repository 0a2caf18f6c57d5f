// Facts about the running program and workstation that the audit log and the
// folder set-up need.
#pragma once

#include <QString>

namespace platform {

// The folder of the program's own file, without a trailing separator.
// Needs the application object to exist.
QString programFolder();

// The workstation's name as the network knows it.
QString computerName();

// The name the user logged in with; empty when the system does not say.
QString userName();

} // namespace platform
