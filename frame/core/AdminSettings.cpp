// Loading and saving the administration settings in section "CONST" of the
// shared settings file, each value in the form the file has always held.
#include "frame/core/AdminSettings.h"

#include "frame/core/Checks.h"
#include "frame/core/SettingsStore.h"
#include "platform/ini/IniFile.h"
#include "platform/registry/Registry.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <optional>

namespace frame {

namespace {

const QString Const = QStringLiteral("CONST");
// Loading compares with DA exactly, so a missing key or another spelling such as "da" reads as no.
const QString Da = QStringLiteral("DA");
const QString Nu = QStringLiteral("NU");

QString yesNo(bool value)
{
    return value ? Da : Nu;
}

// Empty when the trimmed text is blank, not a whole number or too large for int, so that each
// caller picks its own default with value_or.
std::optional<int> toInt(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Floating-number text with "." and no exponent for the values a form takes.
QString floatText(double value)
{
    // Fifteen significant digits hide the binary rounding of a double: 0.1 is written as 0.1.
    return QString::number(value, 'g', 15);
}

Money moneyOr(const QString &text, Money fallback)
{
    return Money::fromText(text).value_or(fallback);
}

// The ten step values with their keys, in the order the file has always held them.
template <typename Visit> void forEachStep(AdminSettings &s, Visit visit)
{
    // Load and save both walk the steps through here, so the key names cannot drift apart. Keys
    // count from 1 and the arrays from 0: PRAG1 is Prag[0]. The visitor gets references and may
    // change both the amount and its text.
    for (std::size_t i = 0; i < s.Prag.size(); ++i)
        visit(QStringLiteral("PRAG%1").arg(i + 1), s.Prag[i], s.PragText[i]);
    for (std::size_t i = 0; i < s.Pret.size(); ++i)
        visit(QStringLiteral("PRET%1").arg(i + 1), s.Pret[i], s.PretText[i]);
    for (std::size_t i = 0; i < s.Om.size(); ++i)
        visit(QStringLiteral("OM%1").arg(i + 1), s.Om[i], s.OmText[i]);
}

} // namespace

const QStringList &Counties()
{
    static const QStringList counties{
        "ALBA",     "ARAD",      "ARGES",     "BACAU",     "BIHOR",    "BISTRITA-NASAUD",
        "BOTOSANI", "BRASOV",    "BRAILA",    "BUZAU",     "CALARASI", "CARAS-SEVERIN",
        "CLUJ",     "CONSTANTA", "COVASNA",   "DAMBOVITA", "DOLJ",     "GALATI",
        "GIURGIU",  "GORJ",      "HARGHITA",  "HUNEDOARA", "IALOMITA", "IASI",
        "ILFOV",    "MARAMURES", "MEHEDINTI", "MURES",     "NEAMT",    "OLT",
        "PRAHOVA",  "SALAJ",     "SATU MARE", "SIBIU",     "SUCEAVA",  "TELEORMAN",
        "TIMIS",    "TULCEA",    "VASLUI",    "VALCEA",    "VRANCEA",  "MUNICIPIUL BUCURESTI"};
    return counties;
}

const QStringList &CountyCodes()
{
    // Paired with Counties() by position alone, so an entry added or moved in one list must be
    // added or moved in the other. BUZAU and RO-BZ both stand at index 9.
    static const QStringList codes{
        "RO-AB", "RO-AR", "RO-AG", "RO-BC", "RO-BH", "RO-BN", "RO-BT", "RO-BV", "RO-BR", "RO-BZ", "RO-CL",
        "RO-CS", "RO-CJ", "RO-CT", "RO-CV", "RO-DB", "RO-DJ", "RO-GL", "RO-GR", "RO-GJ", "RO-HR", "RO-HD",
        "RO-IL", "RO-IS", "RO-IF", "RO-MM", "RO-MH", "RO-MS", "RO-NT", "RO-OT", "RO-PH", "RO-SJ", "RO-SM",
        "RO-SB", "RO-SV", "RO-TR", "RO-TM", "RO-TL", "RO-VS", "RO-VL", "RO-VN", "RO-B"};
    return codes;
}

QString AdminSettings::JudISO() const
{
    // The search is case-sensitive, which works because LoadSettings stores the county in the
    // list's own spelling. An empty or unknown Judet gives -1 and so an empty code.
    const qsizetype index = Counties().indexOf(Judet);
    return index < 0 ? QString() : CountyCodes().at(index);
}

// A readable amount comes back exactly as stored, not reformatted; a blank or unreadable one
// becomes "0".
QString ReadCurrencyKey(const SettingsStore &store, const QString &key)
{
    const QString text = store.ReadSharedIni(Const, key);
    return Money::fromText(text) ? text : QStringLiteral("0");
}

Money StepAmount(const QString &text)
{
    return Money::fromText(text).value_or(Money());
}

// The blank test comes first because a blank text also reads as 0 and would otherwise be kept for
// an amount of 0. A text that is not a number reads as 0 too, so it stays while the amount is 0
// and gives way to the amount's own text once that differs.
QString StoredStepText(const QString &text, Money amount)
{
    // A blank or missing value counts for 0 and is shown and stored as the number it is.
    return !text.trimmed().isEmpty() && StepAmount(text) == amount ? text : amount.toText();
}

// Compares the texts, not the amounts: retyping the same value in another notation counts as an
// edit and is normalised, while an untouched text keeps its stored form. Typed text that is not a
// number becomes 0.
QString EditedStepText(const QString &loaded, const QString &shown)
{
    return shown == loaded ? StoredStepText(loaded, StepAmount(loaded)) : StepAmount(shown).toText();
}

namespace {

// The automatic backup folder when none is stored: Salvari_Ixo in the home
// folder, created with its parents; "-" (and nothing stored) when it cannot be made.
QString defaultBackupFolder(SettingsStore &store, const QString &homeFolder)
{
    // Each "-" return leaves CALESALVARI unstored, so the next load finds it empty and tries
    // again.
    if (homeFolder.isEmpty())
        return QStringLiteral("-");
    const QString folder = QDir(homeFolder).filePath(DefaultBackupFolderName);
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return QStringLiteral("-");
    try {
        store.WriteRegistry(platform::Registry::ProgramProduct, QStringLiteral("CALESALVARI"), folder);
    } catch (const platform::RegistryError &) {
        // Only a default: the folder serves this run and the next load stores it.
    }
    return folder;
}

// Stores a default that the load filled in. It is only a convenience for the
// next load, so a settings file that cannot be written now (a full disk, a
// read-only share) must not stop the work the settings were loaded for.
void storeDefault(SettingsStore &store, const QString &key, const QString &value)
{
    // Only an IniError is swallowed; other exceptions still reach the caller of LoadSettings.
    try {
        store.WriteSharedIni(Const, key, value);
    } catch (const platform::IniError &) {
    }
}

} // namespace

// Most values are replaced outright, but the two service names and ProcVal keep what the object
// already holds when the stored text is blank or unreadable. In a fresh AdminSettings that is the
// default from the header.
void LoadSettings(AdminSettings &s, SettingsStore &store, const QString &homeFolder)
{
    const auto read = [&store](const char *key) {
        return store.ReadSharedIni(Const, QString::fromLatin1(key));
    };

    const QString cale = store.ReadLocalIni(QStringLiteral("SERVER"), QStringLiteral("Cale"));
    s.CaleServer = cale.isEmpty() ? QStringLiteral("-") : cale;

    s.PretUApa = moneyOr(ReadCurrencyKey(store, QStringLiteral("PRETUA")), Money());
    s.PretUC = moneyOr(ReadCurrencyKey(store, QStringLiteral("PRETUC")), Money());

    if (const QString text = read("DENUMIRE_APA"); !text.trimmed().isEmpty())
        s.DenumApa = text;
    if (const QString text = read("DENUMIRE_CANAL"); !text.trimmed().isEmpty())
        s.DenumCanal = text;

    // Four radio buttons: each stored "DA" selects its own, so the last wins.
    std::optional<SewerMode> sewer;
    // The optional tells "no mode stored" apart from a stored CANALMC, since only the former
    // writes a default back. The order of the tests is the precedence: with CANALMC and CANALPROC
    // both at DA, Proc is chosen.
    if (read("CANALMC") == Da)
        sewer = SewerMode::Mc;
    if (read("CANALFIX") == Da)
        sewer = SewerMode::Fix;
    if (read("CANALPERS") == Da)
        sewer = SewerMode::Pers;
    if (read("CANALPROC") == Da)
        sewer = SewerMode::Proc;
    s.ProcVal = toInt(read("PROCVAL")).value_or(s.ProcVal);
    if (sewer) {
        s.Canal = *sewer;
    } else {
        s.Canal = SewerMode::Mc;
        storeDefault(store, QStringLiteral("CANALMC"), Da);
    }

    s.CodApa = read("COD_APA");
    s.CodCanal = read("COD_CANAL");

    const QString mode = read("MODTARIFAPA");
    // The words are matched exactly. None also makes the save skip this key, so an unknown word in
    // the file survives a load and a save.
    s.ModTarifApa = mode == QLatin1String("FIX")        ? TariffMode::Fix
                    : mode == QLatin1String("VARIABIL") ? TariffMode::Variabil
                    : mode == QLatin1String("DUPAOM")   ? TariffMode::DupaOm
                                                        : TariffMode::None;

    s.Penal = read("PENAL") == Da;
    s.ZiPen = toInt(read("ZIPEN")).value_or(30);
    {
        bool ok = false;
        const double value = read("PENPROC").toDouble(&ok);
        s.PenProc = ok && std::isfinite(value) ? value : 1;
    }
    s.PenPe = toInt(read("PENPE")).value_or(0) == 1 ? PenaltyPeriod::Zi : PenaltyPeriod::Luna;

    s.CuTVA = read("CUTVA") == Da;
    s.PenalRound = read("PENALROUND") == Da;
    s.AbDA = read("ABDA") == Da;

    // The amount and its text come from the same read, which sets up the rule that the text reads
    // as its amount.
    forEachStep(s, [&store](const QString &key, Money &amount, QString &text) {
        const QString stored = store.ReadSharedIni(Const, key);
        amount = StepAmount(stored);
        text = StoredStepText(stored, amount);
    });

    s.AbVal = moneyOr(read("ABVAL"), Money());
    s.AbonamentNume = read("ABONAMENTNUME");
    if (s.AbonamentNume.trimmed().isEmpty()) {
        s.AbonamentNume = QStringLiteral("Abonament lunar");
        storeDefault(store, QStringLiteral("ABONAMENTNUME"), s.AbonamentNume);
    }

    s.CaleSalvari = store.ReadRegistry(platform::Registry::ProgramProduct, QStringLiteral("CALESALVARI"));
    // Only an empty value asks for the default folder. A stored "-" means backups are switched off
    // and must stay as it is.
    if (s.CaleSalvari.isEmpty())
        s.CaleSalvari = defaultBackupFolder(store, homeFolder);

    s.DenumSoc = read("DENUMSOC");
    s.CodFisc = read("CODFISC");
    s.Localit = read("LOCALIT");
    s.Adresa = read("ADRESA");
    // The county list is searched as a list box does, without regard to case.
    const QString judet = read("JUDET");
    // Cleared first so that a stored name missing from the list leaves no county from an earlier
    // load. A stored "Cluj" becomes "CLUJ", the spelling JudISO looks up.
    s.Judet.clear();
    for (const QString &county : Counties())
        if (county.compare(judet, Qt::CaseInsensitive) == 0)
            s.Judet = county;
}

namespace {

// The tariff and penalty keys go out unchecked; the company fields follow, and the first bad one
// ends the function with its message. The writes made up to then count, because SaveIni commits
// whatever the outcome.
SaveOutcome writeSettings(AdminSettings &s, SettingsStore &store)
{
    const auto write = [&store](const char *key, const QString &value) {
        store.WriteSharedIni(Const, QString::fromLatin1(key), value);
    };

    write("PRETUA", s.PretUApa.toText());
    write("PRETUC", s.PretUC.toText());
    write("DENUMIRE_APA", s.DenumApa);
    write("DENUMIRE_CANAL", s.DenumCanal);
    write("COD_APA", s.CodApa);
    write("COD_CANAL", s.CodCanal);

    switch (s.ModTarifApa) {
    case TariffMode::Fix: write("MODTARIFAPA", QStringLiteral("FIX")); break;
    case TariffMode::Variabil: write("MODTARIFAPA", QStringLiteral("VARIABIL")); break;
    case TariffMode::DupaOm: write("MODTARIFAPA", QStringLiteral("DUPAOM")); break;
    // The key is left untouched, so the file keeps the word it had.
    case TariffMode::None: break;
    }

    write("PENAL", yesNo(s.Penal));
    write("ZIPEN", QString::number(s.ZiPen));
    write("PENPROC", floatText(s.PenProc));
    // The enum's numbers are the stored form, 0 for Luna and 1 for Zi, so they must not be
    // renumbered.
    write("PENPE", QString::number(static_cast<int>(s.PenPe)));
    write("CUTVA", yesNo(s.CuTVA));
    write("PENALROUND", yesNo(s.PenalRound));
    write("ABDA", yesNo(s.AbDA));

    // All four keys are written each time, which clears the DA of the former mode. A leftover one
    // could win at the next load, where the last DA found decides.
    write("CANALFIX", yesNo(s.Canal == SewerMode::Fix));
    write("CANALMC", yesNo(s.Canal == SewerMode::Mc));
    write("CANALPERS", yesNo(s.Canal == SewerMode::Pers));
    write("CANALPROC", yesNo(s.Canal == SewerMode::Proc));
    write("PROCVAL", QString::number(s.ProcVal));

    write("ABVAL", s.AbVal.toText());
    forEachStep(s, [&store](const QString &key, Money &amount, QString &text) {
        // The text is updated in the object as well, so a changed amount and its text agree in
        // memory and in the file.
        text = StoredStepText(text, amount);
        store.WriteSharedIni(Const, key, text);
    });
    write("ABONAMENTNUME", s.AbonamentNume);

    s.DenumSoc = CollapseSpaces(s.DenumSoc);
    if (s.DenumSoc.isEmpty())
        return {CompanyField::DenumSoc, QStringLiteral("Nu ati scris denumirea Unitatii!")};
    write("DENUMSOC", s.DenumSoc);

    QString code = s.CodFisc;
    // CheckCUI gets a copy, so s.CodFisc keeps the text as entered until the filter further down.
    if (!CheckCUI(code))
        return {CompanyField::CodFisc, QStringLiteral("Cod fiscal incorect!")};

    s.Localit = CollapseSpaces(s.Localit);
    if (s.Localit.isEmpty())
        return {CompanyField::Localit, QStringLiteral("Nu ati scris Localitatea!")};
    store.WriteSharedIni(Const, QStringLiteral("Localit"), s.Localit);

    s.Adresa = CollapseSpaces(s.Adresa);
    if (s.Adresa.isEmpty())
        return {CompanyField::Adresa, QStringLiteral("Nu ati scris Adresa!")};
    store.WriteSharedIni(Const, QStringLiteral("Adresa"), s.Adresa);

    if (s.Judet.isEmpty())
        return {CompanyField::Judet, QStringLiteral("Nu ati ales Judetul!")};
    store.WriteSharedIni(Const, QStringLiteral("Judet"), s.Judet);

    QString filtered;
    // Keeps digits and the capitals O and R wherever they stand: "RO 123" becomes "RO123".
    for (QChar c : s.CodFisc)
        if ((c >= u'0' && c <= u'9') || c == u'O' || c == u'R')
            filtered += c;
    s.CodFisc = filtered;
    write("CODFISC", s.CodFisc);

    // Tested on the filtered code, after it was written: a refusal here still leaves CODFISC and
    // the fields before it in the batch that SaveIni commits.
    if (s.CuTVA && !s.CodFisc.startsWith(QStringLiteral("RO")))
        return {CompanyField::CodFisc, QStringLiteral("Codul fiscal trebuie sa inceapa cu RO!")};
    return {};
}

} // namespace

SaveOutcome SaveIni(AdminSettings &s, SettingsStore &store)
{
    // Every key in one write of the file: a failure or a crash leaves none of them written.
    SettingsStore::Changes changes(store);
    // A refused field is an ordinary return and goes on to the commit; only an exception skips it.
    // The Changes object must exist before this call so that it gathers the writes.
    const SaveOutcome outcome = writeSettings(s, store);
    changes.commit();
    return outcome;
}

QString Declaration394Refusal(const AdminSettings &settings)
{
    // An empty result means the declaration may go ahead.
    if (settings.CuTVA)
        return {};
    return QStringLiteral("\rNu sunteti platitor de TVA!,\rAsa e setat la Administrare.");
}

} // namespace frame
