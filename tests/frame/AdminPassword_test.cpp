// The administrator password: the scramble's exact bytes, its trip through the
// registry, the unlock and the change or removal.
#include "FrameTest.h"
#include "frame/core/AdminPassword.h"
#include "frame/core/SettingsStore.h"

#include "platform/dbase/CodePage.h"
#include "platform/registry/Registry.h"

using namespace frame;

namespace {

// Gives two small hex digits for each byte, so scrambled bytes can be compared with the vectors as
// text.
std::string hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        // char may be signed: without the cast a byte such as 0xde would be negative and the shift
        // would index before the digits.
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Turns the scrambled text back into its bytes. A character that cp1250 lacks fails the running
// test but does not stop it.
std::string cp1250(const QString &text)
{
    std::string out;
    EXPECT_TRUE(platform::CodePage::get(platform::CodePage::Id::Cp1250).encode(text.toStdString(), out));
    return out;
}

TEST(ScrambleBytes, GivesTheWorkedVectors)
{
    // "a": seed 97; the first step gives state 188351974, Random(30) = 1, so 7 bytes
    // go in and the result is 1 + 7 + 1 bytes long.
    const struct
    {
        std::string in;
        // The expected bytes in hex. "ab" and "ba" differ just in the seventh and the last byte,
        // so the order of the characters counts. "\xde" is split from "ar" because the a would
        // otherwise be read as a further hex digit.
        std::string out;
    } cases[] = {
        {"", "572c2a48574fa1"},
        {"a", "962e968b733bb4ae61"},
        {"parola", "6c6d2a294e612f6f296c4a707261"},
        {"ab", "8c836496237a618549968c62"},
        {"ba", "8c836496237a628549968c61"},
        {"\xde"
         "ar\xe3",
         "6161ab7d5172487740b279276025de654262614093604f4986647f414c5991e3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        const std::string once = ScrambleBytes(c.in);
        EXPECT_EQ(hex(once), c.out);
        // A second call must give the same bytes, since the stored password is this very result: a
        // generator left running from the first call would make the right password fail.
        EXPECT_EQ(ScrambleBytes(c.in), once);
        // The result is 7 to 36 bytes longer than the password: the empty one gives 7 bytes, "a"
        // gives 9, and the four bytes of the last case give 32.
        EXPECT_GE(once.size(), c.in.size() + 7);
        EXPECT_LE(once.size(), c.in.size() + 36);
    }
}

TEST(CodeazaStr, ScramblesTheCp1250BytesAndRefusesWhatCp1250Lacks)
{
    // In cp1250 this word is the bytes de 61 72 e3, the last case of the vectors above, so the
    // same result is expected.
    const std::optional<QString> romanian = CodeazaStr(QString::fromUtf8("Ţară"));
    ASSERT_TRUE(romanian);
    EXPECT_EQ(hex(cp1250(*romanian)), "6161ab7d5172487740b279276025de654262614093604f4986647f414c5991e3");

    QChar bad;
    // The ruble sign has no place in cp1250: no text comes back, and the character at fault is
    // handed out through the pointer, which callers may leave out as above.
    EXPECT_FALSE(CodeazaStr(QString::fromUtf8("pa\u20BDrola"), &bad));
    EXPECT_EQ(bad, QChar(0x20BD));
}

using AdminPasswordTest = FrameTest;

TEST_F(AdminPasswordTest, EveryScrambleByteSurvivesTheRegistry)
{
    const Folders f = makeFolders();
    SettingsStore store(f.DataFolder, f.LocalDataFolder);
    const auto &page = platform::CodePage::get(platform::CodePage::Id::Cp1250);
    std::string bytes;
    // Windows-1250 gives some of these bytes, such as 0x81, no character of their own. They must
    // still decode to something that encodes to the same byte, or a stored password would no
    // longer match.
    for (int b = 0x81; b <= 0xB5; ++b)
        bytes += static_cast<char>(b);
    store.WriteRegistry(platform::Registry::ProgramProduct, PasswordValueName,
                        QString::fromStdString(page.decode(bytes.data(), bytes.size())));
    EXPECT_EQ(cp1250(store.ReadRegistry(platform::Registry::ProgramProduct, PasswordValueName)), bytes);

    // Now the same trip through ChangePassword, which writes over the value just stored.
    ASSERT_EQ(ChangePassword(store, QString::fromUtf8("Ţară"), QString::fromUtf8("Ţară"), {}),
              PasswordChange::Changed);
    EXPECT_EQ(hex(cp1250(store.ReadRegistry(platform::Registry::ProgramProduct, PasswordValueName))),
              "6161ab7d5172487740b279276025de654262614093604f4986647f414c5991e3");
}

TEST_F(AdminPasswordTest, UnlockAndChange)
{
    const Folders f = makeFolders();
    SettingsStore store(f.DataFolder, f.LocalDataFolder);
    int warned = 0, asked = 0, wrong = 0;
    // What the prompt answers. The callback reads it by reference, so each step sets it before
    // calling TryUnlock; no value stands for a cancelled prompt.
    std::optional<QString> typed;
    const UnlockUi ui{[&] { ++warned; },
                      [&] {
                          ++asked;
                          return typed;
                      },
                      [&] { ++wrong; }};

    // No password: the warning, no prompt, unlocked.
    EXPECT_EQ(TryUnlock(store, ui), UnlockResult::UnlockedWithoutPassword);
    EXPECT_EQ(warned, 1);
    EXPECT_EQ(asked, 0);

    // Mismatching entries store nothing.
    EXPECT_EQ(ChangePassword(store, "secret", "secreT", {}), PasswordChange::Mismatch);
    EXPECT_TRUE(store.ReadRegistry(platform::Registry::ProgramProduct, PasswordValueName).isEmpty());
    // A character cp1250 lacks is refused before anything is written.
    EXPECT_EQ(ChangePassword(store, QString::fromUtf8("\u4E2D"), QString::fromUtf8("\u4E2D"), {}),
              PasswordChange::Unencodable);
    EXPECT_TRUE(store.ReadRegistry(platform::Registry::ProgramProduct, PasswordValueName).isEmpty());

    ASSERT_EQ(ChangePassword(store, "secret", "secret", {}), PasswordChange::Changed);
    // The registry holds exactly what CodeazaStr gives, never the typed text.
    EXPECT_EQ(store.ReadRegistry(platform::Registry::ProgramProduct, PasswordValueName),
              *CodeazaStr("secret"));

    typed = QStringLiteral("secret");
    EXPECT_EQ(TryUnlock(store, ui), UnlockResult::Unlocked);
    // The case counts here as well: "Secret" is refused and reported once.
    typed = QStringLiteral("Secret");
    EXPECT_EQ(TryUnlock(store, ui), UnlockResult::WrongPassword);
    EXPECT_EQ(wrong, 1);
    typed.reset();
    // Cancelling is not a wrong password, so wrong stays at 1. The warning stays at 1 too, as it
    // belongs to the case with no password.
    EXPECT_EQ(TryUnlock(store, ui), UnlockResult::Cancelled);
    EXPECT_EQ(wrong, 1);
    EXPECT_EQ(warned, 1);

    // Two empty entries: "Nu" keeps the password, "Da" removes it (never a scrambled empty text).
    EXPECT_EQ(ChangePassword(store, "", "", [] { return false; }), PasswordChange::Kept);
    EXPECT_EQ(store.ReadRegistry(platform::Registry::ProgramProduct, PasswordValueName),
              *CodeazaStr("secret"));
    EXPECT_EQ(ChangePassword(store, "", "", [] { return true; }), PasswordChange::Removed);
    EXPECT_TRUE(store.ReadRegistry(platform::Registry::ProgramProduct, PasswordValueName).isEmpty());
}

} // namespace
