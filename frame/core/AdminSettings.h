// The administration settings: tariffs, penalties, sewerage, subscription,
// company data and the two folders the administration form shows. One object,
// loaded at start-up, read by billing, changed only when the form saves.
#pragma once

#include "frame/core/Money.h"

#include <QString>
#include <QStringList>

#include <array>

namespace frame {

class SettingsStore;

// How the water unit price is found ("MODTARIFAPA").
enum class TariffMode {
    None,     // nothing stored, or a word the program does not know
    Fix,      // "FIX": one price, PretUApa
    Variabil, // "VARIABIL": consumption steps Prag1..3 with prices Pret1..4
    DupaOm,   // "DUPAOM": per person, Om1 m3 per person at Om2, above it Om3
};

// How sewerage is charged (one of "CANALMC", "CANALFIX", "CANALPERS", "CANALPROC" is "DA").
enum class SewerMode {
    Mc,   // price per m3 of water
    Fix,  // fixed price whatever the consumption
    Pers, // price per person
    Proc, // ProcVal percent of the water amount
};

// "PENPE": what the penalty percent is counted per.
enum class PenaltyPeriod { Luna = 0, Zi = 1 };

struct AdminSettings
{
    QString DenumApa = QStringLiteral("Taxa apa potabila");
    QString CodApa;
    QString DenumCanal = QStringLiteral("Taxa canal");
    QString CodCanal;

    TariffMode ModTarifApa = TariffMode::None;
    Money PretUApa;
    std::array<Money, 3> Prag{}; // step upper bounds in m3
    std::array<Money, 4> Pret{}; // price of each step
    std::array<Money, 3> Om{};   // m3 per person, price up to it, price above it
    // The texts PRAG1..3, PRET1..4 and OM1..3 were loaded from, which the form shows as
    // they are, a blank or missing one as "0": each amount above is what its text reads as
    // (0 when it is not a number), and a save writes a text back unchanged while it still
    // reads as its amount. Invoice lines name the steps by these texts.
    std::array<QString, 3> PragText{};
    std::array<QString, 4> PretText{};
    std::array<QString, 3> OmText{};

    bool Penal = false;
    int ZiPen = 30;
    double PenProc = 1;
    PenaltyPeriod PenPe = PenaltyPeriod::Luna;
    bool PenalRound = false;

    SewerMode Canal = SewerMode::Mc;
    Money PretUC;
    int ProcVal = 100;

    bool CuTVA = false;
    bool AbDA = false;
    Money AbVal;
    QString AbonamentNume = QStringLiteral("Abonament lunar");

    QString DenumSoc;
    QString CodFisc;
    QString Localit;
    QString Adresa;
    QString Judet; // one of Counties(), or empty
    // The account chosen in the administration's list of company accounts ("Conturi Banci"):
    // the e-invoice's payment account and the account documents print. It lasts for the run,
    // as the list's choice does; empty, or no longer in Conturi, the first account serves.
    QString Cont;

    // The network data folder as the local settings name it, "-" for local work.
    QString CaleServer = QStringLiteral("-");
    // The automatic backup folder, "-" when switched off.
    QString CaleSalvari = QStringLiteral("-");

    // The ISO 3166-2 code of Judet ("RO-AB"), empty when none is chosen.
    QString JudISO() const;
};

// The 42 counties in the order the county list shows them, and their ISO codes.
const QStringList &Counties();
const QStringList &CountyCodes();

// Folder name of the default automatic backup folder, made in the user's home.
inline const QString DefaultBackupFolderName = QStringLiteral("Salvari_Ixo");

// Fills the settings from the stores. Values that cannot be read load as their
// defaults. As the load has always done, it stores "CANALMC"="DA" when no
// sewerage mode is set, "ABONAMENTNUME" when it is blank, and a default
// "CALESALVARI" (homeFolder/Salvari_Ixo, created) when the registry has none.
void LoadSettings(AdminSettings &settings, SettingsStore &store, const QString &homeFolder);

// The company field a save stopped at.
enum class CompanyField { None, DenumSoc, CodFisc, Localit, Adresa, Judet };

struct SaveOutcome
{
    CompanyField field = CompanyField::None; // None: everything was written
    QString message;                         // the balloon text for field
    bool ok() const { return field == CompanyField::None; }
};

// "Salveaza si inchide": writes the tariff and penalty keys, then checks and
// writes the company data field by field, stopping at the first bad one; what
// was written before it stays written, all of it in one write of the file.
// `settings` receives the cleaned company texts (blanks collapsed, fiscal code
// filtered) as they were stored.
SaveOutcome SaveIni(AdminSettings &settings, SettingsStore &store);

// Declaration 394 is filed only by a VAT payer: the message (titled "Declaratia 394") when
// the settings say the service pays no VAT, else empty.
QString Declaration394Refusal(const AdminSettings &settings);

// The currency text of a "CONST" key when it is a currency amount, else "0".
QString ReadCurrencyKey(const SettingsStore &store, const QString &key);

// What the text of a step value (PRAG, PRET, OM) counts for: its currency amount, 0 when
// the text is not a number.
Money StepAmount(const QString &text);
// The text a step value is shown and stored as: `text` while it reads as `amount`, else
// (a blank text too) the amount in currency notation.
QString StoredStepText(const QString &text, Money amount);
// The text of a step value after the form showed `loaded` and now shows `shown`: the loaded
// text while it was left alone (a blank one as "0"), else what was typed, in currency notation.
QString EditedStepText(const QString &loaded, const QString &shown);

} // namespace frame
