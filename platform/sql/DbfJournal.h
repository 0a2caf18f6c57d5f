// The lock and journal live with the table files; kept here for the callers of the SQL layer.
#pragma once

#include "platform/dbase/DbfJournal.h"
