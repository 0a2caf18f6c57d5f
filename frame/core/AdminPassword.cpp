/*
 * Turns a password into its stored scramble and decides from that scramble whether the
 * administration unlocks or the password changes. Nothing here reverses the scramble: TryUnlock
 * puts the typed text through CodeazaStr and compares the result with the registry value, which
 * ChangePassword made the same way. The stored value therefore depends on the generator, the order
 * of its draws and cp1250; a change to one of them makes passwords already stored stop matching.
 */
#include "frame/core/AdminPassword.h"

#include "frame/core/SettingsStore.h"
#include "platform/dbase/CodePage.h"
#include "platform/registry/Registry.h"

#include <cstdint>
#include <utility>

namespace frame {

namespace {

// The class library's random generator: a 32-bit linear congruential step,
// then the upper half of state x range.
class LibraryRandom
{
public:
    explicit LibraryRandom(std::uint32_t seed) : m_state(seed) {}

    // Gives 0 to range - 1, and 0 for a range of 0, but advances the state either way. From seed 0
    // the first state is 1, so next(30) is 30 >> 32 = 0.
    std::uint32_t next(std::uint32_t range)
    {
        m_state = m_state * 134775813u + 1u;
        return static_cast<std::uint32_t>((std::uint64_t{m_state} * range) >> 32);
    }

private:
    std::uint32_t m_state;
};

const platform::CodePage &cp1250()
{
    return platform::CodePage::get(platform::CodePage::Id::Cp1250);
}

} // namespace

std::string ScrambleBytes(std::string_view bytes)
{
    std::string s(bytes);
    std::uint32_t seed = 0;
    // The cast keeps bytes above 127 positive where char is signed; without it the seed would
    // differ.
    for (const char c : s)
        seed += static_cast<unsigned char>(c);
    LibraryRandom random(seed);

    const std::uint32_t inserts = random.next(30) + 6;
    for (std::uint32_t k = 0; k < inserts; ++k) {
        // The position is drawn before the byte, from a range that grows with each insert; an
        // empty string gives position 0.
        const std::size_t at = random.next(static_cast<std::uint32_t>(s.size()));
        const char c = static_cast<char>(random.next(150) + 32);
        s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), c);
    }
    const std::uint32_t swaps = random.next(50) + 50;
    s.insert(s.begin(), ' ');
    // Positions count from 1 as in the stored format; s[0] ends up holding the
    // byte that stood at i before each swap.
    const auto range = static_cast<std::uint32_t>(s.size() - 2);
    // With 10 bytes behind the blank the size is 11 and the range 9, so i and j run from 2 to 10:
    // slots 1 to 9 trade places and the last byte stays.
    for (std::uint32_t m = 0; m < swaps; ++m) {
        const std::size_t i = random.next(range) + 2;
        const std::size_t j = random.next(range) + 2;
        s[0] = s[i - 1];
        s[i - 1] = s[j - 1];
        s[j - 1] = s[0];
    }
    return s;
}

std::optional<QString> CodeazaStr(const QString &text, QChar *unencodable)
{
    std::string bytes;
    char32_t bad = 0;
    if (!cp1250().encode(text.toStdString(), bytes, &bad)) {
        if (unencodable)
            *unencodable = QChar(static_cast<char16_t>(bad <= 0xFFFF ? bad : 0xFFFD));
        return std::nullopt;
    }
    const std::string scrambled = ScrambleBytes(bytes);
    return QString::fromStdString(cp1250().decode(scrambled.data(), scrambled.size()));
}

// The value is read again after the prompt, so the comparison uses what is stored by then. A
// missing askPassword counts as cancelled.
UnlockResult TryUnlock(SettingsStore &settings, const UnlockUi &ui)
{
    const auto product = platform::Registry::ProgramProduct;
    if (settings.ReadRegistry(product, PasswordValueName).isEmpty()) {
        if (ui.warnNoPassword)
            ui.warnNoPassword();
        return UnlockResult::UnlockedWithoutPassword;
    }
    const std::optional<QString> typed = ui.askPassword ? ui.askPassword() : std::nullopt;
    if (!typed)
        return UnlockResult::Cancelled;
    // A typed character outside cp1250 cannot be part of the stored password.
    const std::optional<QString> scrambled = CodeazaStr(*typed);
    if (scrambled && *scrambled == settings.ReadRegistry(product, PasswordValueName))
        return UnlockResult::Unlocked;
    if (ui.wrongPassword)
        ui.wrongPassword();
    return UnlockResult::WrongPassword;
}

PasswordChange ChangePassword(SettingsStore &settings, const QString &password, const QString &again,
                              const std::function<bool()> &confirmRemoval, QChar *unencodable)
{
    const auto product = platform::Registry::ProgramProduct;
    if (password != again)
        return PasswordChange::Mismatch;
    if (password.isEmpty()) {
        if (!confirmRemoval || !confirmRemoval())
            return PasswordChange::Kept;
        // TryUnlock takes this empty value as no password.
        settings.WriteRegistry(product, PasswordValueName, QString());
        return PasswordChange::Removed;
    }
    const std::optional<QString> scrambled = CodeazaStr(password, unencodable);
    if (!scrambled)
        return PasswordChange::Unencodable;
    settings.WriteRegistry(product, PasswordValueName, *scrambled);
    return PasswordChange::Changed;
}

} // namespace frame
