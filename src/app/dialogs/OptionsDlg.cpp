/*
 * Shows the program's settings and, on OK, puts them back into theApp. The constructor copies them
 * from theApp, the acquisition device and the artifact detector into members, OnInitDialog passes
 * the members to the controls, and OnOK takes them the other way through UpdateData and Store.
 * Until Store runs, edits live in the controls and members alone, so leaving the dialog otherwise
 * changes nothing in theApp. A running session locks the signal source, both in the controls and
 * in Store.
 */
#include "app/dialogs/OptionsDlg.h"

#include "app/dialogs/BuddyLabel.h"
#include "app/dialogs/RecordRules.h"
#include "context/Config.h"
#include "context/DeviceTypes.h"
#include "context/ZelApp.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// The access level at which the heart-rate simulation file may be edited.
constexpr int kDeveloperLevel = 2;
// The level of a user while no password is asked for.
constexpr int kUserLevel = 1;
// The port combo offers 1 up to this number.
constexpr int kBtPorts = 10;

// One row of the signal-source group: label, object name and control id. The row's index doubles
// as the button-group id and as nSignalSource, so rows must not change places.
struct Radio {
    const char* text;
    const char* name;
    int id;
};

// Signal-source radios in their group order (the order of the device types they stand for).
const Radio kSources[RecordRules::kSignalSourceCount] = {
    { "Pulse wave sensor (K-7040)", "pulseSensor", IDC_PULSE_SENSOR },
    { "Talvik Ardo ECG Unit", "ardo", IDC_ARDO },
    { "Active ECG Unit", "activeEcg", IDC_ACTIVE_ECG },
    { "Pulse wave sensor (PWS-55)", "pulseWave", IDC_PULSE_WAVE },
    { "Talvik Bemo ECG Unit", "bemo", IDC_BEMO },
    { "No Device found", "noDevice", IDC_NO_DEVICE },
    { "Bluetooth ECG device", "bluetooth", IDC_BLUETOOTH },
    { "Talvik Cirro ECG Unit", "cirro", IDC_CIRRO },
};

// The acquisition window's device type.
int CurrentDeviceType()
{
    // With no device-type object, -1 is what the constructor hands to SignalSourceOfDeviceType.
    return theApp.pDeviceType ? theApp.pDeviceType->GetDeviceType() : -1;
}

void SetDeviceType(int type)
{
    if (theApp.pDeviceType)
        theApp.pDeviceType->SetDeviceType(type);
}

QCheckBox* Check(QWidget* parent, const char* text, const char* name, int id)
{
    return Named(new QCheckBox(text, parent), name, id);
}

} // namespace

COptionsDlg::COptionsDlg(QWidget* parent)
    : CModalDialog(IDD, parent)
    , nListClientsBy(theApp.nListClientsBy)
    , nSignalSource(RecordRules::SignalSourceOfDeviceType(CurrentDeviceType()))
    , bPermitFilter(theApp.bPermitFilter ? TRUE : FALSE)
    , bShowLn(theApp.bShowLn ? TRUE : FALSE)
    , strBeatSimFile(theApp.strBeatSimFile)
    , strPpgSimFile(theApp.strPpgSimFile)
    , bAskPassword(theApp.bAskPassword ? TRUE : FALSE)
    , bAutoSearchHardware(theApp.bAutoSearchHardware ? TRUE : FALSE)
    , strBtComPort(std::to_string(theApp.nBtComPort))
{
    setObjectName("OptionsDlg");
    setWindowTitle("Options");
    // A copy: the detector keeps working with its own settings until Store writes these back.
    if (theApp.ArtifactDetector)
        Artifacts = theApp.ArtifactDetector->Settings;

    auto* listBox = new QGroupBox("&List clients by", this);
    auto* listLayout = new QVBoxLayout(listBox);
    // The ids 0 and 1 are the values of nListClientsBy, so UpdateData can go between button and
    // member without a table.
    pListBy = new QButtonGroup(this);
    pListBy->addButton(Named(new QRadioButton("Real name", listBox), "realName", IDC_REAL_NAME), 0);
    pListBy->addButton(Named(new QRadioButton("Alias name", listBox), "aliasName", IDC_ALIAS_NAME), 1);
    for (QAbstractButton* b : pListBy->buttons())
        listLayout->addWidget(b);

    auto* sourceBox = new QGroupBox("&Signal source", this);
    auto* sourceLayout = new QVBoxLayout(sourceBox);
    pSource = new QButtonGroup(this);
    for (int i = 0; i < RecordRules::kSignalSourceCount; ++i) {
        auto* radio = Named(new QRadioButton(kSources[i].text, sourceBox), kSources[i].name, kSources[i].id);
        pSource->addButton(radio, i);
        sourceLayout->addWidget(radio);
    }

    pSensorCheck = Check(this, "Se&nsor check-out before trial", "sensorCheck", IDC_SENSOR_CHECK);
    pPermitFilter = Check(this, "Permit &filtering of client / protocol list", "permitFilter", IDC_PERMIT_FILTER);
    pShowLn = Check(this, "&Display frequency domain parameters in Ln", "showLn", IDC_SHOW_LN);
    pBeatSimFile = Named(new QLineEdit(this), "hrSimFile", IDC_HR_SIM_FILE);
    pPpgSimFile = Named(new QLineEdit(this), "ppgSimFile", IDC_PPG_SIM_FILE);
    // No longer than their fields of ZEL.CFG hold.
    pBeatSimFile->setMaxLength(CConfig::kFileNameChars);
    pPpgSimFile->setMaxLength(CConfig::kFileNameChars);
    pArtifacts = Check(this, "E&nable artifact rejection", "artifacts", IDC_ARTIFACTS);
    pPassword = Check(this, "Enable pass&word", "password", IDC_PASSWORD);
    pAutoSearch = Check(this, "Automatically search for Talvik hardware", "autoSearch", IDC_AUTO_SEARCH);
    pBtPort = Named(new QComboBox(this), "btPort", IDC_BT_PORT);
    for (int port = 1; port <= kBtPorts; ++port)
        pBtPort->addItem(QString::number(port));

    auto* grid = new QGridLayout(this);
    grid->addWidget(listBox, 0, 0);
    grid->addWidget(sourceBox, 1, 0, 6, 1);
    grid->addWidget(pSensorCheck, 0, 1, 1, 2);
    grid->addWidget(pPermitFilter, 1, 1, 1, 2);
    grid->addWidget(pShowLn, 2, 1, 1, 2);
    grid->addWidget(pArtifacts, 3, 1, 1, 2);
    grid->addWidget(pPassword, 4, 1, 1, 2);
    grid->addWidget(pAutoSearch, 5, 1, 1, 2);
    grid->addWidget(BuddyLabel(this, "Com for BT:", pBtPort), 6, 1);
    grid->addWidget(pBtPort, 6, 2);
    grid->addWidget(BuddyLabel(this, "&HR simulation file:", pBeatSimFile), 7, 0);
    grid->addWidget(pBeatSimFile, 7, 1, 1, 2);
    grid->addWidget(BuddyLabel(this, "&PPG simulation file:", pPpgSimFile), 8, 0);
    grid->addWidget(pPpgSimFile, 8, 1, 1, 2);
    grid->addLayout(StandardButtons(true), 0, 3, 9, 1);
}

COptionsDlg::~COptionsDlg() = default;

// TRUE takes the controls into the members, FALSE puts the members into the controls. Disabled
// controls take part as well: what they were given on opening comes back on OK.
void COptionsDlg::UpdateData(BOOL bSaveAndValidate)
{
    if (bSaveAndValidate) {
        // checkedId is -1 with no button checked; the choice then falls back to 0, real names.
        nListClientsBy = pListBy->checkedId() < 0 ? 0 : pListBy->checkedId();
        // Becomes -1 when no source is checked.
        nSignalSource = pSource->checkedId();
        bSensorCheck = pSensorCheck->isChecked();
        bPermitFilter = pPermitFilter->isChecked();
        bShowLn = pShowLn->isChecked();
        Artifacts.bEnableRejection = pArtifacts->isChecked() ? 1 : 0;
        bAskPassword = pPassword->isChecked();
        bAutoSearchHardware = pAutoSearch->isChecked();
        strBtComPort = pBtPort->currentText().toStdString();
        strBeatSimFile = pBeatSimFile->text().toStdString();
        strPpgSimFile = pPpgSimFile->text().toStdString();
        return;
    }
    if (QAbstractButton* b = pListBy->button(nListClientsBy))
        b->setChecked(true);
    // An exclusive group does not let its checked button be unchecked, so exclusiveness is lifted
    // while all are cleared. If nSignalSource matches no button, none stays checked.
    pSource->setExclusive(false);
    for (QAbstractButton* b : pSource->buttons())
        b->setChecked(false);
    pSource->setExclusive(true);
    if (QAbstractButton* b = pSource->button(nSignalSource))
        b->setChecked(true);
    pSensorCheck->setChecked(bSensorCheck);
    pPermitFilter->setChecked(bPermitFilter);
    pShowLn->setChecked(bShowLn);
    pArtifacts->setChecked(Artifacts.bEnableRejection != 0);
    pPassword->setChecked(bAskPassword);
    pAutoSearch->setChecked(bAutoSearchHardware);
    // Found by text, not by position: port 4 sits at index 3. A port outside the list gives -1,
    // and the combo shows no choice.
    pBtPort->setCurrentIndex(pBtPort->findText(QString::fromStdString(strBtComPort)));
    pBeatSimFile->setText(QString::fromStdString(strBeatSimFile));
    pPpgSimFile->setText(QString::fromStdString(strPpgSimFile));
}

void COptionsDlg::OnInitDialog()
{
    UpdateData(FALSE);
    pBeatSimFile->setEnabled(theApp.nAccessLevel == kDeveloperLevel);
    pPpgSimFile->setEnabled(false);
    pArtifacts->setEnabled(false);
    // While a run is in hand its device stays: the records of its next trials are taken as
    // the chosen device's.
    for (int i = 0; i < RecordRules::kSignalSourceCount; ++i)
        pSource->button(i)->setEnabled(DeviceTypes::OptionsRadioSelectable(i) && !theApp.bSessionRunning);
    pBtPort->setEnabled(false);
}

// Reads the members and not the controls, so UpdateData(TRUE) has to run first.
void COptionsDlg::Store() const
{
    theApp.strBeatSimFile = strBeatSimFile;
    theApp.strPpgSimFile = strPpgSimFile;
    theApp.nListClientsBy = nListClientsBy;
    // Tested again here, not left to the disabled radios alone, so that a run keeps its device
    // whatever nSignalSource holds.
    if (!theApp.bSessionRunning)
        SetDeviceType(RecordRules::DeviceTypeOfSignalSource(nSignalSource));
    theApp.bAskPassword = bAskPassword ? 1 : 0;
    theApp.bPermitFilter = bPermitFilter ? 1 : 0;
    // With no detector there is nowhere to put the settings, and the edited copy is dropped.
    if (theApp.ArtifactDetector)
        theApp.ArtifactDetector->Settings = Artifacts;
    theApp.bShowLn = bShowLn ? 1 : 0;
    theApp.bAutoSearchHardware = bAutoSearchHardware ? 1 : 0;
    // Without the password the developer's commands are off until the next start; the
    // level stays that of a user, whose graph settings are kept.
    if (!bAskPassword)
        theApp.nAccessLevel = kUserLevel;
    // Back from the combo's text to a number, the reverse of to_string in the constructor.
    theApp.nBtComPort = RecordRules::PortNumberOf(strBtComPort);
}

void COptionsDlg::OnOK()
{
    // Override cursors stack in Qt, so each set needs its restore; an early return added between
    // the two would leave the wait cursor up.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    UpdateData(TRUE);
    Store();
    QApplication::restoreOverrideCursor();
    accept();
}
