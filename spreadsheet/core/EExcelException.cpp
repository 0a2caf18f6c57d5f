// The engine's error class lives in its own library so that every layer of
// the engine (compound files, records, formulas) can raise it.
#include "spreadsheet/core/EExcelException.h"
