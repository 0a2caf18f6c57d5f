// IBAN and CUI checks, Romanian number words, rounding and text cleaning.
#include "frame/core/Checks.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace frame {

namespace {

// Bank codes (characters 5 to 8 of the IBAN) searched in this order.
constexpr std::array<std::pair<const char *, const char *>, 37> Banks{{
    {"NBOR", "BANCA NATIONALA A ROMANIEI (BNR)"},
    {"ABNA", "ABN AMRO BANK ROMANIA"},
    {"BUCU", "ALPHA BANK ROMANIA SA"},
    {"ARBL", "ANGLO ROMANIAN BANK LTD"},
    {"MIND", "ATE BANK ROMANIA SA"},
    {"BPOS", "BANCPOST SA"},
    {"CARP", "BANCA COMERCIALA CARPATICA SA"},
    {"RNCB", "BANCA COMERCIALA ROMANA SA (BCR)"},
    {"DARO", "BANCA CR FIRENZE ROMANIA SA"},
    {"BROM", "BANCA DI ROMA SPA ITALIA - SUCURSALA BUCURESTI"},
    {"BITR", "BANCA ITALO ROMENA SPA"},
    {"BRDE", "BANCA ROMANA PENTRU DEZVOLTARE (BRD)"},
    {"BRMA", "EXIM BANCA ROMANEASCA"},
    {"BTRL", "BANCA TRANSILVANIA SA"},
    {"DAFB", "BANK LEUMI ROMANIA SA"},
    {"MIRB", "BLOM BANK EGYPT SAE EGYPT - SUCURSALA ROMANIA"},
    {"CECE", "CASA DE ECONOMII SI CONSEMNATIUNI CEC SA"},
    {"CITI", "CITIBANK SA"},
    {"FNNB", "CREDIT EUROPE BANK SA"},
    {"BSEA", "EMPORIKI BANK SA"},
    {"EXIM", "EXIM BANCA ROMANEASCA"},
    {"UGBI", "GARANTIBANK INTERNATIONAL NV"},
    {"HVBL", "HVB BANCA PENTRU LOCUINTE"},
    {"INGB", "ING BANK NV"},
    {"BREL", "LIBRA BANK SA"},
    {"CRDZ", "MKB ROMEXTERRA BANK SA"},
    {"OTPV", "OTP BANK ROMANIA SA"},
    {"PIRB", "PIRAEUS BANK ROMANIA SA"},
    {"PORL", "PORSCHE BANK ROMANIA SA"},
    {"MIRO", "PROCREDIT BANK"},
    {"RZBL", "RAIFFEISEN BANCA PT LOCUINTE SA"},
    {"RZBR", "RAIFFEISEN BANK SA"},
    {"ROIN", "ROMANIAN INTERNATIONAL BANK SA"},
    {"WBAN", "SANPAOLO IMI BANK ROMANIA SA"},
    {"TREZ", "TREZORERIA STATULUI"},
    {"BACX", "UNICREDIT TIRIAC BANK SA"},
    {"VBBU", "VOLKSBANK ROMANIA SA"},
}};

// Weights for the first nine digits of a code padded to ten, read from the left; the tenth digit
// is the check digit and has no weight.
constexpr std::array<int, 9> CuiWeights{7, 5, 3, 2, 1, 7, 5, 3, 2};

// "una" and "doua" are the forms needed before "sute", "zeci" and "mii"; numberWords changes them
// when they end the whole number.
constexpr std::array<const char *, 10> DigitWords{"zero",  "una",  "doua",  "trei", "patru",
                                                  "cinci", "sase", "sapte", "opt",  "noua"};

bool isAsciiDigit(QChar c)
{
    // Compared with ASCII only: QChar::isDigit would also accept digits of other scripts, and the
    // subtractions of '0' here would then leave the 0 to 9 range.
    return c >= u'0' && c <= u'9';
}

// The digit indexes the table unchecked, so callers must pass '0' to '9'; numberWords has tested
// every character before it comes here.
QString digitWord(QChar digit)
{
    return QString::fromLatin1(DigitWords[digit.unicode() - u'0']);
}

// The words of one group of three digits; empty for "000".
QString groupWords(QStringView group)
{
    QString words;
    const int h = group[0].unicode() - u'0';
    if (h == 1)
        words = QStringLiteral("unasuta");
    else if (h > 1)
        words = digitWord(group[0]) + QStringLiteral("sute");
    const int t = group[1].unicode() - u'0';
    const int u = group[2].unicode() - u'0';
    // The last two digits are taken together because 10 to 19 have words of their own. "215" gives
    // "doua" + "sute" + "cinci" + "sprezece"; 0 adds nothing.
    const int tu = t * 10 + u;
    if (tu >= 1 && tu <= 9)
        words += digitWord(group[2]);
    else if (tu == 10)
        words += QStringLiteral("zece");
    else if (tu == 11)
        words += QStringLiteral("unsprezece");
    else if (tu == 12)
        words += QStringLiteral("doisprezece");
    else if (tu >= 13 && tu <= 19)
        words += digitWord(group[2]) + QStringLiteral("sprezece");
    else if (tu >= 20) {
        words += digitWord(group[1]) + QStringLiteral("zeci");
        // A round ten takes no "si": 40 is "patruzeci", 43 is "patruzecisitrei".
        if (u != 0)
            words += QStringLiteral("si") + digitWord(group[2]);
    }
    return words;
}

// The words of a whole number given as digits; anything else counts as zero.
QString numberWords(QString digits)
{
    // One foreign character, such as a sign or a blank, makes the whole text "zero"; an empty text
    // passes this loop and ends as "zero" below.
    for (QChar c : digits)
        if (!isAsciiDigit(c))
            return QStringLiteral("zero");
    // Leading zeros make whole groups of three, counted from the right: "1250" becomes "001250",
    // read as "001" and "250".
    while (digits.size() % 3 != 0)
        digits.prepend(u'0');
    const qsizetype groups = digits.size() / 3;
    QString result;
    for (qsizetype g = 0; g < groups; ++g) {
        QString words = groupWords(QStringView(digits).mid(g * 3, 3));
        // A group of zeros must not leave its rank word behind: 2000005 has no "mii".
        if (words.isEmpty())
            continue;
        const qsizetype rank = groups - 1 - g; // 0 units, 1 thousands, ...
        if (rank == 1)
            words += QStringLiteral("mii");
        else if (rank == 2)
            words += QStringLiteral("milioane");
        else if (rank == 3)
            words += QStringLiteral("miliarde");
        result += words;
    }
    if (result.isEmpty())
        result = QStringLiteral("zero");
    // Only a number that ends in 1 or 2 changes form: 1 becomes "unu" and 22 becomes
    // "douazecisidoi", while 2000 keeps "doua" because "mii" follows it.
    if (result.endsWith(QStringLiteral("una")))
        result.back() = u'u';
    else if (result.size() > 3 && result.endsWith(QStringLiteral("doua")))
        result = result.left(result.size() - 4) + QStringLiteral("doi");
    return result;
}

} // namespace

bool CheckIBAN(QString &iban, QString &bank)
{
    // Cleared first, so that a refusal on shape does not leave the bank of an earlier call.
    bank.clear();
    QString cleaned;
    for (QChar c : iban.toUpper())
        if (isAsciiDigit(c) || (c >= u'A' && c <= u'Z'))
            cleaned += c;
    // The caller's text is replaced before the checks, so it comes back cleaned even when the
    // account is refused.
    iban = cleaned;
    if (cleaned.size() != 24 || !cleaned.startsWith(QStringLiteral("RO")) || !isAsciiDigit(cleaned[2]) ||
        !isAsciiDigit(cleaned[3]))
        return false;

    // The country and check digits go to the end and each letter becomes two digits, A as 10 up to
    // Z as 35, so "RO" turns into "2724".
    const QString moved = cleaned.mid(4) + cleaned.left(4);
    QString digits;
    for (QChar c : moved)
        digits += isAsciiDigit(c) ? QString(c) : QString::number(c.unicode() - u'A' + 10);
    int remainder = 0;
    qsizetype i = 0;
    // The number has at least 26 digits, too many for an integer type, so the remainder is carried
    // along two digits at a time; it stays below 97, so no step exceeds 9699.
    for (; i + 1 < digits.size(); i += 2)
        remainder =
            (remainder * 100 + (digits[i].unicode() - u'0') * 10 + (digits[i + 1].unicode() - u'0')) % 97;
    // An odd count of digits leaves one over, which shifts the remainder by 10 instead of 100.
    if (i < digits.size())
        remainder = (remainder * 10 + (digits[i].unicode() - u'0')) % 97;

    // The lookup does not wait for the remainder, so a mistyped account still shows its bank; an
    // unlisted code leaves `bank` empty.
    const QString code = cleaned.mid(4, 4);
    for (const auto &[bankCode, name] : Banks) {
        if (code == QLatin1String(bankCode)) {
            bank = QString::fromLatin1(name);
            break;
        }
    }
    return remainder == 1;
}

bool CheckCUI(QString &code)
{
    code = code.trimmed();
    if (code.size() < 2)
        return false;
    // Only an upper-case "RO" is taken off; "ro" stays and fails the digit test below.
    if (code.startsWith(QStringLiteral("RO")))
        code = code.mid(2).trimmed();
    if (code.size() < 3 || code.size() > 10)
        return false;
    // Ten digits can pass the 32-bit range, so the value is summed in 64 bits and bounded
    // afterwards.
    std::int64_t value = 0;
    for (QChar c : code) {
        if (!isAsciiDigit(c))
            return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    // Zeros alone have to be refused here, since their sum is 0 and would match a check digit of
    // 0.
    if (value == 0 || value > std::numeric_limits<std::int32_t>::max())
        return false;
    // Padding on the left lines the digits up with the weights whatever the length. For "123453"
    // the sum is 1 + 14 + 15 + 12 + 10 = 52, and 520 % 11 = 3 matches the last digit; a remainder
    // of 10 counts as 0.
    const QString padded = code.rightJustified(10, u'0');
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += (padded[i].unicode() - u'0') * CuiWeights[i];
    return padded[9].unicode() - u'0' == (sum * 10 % 11) % 10;
}

QString AmountInWords(const QString &amount)
{
    QString text = amount;
    if (text.isEmpty())
        text = QStringLiteral("0");
    if (text.startsWith(u'.'))
        text.prepend(u'0');
    QString lei = text;
    QString bani = QStringLiteral("0");
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0) {
        lei = text.left(point);
        // Cut, not rounded, and filled on the right: "12.5" gives "50" and "12.456" gives "45".
        bani = text.mid(point + 1).left(2).leftJustified(2, u'0');
    }
    return numberWords(lei) + QStringLiteral(" lei si ") + numberWords(bani) + QStringLiteral(" bani");
}

std::int32_t RoundHalfUp(double x)
{
    // Negative values are rounded as their mirror image, which sends halves away from zero; the
    // lowest result is therefore -2147483647, and the negation cannot overflow.
    if (x < 0)
        return -RoundHalfUp(-x);
    // Written as a negation because every comparison with NaN is false; `x >= max` would let NaN
    // through to the cast.
    if (!(x < std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max(); // past the range, and NaN
    // Adding a half reaches the next whole number only from .5 up: 2.5 gives 3, 2.4 stays 2. With
    // x below the maximum, t + 1 still fits.
    const double t = std::trunc(x);
    return static_cast<std::int32_t>(std::trunc(x + 0.5) != t ? t + 1 : t);
}

QString JoinFilter(const QString &text)
{
    QString result = text.trimmed();
    const QString pair = QStringLiteral(")(");
    // The insertion puts the "(" at at + 6, and the search resumes there, so its own ")(" is found
    // next. Groups already separated by a blank are left as they are.
    for (qsizetype at = result.indexOf(pair); at >= 0; at = result.indexOf(pair, at + 6))
        result.insert(at + 1, QStringLiteral(" AND "));
    return result;
}

QString CollapseSpaces(const QString &text)
{
    QString result = text.trimmed();
    // One blank is removed and the search starts again at the same place, so a run of three
    // shrinks to two and then to one. Tabs inside the text are kept.
    for (qsizetype at = result.indexOf(QStringLiteral("  ")); at >= 0;
         at = result.indexOf(QStringLiteral("  "), at))
        result.remove(at, 1);
    return result;
}

} // namespace frame
