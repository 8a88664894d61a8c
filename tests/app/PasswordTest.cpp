// The password store ZEL.ADP and the password dialog with its access check.
#include "app/dialogs/Password.h"

#include "LoginSupport.h"
#include "app/dialogs/PasswordDlg.h"

#include <QLabel>
#include <random>
#include <sys/stat.h>

namespace {

// Checks how the password store reads, converts, hashes and writes ZEL.ADP, and how the password
// dialog turns what is typed into an access level. NewStore gives each test a store with a test
// iteration count, and Reloaded destroys that store and loads a fresh one, so that only what
// reached the file counts. The dialog tests build on the same store: they type into the dialog,
// press a key to close it and then call CheckAccess, which reports the result through a scripted
// prompt.
class PasswordStore : public ::testing::Test {
protected:
    // Building the new store destroys the one held before. The file is not read here, so a test
    // that needs its content calls Load itself.
    CPassword& NewStore()
    {
        store.emplace();
        // Must be set before a password is, because the count is part of the stored hash.
        store->nIterations = kTestIterations;
        store->SetFileName("ZEL.ADP");
        return *store;
    }
    // Destroying the store first writes it out, so the Load that follows cannot profit from
    // anything left in memory.
    CPassword& Reloaded()
    {
        store.reset(); // saves
        NewStore().Load();
        return *store;
    }

    // Declared before the store, so it is destroyed after it and the folder outlives the store's
    // last save.
    TempFolder dir;
    std::optional<CPassword> store;
};

} // namespace

TEST_F(PasswordStore, AnOldFileIsReadAndTheNextSaveKeepsNoTraceOfThePassword)
{
    ASSERT_TRUE(Files::WriteAtomic("ZEL.ADP", LegacyStore("Secret7")));
    CPassword& s = NewStore();
    s.Load();
    EXPECT_TRUE(s.IsLegacy());
    EXPECT_TRUE(s.HasPassword());
    EXPECT_EQ(s.GetPassword(), "Secret7");
    EXPECT_TRUE(s.Matches("SECRET7"));
    EXPECT_TRUE(s.Matches("secret7"));
    // A prefix of the password and, below, the password with one more character: both ends of the
    // comparison are covered.
    EXPECT_FALSE(s.Matches("Secret"));
    EXPECT_FALSE(s.Matches("Secret77"));

    // Saving after a mere Load is enough to replace the old form; no password has to be set again.
    ASSERT_TRUE(s.Save());
    Bytes file;
    ASSERT_TRUE(Files::Read("ZEL.ADP", file));
    EXPECT_EQ(file.size(), 376u);
    struct stat st { };
    ASSERT_EQ(stat("ZEL.ADP", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the hash is the owner's alone";
    // Both spellings are searched for, since matching ignores case and a folded copy would give
    // the password away as well.
    EXPECT_FALSE(Contains(file, "Secret7"));
    EXPECT_FALSE(Contains(file, "SECRET7"));
    EXPECT_EQ(ReadAsLegacy(file), "") << "an old reader finds no password";

    CPassword& again = Reloaded();
    EXPECT_FALSE(again.IsLegacy());
    EXPECT_TRUE(again.HasPassword());
    EXPECT_EQ(again.GetPassword(), "") << "the hashed form has no characters to give";
    EXPECT_TRUE(again.Matches("sEcReT7"));
    EXPECT_FALSE(again.Matches("Secret"));
}

TEST_F(PasswordStore, FilesThatHoldNoValidPassword)
{
    struct Case {
        const char* what;
        Bytes data;
    };
    // A complete file has 376 bytes in either form, so 375 is the nearest size that must be
    // refused.
    Bytes shortFile = LegacyStore("abc");
    shortFile.resize(375);
    Bytes badVersion(376, 0);
    std::memcpy(badVersion.data(), "ZEL-PBK2", 8);
    // The tag at the start is the valid one and only the version at offset 8 is unknown, so the
    // refusal must come from the version.
    BlockWriter(badVersion).PutU32(8, 7);
    // The fixed seed yields the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(17);
    Bytes noise(376);
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>(random());
    BlockWriter(noise).PutI32(20, 6); // even with a length in range
    // Changes one byte of an otherwise valid store, so each such row fails for a single reason.
    auto withByte = [](size_t at, uint8_t value) {
        Bytes b = LegacyStore("abc");
        b[at] = value;
        return b;
    };
    // Cells are 11 bytes long and start at 24. 24 + 11 * 5 + 2 is byte 81, inside the sixth cell.
    // 34 + 11 * 3 is byte 67, the last of the fourth cell, the first one after the three letters
    // of "abc". Length 31 is one more than a password may have.
    const Case cases[] = {
        { "random bytes", noise },
        { "a head filler of 40", withByte(3, 40) },
        { "a cell filler of 64", withByte(24 + 11 * 5 + 2, 64) },
        { "a filler of 105 after the password", withByte(34 + 11 * 3, 105) },
        { "a tail filler of 128", withByte(360, 128) },
        { "length 31", WithLength(LegacyStore("abc"), 31) },
        { "length -1", WithLength(LegacyStore("abc"), -1) },
        { "length 2^31-1", WithLength(LegacyStore("abc"), 0x7FFFFFFF) },
        { "length 0", WithLength(LegacyStore("abc"), 0) },
        { "one byte short", shortFile },
        { "empty", Bytes() },
        { "hashed form of an unknown version", badVersion },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Files::WriteAtomic("ZEL.ADP", c.data));
        CPassword& s = NewStore();
        s.Load();
        EXPECT_FALSE(s.HasPassword()) << c.what;
        EXPECT_FALSE(s.Matches("abc")) << c.what;
        // An empty entry must not count as equal to a password that does not exist.
        EXPECT_FALSE(s.Matches("")) << c.what;
    }
    std::remove("ZEL.ADP");
    NewStore().Load();
    EXPECT_FALSE(store->HasPassword()) << "a missing file";
}

TEST_F(PasswordStore, PasswordsAreCutTo30CharactersAndMatchWithoutRegardToCase)
{
    CPassword& s = NewStore();
    const std::string full = "abcdefghijklmnopqrstuvwxyz01234"; // 31
    ASSERT_TRUE(s.SetPassword(full));
    // Only the stored password is cut. The entry is compared at its full length, so the very text
    // that was set no longer matches.
    EXPECT_FALSE(s.Matches(full));
    EXPECT_TRUE(s.Matches(full.substr(0, 30)));
    EXPECT_TRUE(s.Matches("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"));

    // Thirty characters, not thirty bytes; letters of other scripts fold too.
    const std::string umlauts = "äöü" + std::string(27, 'x') + "yz";
    // Three umlauts and 27 x make the 30 characters that are kept, and "yz" is cut. In UTF-8 they
    // take 33 bytes, so a cut at 30 bytes would lose three x and fail the next check.
    ASSERT_TRUE(s.SetPassword(umlauts));
    EXPECT_TRUE(s.Matches("ÄÖÜ" + std::string(27, 'X')));
    EXPECT_FALSE(s.Matches(umlauts));

    // Setting an empty password succeeds and removes the stored one.
    ASSERT_TRUE(s.SetPassword(""));
    EXPECT_FALSE(s.HasPassword());
    s.SetPassword("kept");
    CPassword& again = Reloaded();
    EXPECT_TRUE(again.Matches("KEPT"));
}

TEST_F(PasswordStore, NewHashesUseTheProgramsWorkFactorAndAFreshSalt)
{
    // Built directly and not through NewStore, which would replace the default iteration count.
    CPassword a, b;
    EXPECT_EQ(a.nIterations, 600000u);
    ASSERT_TRUE(a.SetPassword("same"));
    ASSERT_TRUE(b.SetPassword("same"));
    // The count is kept in the block at offset 16, next to the hash made with it.
    EXPECT_EQ(BlockReader(a.Block()).U32(16), 600000u);
    EXPECT_NE(a.Block(), b.Block()) << "each hash has its own salt";
    EXPECT_TRUE(b.Matches("SAME"));
}

TEST_F(PasswordStore, AFileThatCannotBeReplacedStaysAsItWas)
{
    ASSERT_TRUE(Files::WriteAtomic("ZEL.ADP", LegacyStore("old")));
    CPassword& s = NewStore();
    s.Load();
    // The new target lies in a folder that does not exist, so the save must report failure by its
    // return value.
    s.SetFileName("missing-folder/ZEL.ADP");
    EXPECT_FALSE(s.Save());
    Bytes file;
    ASSERT_TRUE(Files::Read("ZEL.ADP", file));
    // Compared byte for byte: neither a partial write nor a conversion to the hashed form may have
    // reached the old file.
    EXPECT_EQ(file, LegacyStore("old"));
}

namespace {

// Adds the developer code and the scripted prompts to the store fixture. Each test starts with a
// store without a password and sets one where it needs it.
class PasswordDialog : public PasswordStore {
protected:
    PasswordDialog() { NewStore(); }

    TestDeveloperCode developer;
    ScriptedPrompt prompt;
};

// The name must belong to a widget of the dialog, since the pointer found is used directly.
bool Enabled(CPasswordDlg& dlg, const char* name)
{
    return dlg.findChild<QWidget*>(name)->isEnabled();
}
// Reports the widget's own hidden state, which holds even while the dialog is not shown.
bool Hidden(CPasswordDlg& dlg, const char* name)
{
    return dlg.findChild<QWidget*>(name)->isHidden();
}

} // namespace

TEST_F(PasswordDialog, WithAStoredPasswordOneEntryIsAskedFor)
{
    // The password has to be set before the dialog is built, because the constructor decides
    // between one entry and two.
    store->SetPassword("Opal");
    CPasswordDlg dlg(*store);
    EXPECT_EQ(dlg.windowTitle(), "Password");
    EXPECT_TRUE(dlg.bHadPassword);
    EXPECT_TRUE(Hidden(dlg, "confirm"));
    EXPECT_TRUE(Hidden(dlg, "confirmLabel"));
    EXPECT_FALSE(Enabled(dlg, "confirm"));
    EXPECT_EQ(dlg.findChild<QLabel*>("enterLabel")->text(), "&Enter password:");

    Type(dlg, "enter", "oPAL");
    Press(dlg, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Registered before CheckAccess, which shows the message during the call.
    prompt.Expect("User's access granted.");
    EXPECT_EQ(dlg.CheckAccess(), 1);

    CPasswordDlg wrong(*store);
    Type(wrong, "enter", "Opal!");
    // Key_Enter is the key of the numeric keypad; it must close the dialog just as Key_Return
    // does.
    Press(wrong, Qt::Key_Enter);
    prompt.Expect("Invalid user's password.");
    EXPECT_EQ(wrong.CheckAccess(), 0);
    EXPECT_TRUE(store->Matches("opal"));
}

TEST_F(PasswordDialog, ANewPasswordIsEnteredTwiceAndMustMatchExactly)
{
    CPasswordDlg dlg(*store);
    EXPECT_FALSE(dlg.bHadPassword);
    EXPECT_FALSE(Hidden(dlg, "confirm"));
    EXPECT_FALSE(Enabled(dlg, "confirm"));
    EXPECT_FALSE(Enabled(dlg, "confirmLabel"));

    Type(dlg, "enter", "Garnet");
    Press(dlg, Qt::Key_Return);
    // A QDialog's result is 0 from the start and Rejected is 0 too, so the enabled states below
    // show which step the dialog is in.
    EXPECT_EQ(dlg.result(), 0) << "still open for the repeated entry";
    EXPECT_FALSE(Enabled(dlg, "enter"));
    EXPECT_TRUE(Enabled(dlg, "confirm"));

    // Case counts while the new password is repeated.
    Type(dlg, "confirm", "garnet");
    // The message appears while Return is handled, so it is expected before the key is pressed.
    prompt.Expect("The password you typed don't match.Please type and confirm the password again.");
    Press(dlg, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), 0);
    // A mismatch clears both entries and goes back to the first step, so the new password has to
    // be typed twice again.
    EXPECT_TRUE(dlg.strPassword.empty());
    EXPECT_TRUE(dlg.strConfirm.empty());
    EXPECT_TRUE(dlg.findChild<QLineEdit*>("enter")->text().isEmpty());
    EXPECT_TRUE(Enabled(dlg, "enter"));
    EXPECT_FALSE(Enabled(dlg, "confirm"));

    Type(dlg, "enter", "Garnet");
    Press(dlg, Qt::Key_Return);
    Type(dlg, "confirm", "Garnet");
    Press(dlg, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    prompt.Expect("User's access granted.");
    EXPECT_EQ(dlg.CheckAccess(), 1);
    EXPECT_TRUE(store->Matches("GARNET"));
}

TEST_F(PasswordDialog, EscapeCountsAsALoginWithTheTextsAsTheyStand)
{
    // Without a password: the first entry was made, the repeat was escaped.
    CPasswordDlg fresh(*store);
    Type(fresh, "enter", "Garnet");
    Press(fresh, Qt::Key_Return);
    // The two entries agree, so Escape alone is the reason for the refusal.
    Type(fresh, "confirm", "Garnet");
    Press(fresh, Qt::Key_Escape);
    EXPECT_EQ(fresh.result(), QDialog::Rejected);
    prompt.Expect("Invalid user's password.");
    EXPECT_EQ(fresh.CheckAccess(), 0);
    EXPECT_FALSE(store->HasPassword());

    // With one: what was typed before Escape is never taken.
    store->SetPassword("Opal");
    CPasswordDlg stored(*store);
    Type(stored, "enter", "Opal");
    Press(stored, Qt::Key_Escape);
    prompt.Expect("Invalid user's password.");
    EXPECT_EQ(stored.CheckAccess(), 0);
    EXPECT_TRUE(store->Matches("Opal"));
}

TEST_F(PasswordDialog, TheDeveloperCodeGivesLevelTwoWithoutTouchingTheStore)
{
    // The round without a password comes first because the second one sets it for good. In the
    // first, a single entry is enough: the code is not asked for twice as a new password would be.
    for (bool withPassword : { false, true }) {
        if (withPassword)
            store->SetPassword("Opal");
        // A copy of the stored bytes, so that even a new salt for the same password would show.
        const Bytes before = store->Block();
        CPasswordDlg dlg(*store);
        Type(dlg, "enter", "tULIP");
        Press(dlg, Qt::Key_Return);
        EXPECT_EQ(dlg.result(), QDialog::Accepted) << withPassword;
        prompt.Expect("Developer's access granted.");
        EXPECT_EQ(dlg.CheckAccess(), 2) << withPassword;
        EXPECT_EQ(store->Block(), before) << withPassword;
    }
    EXPECT_TRUE(store->Matches("opal"));
    Bytes file;
    // Writes the file. The store is gone afterwards, so the match above has to come first.
    store.reset();
    ASSERT_TRUE(Files::Read("ZEL.ADP", file));
    EXPECT_FALSE(Contains(file, "TULIP"));
    EXPECT_FALSE(Contains(file, "Tulip"));
}

TEST_F(PasswordDialog, WithoutTheInstallationsSettingNoTextIsTheDeveloperCode)
{
    // With a folder that does not exist there is no code to compare with, and the entry is treated
    // as an ordinary wrong password.
    DeveloperCode::SetFolder(dir.Path() + "/none");
    store->SetPassword("Opal");
    CPasswordDlg dlg(*store);
    Type(dlg, "enter", kTestDeveloperCode);
    Press(dlg, Qt::Key_Return);
    prompt.Expect("Invalid user's password.");
    EXPECT_EQ(dlg.CheckAccess(), 0);

    // A damaged setting is no code either.
    WriteText(DeveloperCode::kFileName, "pbkdf2-sha256$1000$00$00\n");
    // Points back to the folder that now holds the damaged setting; until here the lookup went to
    // the missing one.
    DeveloperCode::SetFolder(dir.Path());
    EXPECT_FALSE(DeveloperCode::Matches(kTestDeveloperCode));
    EXPECT_FALSE(DeveloperCode::Matches(""));
}
