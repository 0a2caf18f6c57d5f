// The administration settings that billing reads: tariffs, sewerage, subscription and
// penalties, under the keys of section CONST of the settings file.
#pragma once

#include "billing/Currency.h"

namespace platform {
class IniFile;
}

namespace billing {

// MODTARIFAPA: how water is priced.
enum class TariffMode {
    None,     // no mode stored: the unit price is 0
    Fix,      // "FIX": PRETUA per m3
    Variabil, // "VARIABIL": the consumption steps PRAG1..PRAG3 / PRET1..PRET4
    DupaOm,   // "DUPAOM": OM1 m3 per person at OM2, the rest at OM3
};

// The sewerage mode: one of CANALMC, CANALFIX, CANALPERS, CANALPROC holds "DA".
enum class SewerMode {
    Mc,   // PRETUC per m3
    Fix,  // PRETUC once per invoice
    Pers, // PRETUC per person
    Proc, // PROCVAL percent of the water quantity at PRETUC
};

// PENPE: the period of the penalty percent.
enum class PenaltyPeriod {
    Luna = 0, // calendar months
    Zi = 1,   // days
};

struct TariffSettings
{
    TariffMode MODTARIFAPA = TariffMode::None;
    Currency PRETUA;
    Currency PRAG1, PRAG2, PRAG3;
    Currency PRET1, PRET2, PRET3, PRET4;
    Currency OM1, OM2, OM3;

    Currency PRETUC;
    SewerMode canal = SewerMode::Mc;
    int PROCVAL = 100;

    bool ABDA = false;
    Currency ABVAL;

    bool PENAL = false;
    int ZIPEN = 30;
    double PENPROC = 1;
    int PENPE = 0; // PenaltyPeriod, kept as the stored index: other values count no periods
    bool PENALROUND = false;
};

// Reads section CONST the way the administration form loads it: unreadable numbers count
// as 0 or as the form's default.
TariffSettings LoadTariffSettings(const platform::IniFile &settings);

} // namespace billing
