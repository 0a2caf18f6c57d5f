// Checks of bank accounts and fiscal codes, amounts in words and the small
// text routines the forms share.
#pragma once

#include <QString>

#include <cstdint>

namespace frame {

// A Romanian IBAN: `iban` becomes its upper-case letters and digits only; true
// when it has 24 characters, starts with "RO" and two digits and passes the
// ISO 13616 check. `bank` gets the bank of characters 5 to 8 whenever the shape
// is right, even when the check fails; empty otherwise.
bool CheckIBAN(QString &iban, QString &bank);

// A Romanian fiscal code (CUI): `code` becomes its trimmed text without a
// leading "RO"; true when the check digit matches.
bool CheckCUI(QString &code);

// The amount in Romanian words, "<lei> lei si <bani> bani". The text is a
// decimal amount with "."; decimals past the second are dropped.
QString AmountInWords(const QString &amount);

// Rounds half away from zero to a whole number: 2.5 gives 3, -2.5 gives -3, -1.2 gives -1.
std::int32_t RoundHalfUp(double x);

// "(a)(b)(c)" becomes "(a) AND (b) AND (c)"; the text is trimmed first.
QString JoinFilter(const QString &text);

// The text trimmed, every run of blanks inside it made one blank.
QString CollapseSpaces(const QString &text);

} // namespace frame
