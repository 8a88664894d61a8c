// The login of the application object and the Password command.
#include "LoginSupport.h"
#include "app/dialogs/Password.h"
#include "context/ZelApp.h"

namespace {

// Each test starts at access level 0 with the password option on and an empty folder but for the
// developer code file. It scripts the dialog answers and messages in the order they come up, runs
// Login or ChangePassword on the global theApp, then checks the level, the store in memory and
// sometimes the file. The destructor puts the globals back, since theApp outlives the fixture.
class Login : public ::testing::Test {
protected:
    Login()
    {
        theApp.nAccessLevel = 0;
        theApp.bAskPassword = 1;
        theApp.Password.Create();
        theApp.Password->nIterations = kTestIterations;
        // A relative name, so the store uses the same file in the working folder that the tests
        // write and File() reads.
        theApp.Password->SetFileName("ZEL.ADP");
    }
    ~Login() override
    {
        theApp.Password.reset();
        theApp.bAskPassword = 0;
        theApp.nAccessLevel = 0;
    }
    CPassword& Store() { return *theApp.Password; }
    Bytes File()
    {
        Bytes b;
        EXPECT_TRUE(Files::Read("ZEL.ADP", b));
        return b;
    }

    // Must stay the first member: the next one writes its code file into the working folder as it
    // is constructed.
    TempFolder dir;
    TestDeveloperCode developer;
    ScriptedPrompt prompt;
};

} // namespace

TEST_F(Login, WithoutThePasswordOptionTheUserIsAdmittedWithoutADialog)
{
    theApp.bAskPassword = 0;
    ASSERT_TRUE(Files::WriteAtomic("ZEL.ADP", LegacyStore("Amber")));
    Store().Load();
    theApp.Login();
    EXPECT_EQ(theApp.nAccessLevel, 1);
    EXPECT_EQ(ReadAsLegacy(File()), "") << "the old file is rewritten at once";
    // ReadAsLegacy follows the length at 20 and characters 11 bytes apart, while Contains looks
    // for adjacent bytes, so the two checks cover different layouts.
    EXPECT_FALSE(Contains(File(), "Amber"));
    EXPECT_TRUE(Store().Matches("amber"));
}

TEST_F(Login, AnOldStoreIsRewrittenHashedAsSoonAsTheUserIsIn)
{
    ASSERT_TRUE(Files::WriteAtomic("ZEL.ADP", LegacyStore("Amber")));
    Store().Load();

    // The entry differs in case from the stored "Amber" and is still accepted.
    prompt.ExpectDialog(197, Answer("AMBER")).Expect("User's access granted.");
    theApp.Login();
    EXPECT_EQ(theApp.nAccessLevel, 1);
    const Bytes file = File();
    EXPECT_FALSE(Contains(file, "Amber"));
    EXPECT_FALSE(Contains(file, "AMBER"));
    EXPECT_EQ(ReadAsLegacy(file), "");

    // A refused login leaves the old file alone until the exit.
    ASSERT_TRUE(Files::WriteAtomic("ZEL.ADP", LegacyStore("Amber")));
    Store().Load();
    prompt.ExpectDialog(197, Answer("Amber!")).Expect("Invalid user's password.");
    theApp.Login();
    EXPECT_EQ(theApp.nAccessLevel, 0);
    EXPECT_EQ(File(), LegacyStore("Amber"));
}

TEST_F(Login, TheFirstLoginWithoutAPasswordSetsOne)
{
    // Nothing was loaded or set, so the entry has to be repeated: Answer types it, presses Enter,
    // types it again and presses Enter.
    prompt.ExpectDialog(197, Answer("Coral", "Coral")).Expect("User's access granted.");
    theApp.Login();
    EXPECT_EQ(theApp.nAccessLevel, 1);
    EXPECT_TRUE(Store().Matches("CORAL"));
}

TEST_F(Login, ThePasswordCommandAsksForTheCurrentPasswordThenANewOneTwice)
{
    Store().SetPassword("Opal");
    prompt.ExpectDialog(197, Answer("opal"))
        .Expect("User's access granted.")
        .ExpectDialog(197, Answer("Ruby", "Ruby"))
        .Expect("User's access granted.");
    theApp.ChangePassword();
    EXPECT_EQ(theApp.nAccessLevel, 1);
    EXPECT_TRUE(Store().Matches("ruby"));
    EXPECT_FALSE(Store().Matches("opal"));
}

TEST_F(Login, EscapeInTheSecondDialogLeavesNoPasswordAndLevelZero)
{
    Store().SetPassword("Opal");
    prompt.ExpectDialog(197, Answer("Opal"))
        .Expect("User's access granted.")
        .ExpectDialog(197, Answer("Ruby", "", Qt::Key_Escape))
        .Expect("Invalid user's password.");
    theApp.ChangePassword();
    EXPECT_EQ(theApp.nAccessLevel, 0);
    // "Opal" is gone too, although it was accepted in the first dialog.
    EXPECT_FALSE(Store().HasPassword());
}

TEST_F(Login, TheDeveloperCodeInTheSecondDialogPutsTheOldPasswordBack)
{
    Store().SetPassword("Opal");
    prompt.ExpectDialog(197, Answer("Opal"))
        .Expect("User's access granted.")
        .ExpectDialog(197, Answer("tulip"))
        .Expect("Developer's access granted.");
    theApp.ChangePassword();
    EXPECT_EQ(theApp.nAccessLevel, 2);
    EXPECT_TRUE(Store().Matches("Opal"));
}

TEST_F(Login, ARefusedFirstLoginEndsThePasswordCommand)
{
    Store().SetPassword("Opal");
    // Whole blocks are compared, so even setting the same password anew would show if it changed a
    // byte.
    const Bytes before = Store().Block();
    prompt.ExpectDialog(197, Answer("Onyx")).Expect("Invalid user's password.");
    theApp.ChangePassword();
    EXPECT_EQ(theApp.nAccessLevel, 0);
    EXPECT_EQ(Store().Block(), before);

    // The developer enters without being asked for a new password.
    prompt.ExpectDialog(197, Answer("TULIP")).Expect("Developer's access granted.");
    theApp.ChangePassword();
    EXPECT_EQ(theApp.nAccessLevel, 2);
    EXPECT_EQ(Store().Block(), before);
}
