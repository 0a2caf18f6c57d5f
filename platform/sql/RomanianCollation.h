// Romanian text order for SQL and for rows sorted in C++: the alphabet a ă â b c ... i î j ... s ș t ț
// ... z, letters compared without regard to case, and the cedilla letters ş ţ (what the old code page
// and many keyboards write) the same letters as the comma-below ș ț.
#pragma once

#include <string>
#include <string_view>

struct sqlite3;

namespace platform {

// The collation the dBASE tables declare on their text columns; ORDER BY, GROUP BY, DISTINCT and
// comparisons on those columns use it without naming it, and an expression can ask for it with
// COLLATE ROMANIAN.
inline constexpr const char *kRomanianCollation = "ROMANIAN";

// Compares two UTF-8 texts in Romanian order: negative, zero or positive. Letters of other languages
// sort with their base letter (é with e) and after it when all else is equal; digits come before
// letters and punctuation before digits. Case and the cedilla/comma-below forms never make a
// difference, so "ŞTEFAN" and "ștefan" compare equal.
int compareRomanian(std::string_view a, std::string_view b);

// A key that texts compareRomanian finds equal share, and only they: for hashing under the collation
// (the equality index of a text column). Its bytes do not sort in Romanian order.
std::string romanianKey(std::string_view text);

// Strict weak order for std::sort and the like.
struct RomanianLess
{
    bool operator()(std::string_view a, std::string_view b) const { return compareRomanian(a, b) < 0; }
};

// Registers the collation on a connection; tables declaring it need it before they are created.
void registerRomanianCollation(sqlite3 *db);

} // namespace platform
