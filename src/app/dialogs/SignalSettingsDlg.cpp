/*
 * Edits the signal settings of three channels held in theApp. The kChannels table pairs each
 * channel's captions and control ids with pointers to its fields in theApp, so the constructor,
 * OnInitDialog and OnOK can run the same loop over all three. OnInitDialog copies the fields into
 * the controls, OnEnable keeps a channel's lists in step with its box, and OnOK copies the
 * controls back.
 */
#include "app/dialogs/SignalSettingsDlg.h"

#include "app/dialogs/RecordRules.h"
#include "context/ZelApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

namespace {

struct ChannelDesc {
    const char* title;
    const char* prefix;
    int enableId, rateId, filterId;
    int CZelApp::*enable;
    int CZelApp::*rate;
    int CZelApp::*filter;
};

// The rows must stand in the order of the Channel enum, because the same index picks a row here
// and an entry of channels.
const ChannelDesc kChannels[3] = {
    { "&HRT Options", "hrt", IDC_HRT_ENABLE, IDC_HRT_RATE,
        IDC_HRT_FILTER, &CZelApp::bHrtEnable, &CZelApp::nHrtRate, &CZelApp::nHrtFilter },
    { "&GSR Options", "gsr", IDC_GSR_ENABLE, IDC_GSR_RATE,
        IDC_GSR_FILTER, &CZelApp::bGsrEnable, &CZelApp::nGsrRate, &CZelApp::nGsrFilter },
    { "&TMP Options", "tmp", IDC_TMP_ENABLE, IDC_TMP_RATE,
        IDC_TMP_FILTER, &CZelApp::bTmpEnable, &CZelApp::nTmpRate, &CZelApp::nTmpFilter },
};

constexpr int kNoRate = 1;
constexpr int kNoFilter = 0;

void Fill(QComboBox& box, const std::vector<RecordRules::ListItem>& items, int selected)
{
    box.clear();
    for (const RecordRules::ListItem& item : items)
        box.addItem(QString::fromStdString(item.text), item.data);
    // The stored setting is an item's data value, not its row, so it is translated into an index
    // once the items are in place.
    box.setCurrentIndex(RecordRules::IndexOfData(items, selected));
}

int SelectedData(const QComboBox& box, int fallback)
{
    // With no row selected currentData is an invalid variant that converts to 0, so the fallback
    // is given instead: 1 for a rate, 0 for a filter.
    return box.currentIndex() < 0 ? fallback : box.currentData().toInt();
}

} // namespace

CSignalSettingsDlg::CSignalSettingsDlg(QWidget* parent)
    : CModalDialog(IDD, parent)
{
    setObjectName("SignalSettingsDlg");
    setWindowTitle("Signal Settings");
    auto* grid = new QGridLayout(this);
    for (int c = 0; c < 3; ++c) {
        const ChannelDesc& d = kChannels[c];
        const std::string prefix = d.prefix;
        auto* box = new QGroupBox(d.title, this);
        ChannelControls& ctl = channels[c];
        ctl.enable = Named(new QCheckBox("Enable", box), (prefix + "Enable").c_str(), d.enableId);
        ctl.rate = Named(new QComboBox(box), (prefix + "Rate").c_str(), d.rateId);
        ctl.filter = Named(new QComboBox(box), (prefix + "Filter").c_str(), d.filterId);
        auto* layout = new QGridLayout(box);
        layout->addWidget(ctl.enable, 0, 0, 1, 2);
        auto* rateLabel = new QLabel("Update rate:", box);
        rateLabel->setBuddy(ctl.rate);
        auto* filterLabel = new QLabel("Low-pass filter:", box);
        filterLabel->setBuddy(ctl.filter);
        layout->addWidget(rateLabel, 1, 0);
        layout->addWidget(ctl.rate, 1, 1);
        layout->addWidget(filterLabel, 2, 0);
        layout->addWidget(ctl.filter, 2, 1);
        grid->addWidget(box, 0, c);
        // The channel number is captured by value because c moves on. The clicked signal comes
        // from the user's action and not from setChecked, so filling the dialog does not run
        // OnEnable.
        connect(ctl.enable, &QCheckBox::clicked, this, [this, c] { OnEnable(c); });
    }
    pSetupDialog = Named(new QCheckBox("&Enable setup dialog", this), "setupDialog", IDC_SETUP_DIALOG);
    pSetupDialog->hide();
    grid->addLayout(StandardButtons(true), 0, 3);
}

CSignalSettingsDlg::~CSignalSettingsDlg() = default;

void CSignalSettingsDlg::OnInitDialog()
{
    // Heart rate is switched on before the loop reads the flags, so its box comes up ticked and
    // its filter usable. The box is disabled below, which is why OnOK has no need to store this
    // flag.
    theApp.bHrtEnable = 1;
    for (int c = 0; c < 3; ++c) {
        const ChannelDesc& d = kChannels[c];
        ChannelControls& ctl = channels[c];
        Fill(*ctl.rate, RecordRules::UpdateRateItems(), theApp.*d.rate);
        Fill(*ctl.filter, RecordRules::LowPassItems(), theApp.*d.filter);
        ctl.enable->setChecked(theApp.*d.enable != 0);
        const bool on = theApp.*d.enable != 0;
        ctl.rate->setEnabled(on && c != Hrt);
        ctl.filter->setEnabled(on);
    }
    channels[Hrt].enable->setEnabled(false);
    pSetupDialog->setChecked(theApp.bSetupDialog != 0);
}

void CSignalSettingsDlg::OnEnable(int channel)
{
    // Going on would enable the heart-rate update list, which OnInitDialog keeps disabled even
    // while the channel is on.
    if (channel == Hrt)
        return;
    const bool on = channels[channel].enable->isChecked();
    channels[channel].rate->setEnabled(on);
    channels[channel].filter->setEnabled(on);
}

void CSignalSettingsDlg::OnOK()
{
    theApp.bSetupDialog = pSetupDialog->isChecked() ? 1 : 0;
    for (int c = 0; c < 3; ++c) {
        const ChannelDesc& d = kChannels[c];
        // Disabled lists are read as well, so a channel that is switched off keeps its rate and
        // filter for the next time it is on.
        theApp.*d.rate = SelectedData(*channels[c].rate, kNoRate);
        theApp.*d.filter = SelectedData(*channels[c].filter, kNoFilter);
    }
    theApp.bGsrEnable = channels[Gsr].enable->isChecked() ? 1 : 0;
    theApp.bTmpEnable = channels[Tmp].enable->isChecked() ? 1 : 0;
    accept();
}
