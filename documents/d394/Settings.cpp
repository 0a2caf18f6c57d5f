/*
 * Maps the dialog's values to the keys of one settings section and back. Two tables pair the text
 * keys with members of DialogValues, and loading and saving walk the same tables, so an entry
 * added there is both read and written. The list indexes and the check box are converted
 * separately.
 */
#include "documents/d394/Settings.h"

#include "frame/core/SettingsStore.h"

namespace d394 {

namespace {

const QString kSection = QString::fromLatin1(kSettingsSection);

int indexOf(const QString &text)
{
    bool ok = false;
    const int index = text.trimmed().toInt(&ok);
    return ok ? index : 0;
}

// The keys of the texts, in the order they are saved.
struct TextKey
{
    const char *key;
    // A pointer to member, so one table serves whichever DialogValues is being filled or saved.
    QString DialogValues::*field;
};
const TextKey kTextKeys[] = {
    {"CUI", &DialogValues::CUI},
    {"CAEN", &DialogValues::Caen},
    {"Den", &DialogValues::Den},
    {"Adresa", &DialogValues::Adresa},
    {"Telefon", &DialogValues::Telefon},
    {"DenR", &DialogValues::DenR},
    {"Functie_Reprez", &DialogValues::Functie_reprez},
    {"AdresaR", &DialogValues::adresaR},
};
// Apart from the first table because Tip_Intocmit is read and written between the two.
const TextKey kPreparerKeys[] = {
    {"Den_Intocmit", &DialogValues::den_intocmit},
    {"Cif_Intocmit", &DialogValues::cif_intocmit},
    {"Calitate_Intocmit", &DialogValues::calitate_intocmit},
};

} // namespace

StoredValues LoadD394Settings(const frame::SettingsStore &store)
{
    auto read = [&](const char *key) { return store.ReadSharedIni(kSection, QString::fromLatin1(key)); };
    StoredValues out;
    out.values.Tip_D394 = indexOf(read("Tip_D394"));
    out.values.Luna = indexOf(read("Luna"));
    out.anIndex = indexOf(read("An"));
    for (const TextKey &k : kTextKeys)
        out.values.*k.field = read(k.key);
    // Just the exact text "DA" ticks the box; a missing key leaves it clear.
    out.values.tip_intocmit = read("Tip_Intocmit") == QLatin1String("DA");
    for (const TextKey &k : kPreparerKeys)
        out.values.*k.field = read(k.key);
    return out;
}

void SaveD394Settings(frame::SettingsStore &store, const StoredValues &stored)
{
    // Every key in one write of the file.
    frame::SettingsStore::Changes changes(store);
    auto write = [&](const char *key, const QString &value) {
        store.WriteSharedIni(kSection, QString::fromLatin1(key), value);
    };
    write("Tip_D394", QString::number(stored.values.Tip_D394));
    write("Luna", QString::number(stored.values.Luna));
    // The index is kept, not the year's text, so 1 means last year whenever the dialog is opened.
    write("An", QString::number(stored.anIndex));
    for (const TextKey &k : kTextKeys)
        write(k.key, stored.values.*k.field);
    write("Tip_Intocmit", stored.values.tip_intocmit ? QStringLiteral("DA") : QStringLiteral("NU"));
    for (const TextKey &k : kPreparerKeys)
        write(k.key, stored.values.*k.field);
    changes.commit();
}

} // namespace d394
