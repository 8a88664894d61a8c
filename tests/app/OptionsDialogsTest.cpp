// The Options dialog (152) and the Signal Settings dialog (154).
#include "DialogFixture.h"
#include "analysis/ArtifactDetector.h"
#include "app/AppDialogs.h"
#include "app/dialogs/OptionsDlg.h"
#include "app/dialogs/SignalSettingsDlg.h"
#include "res/ResourceIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Drives the Options and Signal Settings dialogs through scripted prompts and checks which values
// end up in the global theApp. Run registers a handler for the dialog and then opens it, so the
// test's body acts on the live widgets and the return value is the dialog's own result. Snapshot
// gathers the options into one Settings value, which lets a test compare the state before and
// after a run in a single step. Since theApp is global, the destructor sets a number of its fields
// to fixed values for the tests that follow.
class Options : public RecordsFixture {
protected:
    // As fixture teardown this also runs after a failed assertion. It writes constants, not the
    // values found at the start.
    ~Options() override
    {
        theApp.bPermitFilter = 0;
        theApp.bShowLn = 1;
        theApp.bAutoSearchHardware = 1;
        theApp.nBtComPort = 1;
        theApp.bGsrEnable = theApp.bTmpEnable = theApp.bHrtEnable = 0;
        theApp.nHrtRate = theApp.nGsrRate = theApp.nTmpRate = 0;
        theApp.nHrtFilter = theApp.nGsrFilter = theApp.nTmpFilter = 0;
        theApp.bSetupDialog = 0;
    }
    static int DeviceType() { return theApp.pDeviceType->GetDeviceType(); }
    static void SetDeviceType(int type) { theApp.pDeviceType->SetDeviceType(type); }
    // Runs the Options dialog with `body` on it.
    int Run(const std::function<void(QDialog*)>& body)
    {
        // The handler has to be registered before the dialog opens, because it runs while
        // RunOptionsDialog is still executing. Capturing body by reference is fine for the same
        // reason: Run has not returned yet.
        prompt.ExpectDialog(IDD_OPTIONS, [&](void* p) {
            body(AsDialog(p));
            // Read after the body has pressed its button, so the result is that of the click.
            return ResultOf(AsDialog(p));
        });
        return RunOptionsDialog();
    }
    // Object names of the source radio buttons. The position in the array is the number that
    // Case::checked refers to.
    static const char* const kSources[8];

public:
    // What the dialog writes.
    struct Settings {
        // Snapshot and the expected value in the OK test fill this struct by position, so a field
        // that is added or moved must be changed in both.
        int device, listBy, permitFilter, showLn, askPassword, autoSearch;
        std::string beatSim, ppgSim;
        int btPort, level;
        // Compares the fields one by one in declaration order, so a new field is included without
        // further code.
        bool operator==(const Settings&) const = default;
    };
    static Settings Snapshot()
    {
        return { DeviceType(), theApp.nListClientsBy, theApp.bPermitFilter, theApp.bShowLn, theApp.bAskPassword,
            theApp.bAutoSearchHardware, theApp.strBeatSimFile, theApp.strPpgSimFile, theApp.nBtComPort,
            theApp.nAccessLevel };
    }
};

// GoogleTest finds this function by argument-dependent lookup and prints the named values when two
// Settings differ. It must stay in the namespace of Options, and Settings must stay public for it.
void PrintTo(const Options::Settings& s, std::ostream* os)
{
    *os << "device " << s.device << " listBy " << s.listBy << " filter " << s.permitFilter << " ln " << s.showLn
        << " password " << s.askPassword << " search " << s.autoSearch << " files " << s.beatSim << "/" << s.ppgSim
        << " port " << s.btPort << " level " << s.level;
}

const char* const Options::kSources[8]
    = { "pulseSensor", "ardo", "activeEcg", "pulseWave", "bemo", "noDevice", "bluetooth", "cirro" };

} // namespace

TEST_F(Options, TheSignalSourceFollowsTheDeviceType)
{
    struct Case {
        int type;
        // Index into kSources.
        int checked; // -1 none
        int stored;  // after OK without another choice
    };
    // The checked button and the stored type can differ. Type 6 checks button 6, "bluetooth", yet
    // OK stores 5. Types 7 and 11 both check button 7, "cirro", and store 11. Type 10 has no
    // button and is stored as 5.
    const Case cases[]
        = { { 0, 0, 0 }, { 3, 3, 3 }, { 5, 5, 5 }, { 6, 6, 5 }, { 7, 7, 11 }, { 11, 7, 11 }, { 10, -1, 5 } };
    for (const Case& c : cases) {
        SetDeviceType(c.type);
        EXPECT_EQ(Run([&](QDialog* d) {
            // All eight buttons are compared, so a second checked one would fail too. With -1 the
            // comparison is false for every i, which demands that none is checked.
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(Control<QRadioButton>(d, kSources[i])->isChecked(), i == c.checked)
                    << c.type << " " << kSources[i];
            Click(d, "ok");
        }),
            Prompt::IdOk);
        EXPECT_EQ(DeviceType(), c.stored) << c.type;
    }
    // Here the source is picked by hand, starting from a type other than the one expected, so the
    // 11 can only come from the click on "cirro".
    SetDeviceType(2);
    Run([&](QDialog* d) {
        Control<QRadioButton>(d, "cirro")->setChecked(true);
        Click(d, "ok");
    });
    EXPECT_EQ(DeviceType(), 11);
}

TEST_F(Options, OkWritesEveryOptionAndCancelNone)
{
    // The start values differ from those that the change lambda sets, so a field that Cancel wrote
    // or OK missed shows up in the comparison.
    SetDeviceType(1);
    theApp.nListClientsBy = 0;
    theApp.bPermitFilter = 0;
    theApp.bShowLn = 1;
    theApp.strBeatSimFile = "nf";
    theApp.strPpgSimFile = "KLF.PPG";
    theApp.bAskPassword = 0;
    theApp.bAutoSearchHardware = 1;
    theApp.nBtComPort = 3;
    // Level 2 makes the heart rate simulation file editable; the next test shows it disabled at
    // level 1.
    theApp.nAccessLevel = 2;
    theApp.ArtifactDetector->Settings.bEnableRejection = 1;
    // An arbitrary marker that no control of the test touches; it must still be there after OK.
    theApp.ArtifactDetector->Settings.PERMAX = 77;
    const Settings before = Snapshot();

    // Shared by both runs, so Cancel and OK are tested on identical edits and only the closing
    // button differs.
    auto change = [](QDialog* d) {
        Control<QRadioButton>(d, "aliasName")->setChecked(true);
        Control<QRadioButton>(d, "bemo")->setChecked(true);
        Control<QCheckBox>(d, "permitFilter")->setChecked(true);
        Control<QCheckBox>(d, "showLn")->setChecked(false);
        Control<QCheckBox>(d, "password")->setChecked(true);
        Control<QCheckBox>(d, "autoSearch")->setChecked(false);
        Control<QCheckBox>(d, "sensorCheck")->setChecked(true);
        Control<QLineEdit>(d, "hrSimFile")->setText("beats.txt");
    };
    EXPECT_EQ(Run([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Options");
        const std::pair<const char*, int> controls[] = { { "realName", 1101 }, { "aliasName", 1102 },
            { "pulseSensor", 1084 }, { "ardo", 1085 }, { "activeEcg", 1315 }, { "pulseWave", 1051 }, { "bemo", 1087 },
            { "noDevice", 1086 }, { "bluetooth", 1015 }, { "cirro", 1142 }, { "sensorCheck", 1036 },
            { "permitFilter", 1103 }, { "showLn", 1294 }, { "hrSimFile", 1034 }, { "ppgSimFile", 1039 },
            { "artifacts", 1259 }, { "password", 1262 }, { "autoSearch", 1059 }, { "btPort", 1323 } };
        // Looked up as plain QWidget because the table mixes radio buttons, check boxes, line
        // edits and a combo box.
        for (const auto& [name, id] : controls)
            EXPECT_EQ(Control<QWidget>(d, name)->property("controlId").toInt(), id) << name;
        EXPECT_TRUE(Control<QRadioButton>(d, "realName")->isChecked());
        EXPECT_TRUE(Control<QCheckBox>(d, "showLn")->isChecked());
        EXPECT_EQ(Control<QLineEdit>(d, "hrSimFile")->text(), "nf");
        EXPECT_TRUE(Control<QLineEdit>(d, "hrSimFile")->isEnabled()) << "a developer may change it";
        EXPECT_EQ(Control<QLineEdit>(d, "ppgSimFile")->text(), "KLF.PPG");
        EXPECT_FALSE(Control<QLineEdit>(d, "ppgSimFile")->isEnabled());
        EXPECT_FALSE(Control<QCheckBox>(d, "artifacts")->isEnabled());
        EXPECT_TRUE(Control<QCheckBox>(d, "artifacts")->isChecked());
        EXPECT_FALSE(Control<QWidget>(d, "noDevice")->isEnabled());
        EXPECT_FALSE(Control<QWidget>(d, "bluetooth")->isEnabled());
        auto* port = Control<QComboBox>(d, "btPort");
        EXPECT_FALSE(port->isEnabled());
        EXPECT_EQ(port->count(), 10);
        EXPECT_EQ(port->currentText(), "3");
        // Comes after the checks above, which describe the dialog as it opens.
        change(d);
        Click(d, "cancel");
    }),
        Prompt::IdCancel);
    // Must be checked before the OK run below, which overwrites the same fields.
    EXPECT_EQ(Snapshot(), before) << "Cancel changes nothing";

    EXPECT_EQ(Run([&](QDialog* d) {
        change(d);
        Click(d, "ok");
    }),
        Prompt::IdOk);
    // With the password on the level stays.
    const Settings after { 4, 1, 1, 0, 1, 0, "beats.txt", "KLF.PPG", 3, 2 };
    // Device 4 is the position of "bemo" in kSources and listBy 1 stands for the alias name. The
    // PPG file, port 3 and level 2 were not edited and keep their start values.
    EXPECT_EQ(Snapshot(), after);
    EXPECT_EQ(theApp.ArtifactDetector->Settings.bEnableRejection, 1) << "carried through";
    EXPECT_EQ(theApp.ArtifactDetector->Settings.PERMAX, 77);
}

TEST_F(Options, WithoutThePasswordTheDeveloperIsAUserUntilTheNextStart)
{
    // Level 2 must drop to 1, while level 1 must stay at 1 and not fall further.
    for (int level : { 2, 1 }) {
        // Set again in each round, since the round before has switched it off.
        theApp.bAskPassword = 1;
        theApp.nAccessLevel = level;
        Run([&](QDialog* d) {
            EXPECT_EQ(Control<QLineEdit>(d, "hrSimFile")->isEnabled(), level == 2) << level;
            Control<QCheckBox>(d, "password")->setChecked(false);
            Click(d, "ok");
        });
        EXPECT_EQ(theApp.bAskPassword, 0);
        EXPECT_EQ(theApp.nAccessLevel, 1) << "the developer's commands are off; the graph settings are kept";
    }
    // A port that is not in the list is stored as 0.
    theApp.nBtComPort = 0;
    Run([](QDialog* d) {
        // QComboBox reports -1 when no item is current, which is how the dialog shows a port it
        // cannot find.
        EXPECT_EQ(Control<QComboBox>(d, "btPort")->currentIndex(), -1);
        Click(d, "ok");
    });
    EXPECT_EQ(theApp.nBtComPort, 0);
}

TEST_F(Options, SignalSettingsSelectTheStoredRatesAndFilters)
{
    theApp.bHrtEnable = 0;
    // Rates are stored as the divisor of a second: 2 is shown as "1/2 sec" and 16 below as "1/16
    // sec".
    theApp.nHrtRate = 2;
    theApp.nHrtFilter = 5;
    theApp.bGsrEnable = 0;
    theApp.nGsrRate = 3; // not in the list
    // Like the rate above, this value has no entry in its list, so both GSR boxes open without a
    // selection.
    theApp.nGsrFilter = 30;
    theApp.bTmpEnable = 1;
    theApp.nTmpRate = 16;
    theApp.nTmpFilter = 0;
    theApp.bSetupDialog = 1;
    // The counterpart of Run for the other dialog. The expectation is registered anew on each
    // call, as the test opens the dialog twice.
    auto run = [&](const std::function<void(QDialog*)>& body) {
        prompt.ExpectDialog(IDD_SIGNAL_SETTINGS, [&](void* p) {
            body(AsDialog(p));
            return ResultOf(AsDialog(p));
        });
        return RunSignalSettingsDialog();
    };
    EXPECT_EQ(run([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Signal Settings");
        const std::pair<const char*, int> controls[] = { { "hrtEnable", 1048 }, { "hrtRate", 1038 },
            { "hrtFilter", 1041 }, { "gsrEnable", 1042 }, { "gsrRate", 1043 }, { "gsrFilter", 1044 },
            { "tmpEnable", 1045 }, { "tmpRate", 1046 }, { "tmpFilter", 1047 }, { "setupDialog", 1049 } };
        for (const auto& [name, id] : controls)
            EXPECT_EQ(Control<QWidget>(d, name)->property("controlId").toInt(), id) << name;
        auto* hrtRate = Control<QComboBox>(d, "hrtRate");
        EXPECT_EQ(hrtRate->count(), 5);
        EXPECT_EQ(hrtRate->currentText(), "1/2 sec");
        EXPECT_FALSE(hrtRate->isEnabled());
        EXPECT_TRUE(Control<QComboBox>(d, "hrtFilter")->isEnabled());
        EXPECT_EQ(Control<QComboBox>(d, "hrtFilter")->currentText(), " 5 points");
        EXPECT_TRUE(Control<QCheckBox>(d, "hrtEnable")->isChecked());
        EXPECT_FALSE(Control<QCheckBox>(d, "hrtEnable")->isEnabled());
        EXPECT_EQ(Control<QComboBox>(d, "gsrRate")->currentIndex(), -1);
        EXPECT_EQ(Control<QComboBox>(d, "gsrFilter")->currentIndex(), -1);
        EXPECT_FALSE(Control<QComboBox>(d, "gsrRate")->isEnabled());
        EXPECT_FALSE(Control<QComboBox>(d, "gsrFilter")->isEnabled());
        EXPECT_TRUE(Control<QComboBox>(d, "tmpRate")->isEnabled());
        EXPECT_EQ(Control<QComboBox>(d, "tmpRate")->currentText(), "1/16 sec");
        // isHidden tells whether the widget itself was hidden, so the check does not depend on the
        // dialog being on screen.
        EXPECT_TRUE(Control<QCheckBox>(d, "setupDialog")->isHidden());
        // click() acts as the user would and emits clicked as well as toggled; the GSR boxes must
        // become usable at once, before OK.
        Control<QCheckBox>(d, "gsrEnable")->click();
        EXPECT_TRUE(Control<QComboBox>(d, "gsrRate")->isEnabled());
        EXPECT_TRUE(Control<QComboBox>(d, "gsrFilter")->isEnabled());
        // An edit made only to be discarded; the filter must still be 0 after Cancel.
        Control<QComboBox>(d, "tmpFilter")->setCurrentIndex(20);
        Click(d, "cancel");
    }),
        Prompt::IdCancel);
    // The field was set to 0 above and the dialog was cancelled, so this one value changes without
    // OK.
    EXPECT_EQ(theApp.bHrtEnable, 1) << "the heart rate is always on";
    EXPECT_EQ(theApp.bGsrEnable, 0);
    EXPECT_EQ(theApp.nGsrRate, 3) << "Cancel changes nothing";
    EXPECT_EQ(theApp.nTmpFilter, 0);

    EXPECT_EQ(run([](QDialog* d) {
        // Cancel left GSR off and TMP on, so one click on each switches GSR on and TMP off.
        Control<QCheckBox>(d, "gsrEnable")->click();
        Control<QCheckBox>(d, "tmpEnable")->click();
        EXPECT_FALSE(Control<QComboBox>(d, "tmpRate")->isEnabled());
        // The filter is stored as the item's index, so item 7 becomes 7.
        Control<QComboBox>(d, "gsrFilter")->setCurrentIndex(7);
        Click(d, "ok");
    }),
        Prompt::IdOk);
    EXPECT_EQ(theApp.bGsrEnable, 1);
    EXPECT_EQ(theApp.bTmpEnable, 0);
    // The stored 3 matched no item and none was chosen since, so OK meets an empty selection and
    // replaces the 3.
    EXPECT_EQ(theApp.nGsrRate, 1) << "no rate selected is stored as 1";
    EXPECT_EQ(theApp.nGsrFilter, 7);
    EXPECT_EQ(theApp.nHrtRate, 2);
    EXPECT_EQ(theApp.nHrtFilter, 5);
    // The rate survives although its box was disabled when OK was pressed.
    EXPECT_EQ(theApp.nTmpRate, 16);
    EXPECT_EQ(theApp.bSetupDialog, 1) << "carried through";
}
