/*
 * Keeps the settings as one fixed-size byte block and moves them between the settings file, that
 * block and the members of theApp. Load fills the block from the file or from the defaults, then
 * Publish copies it into theApp. Save goes the other way: Collect gathers the members back into
 * the block before it is written. A new field therefore needs an offset, a default, and a line in
 * both Publish and Collect.
 */
#include "context/Config.h"

#include "context/AskUser.h"
#include "context/ZelApp.h"
#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Byte offsets into the block, each field starting where the one before it ends: 14 colours of 4
// bytes from 24 reach 80, and the 260-byte name at 120 reaches 380. Moving one would misread files
// already written. The last named field ends at 712, so the final four of the 716 bytes are
// carried along as loaded.
constexpr size_t kPlot = 0, kLabel = 4, kBackground = 8, kPageFrame = 12, kReserved16 = 16, kTrialDialog = 20;
constexpr size_t kParamColors = 24, kTrialColors = 80, kBeatSim = 120, kReserved380 = 380, kSetupDialog = 384;
constexpr size_t kHrt = 388, kGsr = 400, kTmp = 412, kPpgSim = 424, kProtocolId = 684, kClientId = 688;
constexpr size_t kDeviceType = 692, kListBy = 696, kPermitFilter = 700, kAskPassword = 704, kReserved708 = 708;
constexpr size_t kNameWidth = CConfig::kFileNameField;

constexpr COLORREF kParamDefaults[14] = { 0x00007F, 0x007F00, 0x007F7F, 0x7FBF00, 0xBF7F00, 0xBFBF00, 0x00BF00,
    0x00BF7F, 0x007FBF, 0x0000BF, 0xBF00BF, 0x00BF7F, 0x00BF00, 0x7F0000 };
// COLORREF keeps red in the low byte, so the list runs from red (0x0000FF) through yellow
// (0x00FFFF) and green to blue (0xFF0000) and magenta.
constexpr COLORREF kTrialDefaults[10]
    = { 0x0000FF, 0x007FFF, 0x00FFFF, 0x00FFBF, 0x00FF00, 0x7FFF00, 0xFFFF00, 0xFF7F00, 0xFF0000, 0xFF00FF };

} // namespace

CConfig::CConfig()
{
    SetDefaults();
}

void CConfig::SetDefaults()
{
    // Zeroing first gives the fields not written below their defaults: no client or protocol id,
    // device type 0, list order 0.
    block.assign(kSize, 0);
    BlockWriter w(block);
    w.PutU32(kPlot, 0xFFFFFF);
    w.PutU32(kLabel, 0xFFFFFF);
    w.PutU32(kBackground, 0xBFBFBF);
    w.PutU32(kPageFrame, 0x7F7F7F);
    w.PutI32(kReserved16, 1);
    w.PutI32(kTrialDialog, 1);
    for (size_t i = 0; i < 14; ++i)
        w.PutU32(kParamColors + 4 * i, kParamDefaults[i]);
    for (size_t i = 0; i < 10; ++i)
        w.PutU32(kTrialColors + 4 * i, kTrialDefaults[i]);
    w.PutText(kBeatSim, kNameWidth, "nf");
    w.PutI32(kReserved380, 1);
    w.PutI32(kSetupDialog, 1);
    // Each triple is enable flag, rate, filter, the order Publish reads them in; only the first
    // channel starts enabled.
    const int32_t hrt[3] = { 1, 2, 3 }, gsr[3] = { 0, 16, 5 }, tmp[3] = { 0, 16, 5 };
    for (size_t i = 0; i < 3; ++i) {
        w.PutI32(kHrt + 4 * i, hrt[i]);
        w.PutI32(kGsr + 4 * i, gsr[i]);
        w.PutI32(kTmp + 4 * i, tmp[i]);
    }
    w.PutText(kPpgSim, kNameWidth, "KLF.PPG");
}

bool CConfig::IsSound(const Bytes& data)
{
    // Has to come first: the checks below read at fixed offsets and would run past the end of a
    // shorter block.
    if (data.size() < kSize)
        return false;
    BlockReader r(data);
    // For the three channels the offset is that of the enable flag; their rates and filters are
    // not checked here.
    for (size_t at : { kTrialDialog, kSetupDialog, kHrt, kGsr, kTmp, kListBy, kPermitFilter, kAskPassword }) {
        const int32_t v = r.I32(at);
        if (v != 0 && v != 1)
            return false;
    }
    // A name needs a zero byte among its 260, so 259 characters pass and a completely filled field
    // fails.
    for (size_t at : { kBeatSim, kPpgSim })
        if (std::find(data.begin() + at, data.begin() + at + kNameWidth, 0) == data.begin() + at + kNameWidth)
            return false;
    return true;
}

void CConfig::Load()
{
    // Set before the outcome is known, so that Save also works after a run that began with the
    // defaults.
    bLoaded = true;
    Bytes data;
    const std::string path = Files::Find(strFileName);
    const Files::Kind kind = path.empty() ? Files::Kind::Missing : Files::KindOf(path);
    // Missing and Unknown go on to the read attempt below, where a failed read gives the defaults
    // without a message.
    if (kind != Files::Kind::Missing && kind != Files::Kind::Regular && kind != Files::Kind::Unknown) {
        // A link, a FIFO, a device or a folder in its place is never read through.
        SetDefaults();
        SetAsideDamaged(path, Files::KindText(kind));
    } else if (strFileName.empty() || path.empty() || !Files::Read(path, data, kSize, nullptr, Files::Links::Refuse)
        || data.size() < kSize) {
        SetDefaults();
    } else if (!IsSound(data)) {
        SetDefaults();
        SetAsideDamaged(path);
    } else {
        block = data;
    }
    Publish();
}

void CConfig::SetAsideDamaged(const std::string& path, const std::string& standingThere)
{
    const std::string kept = strFileName + ".bad";
    std::string text = "The settings file " + strFileName
        + (standingThere.empty() ? std::string(" was damaged.") : " was damaged: it is " + standingThere + ", not a file.")
        + " The program starts with its standard settings: colours, options, signal settings "
          "and the last client and protocol are reset.";
    // The rename is tried on each call, while the message below is limited to one until
    // ResetDamageNotice. Moving the file away also frees the name for the next Save.
    if (std::rename(path.c_str(), Files::Resolve(kept).c_str()) == 0)
        text += "\nThe damaged file has been kept as " + kept + ".";
    else
        text += std::string("\nThe damaged file could not be kept aside: ") + std::strerror(errno) + ".";
    // Said once per run, however often the file is read.
    if (bDamageReported)
        return;
    bDamageReported = true;
    AskUser::Tell(text, "", AskUser::Icon::Exclamation);
}

void CConfig::Publish()
{
    CZelApp& app = theApp;
    BlockReader r(block);
    // An id of 0 means none is stored; the selection already in theApp is then left alone.
    if (const int32_t client = r.I32(kClientId)) {
        app.bClientSelected = 1;
        app.nClientRecID = client;
    }
    if (const int32_t protocol = r.I32(kProtocolId)) {
        app.bProtocolSelected = 1;
        app.nProtocolRecID = protocol;
    }
    app.clrPlot = r.U32(kPlot);
    app.clrLabel = r.U32(kLabel);
    app.clrBackground = r.U32(kBackground);
    app.clrPageFrame = r.U32(kPageFrame);
    app.strBeatSimFile = r.Text(kBeatSim, kNameWidth);
    if (app.pDeviceType)
        app.pDeviceType->SetDeviceType(r.I32(kDeviceType));
    app.strPpgSimFile = r.Text(kPpgSim, kNameWidth);
    app.bTrialDialog = r.I32(kTrialDialog);
    // Nine consecutive integers from kHrt: index 3 reads offset 400, which is kGsr, and index 6
    // reads 412, which is kTmp. The order must match the list in Collect.
    int* const channels[9] = { &app.bHrtEnable, &app.nHrtRate, &app.nHrtFilter, &app.bGsrEnable, &app.nGsrRate,
        &app.nGsrFilter, &app.bTmpEnable, &app.nTmpRate, &app.nTmpFilter };
    for (size_t i = 0; i < 9; ++i)
        *channels[i] = r.I32(kHrt + 4 * i);
    app.bSetupDialog = r.I32(kSetupDialog);
    app.nListClientsBy = r.I32(kListBy);
    app.bPermitFilter = r.I32(kPermitFilter);
    app.bAskPassword = r.I32(kAskPassword);
    app.nConfigReserved = r.I32(kReserved708);
    for (size_t i = 0; i < 14; ++i)
        app.clrParam[i] = r.U32(kParamColors + 4 * i);
    for (size_t i = 0; i < 10; ++i)
        app.clrTrial[i] = r.U32(kTrialColors + 4 * i);
    // IsSound lets any rate through, so a stored 0 becomes 1 here. The block itself keeps the 0
    // until Collect writes the raised value back.
    for (int* rate : { &app.nHrtRate, &app.nGsrRate, &app.nTmpRate })
        if (*rate < 1)
            *rate = 1;
}

void CConfig::Collect()
{
    const CZelApp& app = theApp;
    // Writes over the existing block instead of a fresh one, so whatever is skipped below keeps
    // its loaded value.
    BlockWriter w(block);
    // The ids of the records in hand; before start-up has tried to read them, the ids
    // loaded from the file stay.
    if (app.bClientReadTried)
        w.PutI32(kClientId, app.bClientSelected ? app.curClient.ClientRecID : 0);
    if (app.bProtocolReadTried)
        w.PutI32(kProtocolId, app.bProtocolSelected ? app.curProtocol.ProtocolRecID : 0);
    // Both are written as 1 whatever the file held; Publish does not read them.
    w.PutI32(kReserved16, 1);
    w.PutI32(kReserved380, 1);
    w.PutU32(kPlot, app.clrPlot);
    w.PutU32(kLabel, app.clrLabel);
    w.PutU32(kBackground, app.clrBackground);
    w.PutU32(kPageFrame, app.clrPageFrame);
    // Without a device-type object the code loaded earlier stays in the block.
    if (app.pDeviceType)
        w.PutI32(kDeviceType, app.pDeviceType->GetDeviceType());
    w.PutText(kBeatSim, kNameWidth, app.strBeatSimFile);
    w.PutText(kPpgSim, kNameWidth, app.strPpgSimFile);
    w.PutI32(kTrialDialog, app.bTrialDialog);
    w.PutI32(kSetupDialog, app.bSetupDialog);
    w.PutI32(kListBy, app.nListClientsBy);
    const int channels[9] = { app.bHrtEnable, app.nHrtRate, app.nHrtFilter, app.bGsrEnable, app.nGsrRate,
        app.nGsrFilter, app.bTmpEnable, app.nTmpRate, app.nTmpFilter };
    for (size_t i = 0; i < 9; ++i)
        w.PutI32(kHrt + 4 * i, channels[i]);
    w.PutI32(kPermitFilter, app.bPermitFilter);
    w.PutI32(kAskPassword, app.bAskPassword);
    w.PutI32(kReserved708, app.nConfigReserved);
    for (size_t i = 0; i < 14; ++i)
        w.PutU32(kParamColors + 4 * i, app.clrParam[i]);
    for (size_t i = 0; i < 10; ++i)
        w.PutU32(kTrialColors + 4 * i, app.clrTrial[i]);
}

bool CConfig::Save()
{
    // Before the first Load theApp has not received the stored settings, and collecting from it
    // would overwrite them.
    if (!bLoaded || strFileName.empty())
        return false;
    Collect();
    std::string why;
    const bool saved = Files::WriteAtomicIfChanged(Files::Resolve(strFileName), block, &why, Files::Access::Shared);
    theApp.NoteSettingsSave(strFileName, saved, why);
    return saved;
}
