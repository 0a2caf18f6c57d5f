/*
 * Builds a TariffSettings from the text keys of one section of the settings file. Small helpers
 * turn each text into an amount, a yes/no or a whole number, and the two mode choices are decided
 * in LoadTariffSettings itself. A missing or unreadable key does not stop the load: the field gets
 * a fallback value instead.
 */
#include "billing/TariffSettings.h"

#include "platform/ini/IniFile.h"

namespace billing {

namespace {

const QString section = QStringLiteral("CONST");

Currency currencyKey(const platform::IniFile &ini, const char *key)
{
    return Currency::fromText(ini.read(section, QLatin1String(key)).toStdString());
}

// Only "DA", in any case, is yes; a missing key or another text is no.
bool yes(const platform::IniFile &ini, const char *key)
{
    return ini.read(section, QLatin1String(key)).compare(QLatin1String("DA"), Qt::CaseInsensitive) == 0;
}

int wholeKey(const platform::IniFile &ini, const char *key, int defaultValue)
{
    // The flag tells a stored 0 from text that is no whole number: "0" gives 0, while "" or "12.5"
    // gives the default.
    bool ok = false;
    const int value = ini.read(section, QLatin1String(key)).toInt(&ok);
    return ok ? value : defaultValue;
}

} // namespace

TariffSettings LoadTariffSettings(const platform::IniFile &ini)
{
    TariffSettings s;
    // Compared with case, unlike the yes/no keys; a text that matches none of the three leaves
    // TariffMode::None.
    const QString mode = ini.read(section, QStringLiteral("MODTARIFAPA"));
    if (mode == QLatin1String("FIX"))
        s.MODTARIFAPA = TariffMode::Fix;
    else if (mode == QLatin1String("VARIABIL"))
        s.MODTARIFAPA = TariffMode::Variabil;
    else if (mode == QLatin1String("DUPAOM"))
        s.MODTARIFAPA = TariffMode::DupaOm;
    s.PRETUA = currencyKey(ini, "PRETUA");
    s.PRAG1 = currencyKey(ini, "PRAG1");
    s.PRAG2 = currencyKey(ini, "PRAG2");
    s.PRAG3 = currencyKey(ini, "PRAG3");
    s.PRET1 = currencyKey(ini, "PRET1");
    s.PRET2 = currencyKey(ini, "PRET2");
    s.PRET3 = currencyKey(ini, "PRET3");
    s.PRET4 = currencyKey(ini, "PRET4");
    s.OM1 = currencyKey(ini, "OM1");
    s.OM2 = currencyKey(ini, "OM2");
    s.OM3 = currencyKey(ini, "OM3");
    s.PRETUC = currencyKey(ini, "PRETUC");
    // The radios are loaded in the order MC, FIX, PERS, PROC and exclude each other, so the
    // last key holding "DA" wins; none falls back on per m3.
    if (yes(ini, "CANALPROC"))
        s.canal = SewerMode::Proc;
    else if (yes(ini, "CANALPERS"))
        s.canal = SewerMode::Pers;
    else if (yes(ini, "CANALFIX"))
        s.canal = SewerMode::Fix;
    s.PROCVAL = wholeKey(ini, "PROCVAL", 100);
    s.ABDA = yes(ini, "ABDA");
    s.ABVAL = currencyKey(ini, "ABVAL");
    s.PENAL = yes(ini, "PENAL");
    s.ZIPEN = wholeKey(ini, "ZIPEN", 30);
    bool ok = false;
    const double percent = ini.read(section, QStringLiteral("PENPROC")).toDouble(&ok);
    s.PENPROC = ok ? percent : 1;
    s.PENPE = wholeKey(ini, "PENPE", 0);
    s.PENALROUND = yes(ini, "PENALROUND");
    return s;
}

} // namespace billing
