// The administrator password: its scramble as stored in the registry value
// "Erori", the unlock of the administration and the change or removal of the
// password. The forms only ask and show; these decide.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace frame {

class SettingsStore;

// The registry value holding the scrambled password; empty means no password.
inline const QString PasswordValueName = QStringLiteral("Erori");

// The scramble over the password's bytes: the class library's generator seeded
// with the byte sum inserts 6 to 35 bytes of 32..181, then a blank goes in front
// and 50 to 99 swaps mix the places. Deterministic; the result is 7 to 36 bytes
// longer than the input.
std::string ScrambleBytes(std::string_view bytes);

// The scrambled text of a password as stored: the password's cp1250 bytes
// scrambled and read back as cp1250 text. Empty when a character of the
// password has no cp1250 byte; `unencodable` then gets it.
std::optional<QString> CodeazaStr(const QString &text, QChar *unencodable = nullptr);

// What a click on "Administrare" did while locked.
enum class UnlockResult { Unlocked, UnlockedWithoutPassword, WrongPassword, Cancelled };

struct UnlockUi
{
    // The warning "Nu aveti nici o parola!" before the unlock without a password.
    std::function<void()> warnNoPassword;
    // The prompt "IDENTIFICARE ADMIN"; empty when cancelled.
    std::function<std::optional<QString>()> askPassword;
    // "PAROLA INCORECTA !".
    std::function<void()> wrongPassword;
};

// Reads "Erori"; with no password warns and unlocks; otherwise asks and
// compares the scramble of the typed text with the value read again.
UnlockResult TryUnlock(SettingsStore &settings, const UnlockUi &ui);

// What "Schimba parola" did.
enum class PasswordChange { Mismatch, Unencodable, Removed, Kept, Changed };

// Two differing entries are refused; two empty ones remove the password when
// confirmRemoval answers true; otherwise the scramble of the new password is
// stored. A character cp1250 cannot hold is refused before anything is written.
// Throws platform::RegistryError when the value cannot be stored.
PasswordChange ChangePassword(SettingsStore &settings, const QString &password, const QString &again,
                              const std::function<bool()> &confirmRemoval, QChar *unencodable = nullptr);

} // namespace frame
