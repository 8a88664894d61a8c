/*
 * Loads a sensor driver library, binds its exports to function pointers and copies the values of
 * each channel into one flat table that the getters serve. Open runs Bind, then the caller's open
 * call, then Opened, which fixes the channel rates and turns reading on. Read uses those rates as
 * its buffer limits, so it depends on Opened having run. Close unloads the library and nulls the
 * pointers, which is why GetSignalRate and GetRange test them before a call.
 */
#include "acquisition/DriverLibrary.h"

#include "acquisition/DeviceManager.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Binds one export; a missing one fails the binding when `required`.
template <typename F> bool Look(const DynamicLibrary& library, const char* name, F& slot, bool required)
{
    slot = library.Function<F>(name);
    return slot || !required;
}

} // namespace

bool BindDriverExports(const DynamicLibrary& library, DriverKind kind, DriverLibraryInterface& out)
{
    out = DriverLibraryInterface {};
    const bool ecg = kind == DriverKind::EcgUnit;
    const bool pulse = !ecg;
    bool ok = true;
    // The &= form does not short-circuit, so the lookups go on after a missing export and only the
    // final result tells of it.
    ok &= Look(library, "Initialize", out.Initialize, true);
    ok &= Look(library, "Open", out.Open, pulse);
    ok &= Look(library, "Signal_Rate", out.Signal_Rate, true);
    ok &= Look(library, "Signal_Name", out.Signal_Name, true);
    ok &= Look(library, "Minimum_Value", out.Minimum_Value, true);
    ok &= Look(library, "Maximum_Value", out.Maximum_Value, true);
    ok &= Look(library, "Total_Channels", out.Total_Channels, true);
    ok &= Look(library, "Error_Message", out.Error_Message, true);
    ok &= Look(library, "Read_Buffer", out.Read_Buffer, true);
    ok &= Look(library, "Close", out.Close, true);
    ok &= Look(library, "Send_Command", out.Send_Command, true);
    if (ecg) {
        ok &= Look(library, "Pause", out.Pause, true);
        ok &= Look(library, "Read_DFT", out.Read_DFT, true);
        ok &= Look(library, "Is_Impedance_Mode", out.Is_Impedance_Mode, true);
        ok &= Look(library, "Set_File_Name", out.Set_File_Name, true);
        Look(library, "SetIniFile", out.SetIniFile, false);
        Look(library, "Reset_CO2_T0_0", out.Reset_CO2_T0_0, false);
        Look(library, "Callibrate_CO2_T0_5", out.Callibrate_CO2_T0_5, false);
    } else {
        ok &= Look(library, "SetGainFactor", out.SetGainFactor, kind == DriverKind::PulseWaveGain);
    }
    return ok;
}

// Read indexes the counts and the table by channel, so countSlots must be at least maxChannels.
// With 30 slots and 4096 rows the table holds 122880 values.
CDriverLibrary::CDriverLibrary(int maxChannels, int countSlots, int rows)
    : nChannelRate(static_cast<size_t>(maxChannels), 0)
    , nChannelCount(static_cast<size_t>(countSlots), 0)
    , nMaxChannels(maxChannels)
    , nRows(rows)
    , Buffer(static_cast<size_t>(rows), 0.0)
    , Table(static_cast<size_t>(rows) * static_cast<size_t>(countSlots), 0.0)
{
}

BOOL CDriverLibrary::Bind(const std::string& name, const std::string& folder, DriverKind kind)
{
    if (!hDriverLib.IsLoaded() && !hDriverLib.Load(name, folder)) {
        nDriverState = kNotFound;
        return FALSE;
    }
    if (!BindDriverExports(hDriverLib, kind, fn)) {
        // Unload also resets fn, so no partly bound export table stays behind.
        Unload();
        nDriverState = kExportMissing;
        return FALSE;
    }
    return TRUE;
}

BOOL CDriverLibrary::Opened(int handle)
{
    hDriver = handle;
    // A negative handle means there is nothing to hand back, so the library is unloaded without
    // its Close. From bOpen = true onwards a failure has to go through Close, which returns the
    // handle first.
    if (hDriver < 0) {
        nDriverState = kRefused;
        Unload();
        return FALSE;
    }
    bOpen = true;
    nChannels = fn.Total_Channels(hDriver);
    if (nChannels < 0) {
        nDriverState = kRefused;
        Close();
        return FALSE;
    }
    bReadingOn = true;
    std::fill(nChannelRate.begin(), nChannelRate.end(), 0);
    std::fill(nChannelCount.begin(), nChannelCount.end(), 0);
    // Only the channels the table has slots for; a rate that is no number is 0.
    for (int c = 0; c < ChannelsRead(); ++c)
        nChannelRate[static_cast<size_t>(c)] = TruncToInt(fn.Signal_Rate(hDriver, c));
    return TRUE;
}

int CDriverLibrary::ChannelsRead() const
{
    // nChannels keeps the number the library reported; loops use this limited one. A report of 40
    // with 30 slots gives 30.
    return std::clamp(nChannels, 0, nMaxChannels);
}

BOOL CDriverLibrary::Read()
{
    if (!bReadingOn || hDriver < 0)
        return FALSE;
    // An exception leaves the channels already handled with their new counts and the rest with the
    // counts of the read before.
    try {
        for (int c = 0; c < ChannelsRead(); ++c) {
            const size_t slot = static_cast<size_t>(c);
            // The library is told the room the buffer has: the channel's rate, at most the
            // table's rows. A channel without a whole rate of 1 or more is not read.
            const int room = std::min(nChannelRate[slot], nRows);
            if (room < 1) {
                nChannelCount[slot] = 0;
                continue;
            }
            const int n = fn.Read_Buffer(hDriver, c, Buffer.data(), room);
            if (n > room) {
                // More than it was given room for: nothing of this read is taken.
                nChannelCount[slot] = 0;
                continue;
            }
            // A negative result is stored as the count too, which makes GetSample refuse every
            // index of that channel. The error code is kept in positive form; INT_MIN has no
            // positive counterpart in an int and becomes INT_MAX.
            nChannelCount[slot] = n;
            if (n > 0)
                std::copy_n(Buffer.begin(), n, Table.begin() + static_cast<long>(slot) * nRows);
            else if (n < 0)
                nLastDriverError = n == INT_MIN ? INT_MAX : -n;
        }
    } catch (...) {
        return FALSE;
    }
    return TRUE;
}

void CDriverLibrary::Close()
{
    bReadingOn = false;
    // The export has to be called before Unload, since its code lies in the library. A repeated
    // Close finds bOpen false and calls nothing.
    if (bOpen) {
        if (hDriver >= 0 && fn.Close)
            fn.Close(hDriver);
        Unload();
    }
    hDriver = -999;
    bOpen = false;
}

void CDriverLibrary::Unload()
{
    hDriverLib.Free();
    fn = DriverLibraryInterface {};
}

float CDriverLibrary::GetSample(int channel, int i) const
{
    if (!bReadingOn || channel < 0 || channel >= ChannelsRead() || i < 0 || i >= GetCount(channel))
        return 0.0f;
    // Channel 2, value 5 with 4096 rows lies at 2 * 4096 + 5 = 8197.
    return static_cast<float>(
        Table[static_cast<size_t>(channel) * static_cast<size_t>(nRows) + static_cast<size_t>(i)]);
}

int CDriverLibrary::GetCount(int channel) const
{
    if (channel < 0 || channel >= static_cast<int>(nChannelCount.size()))
        return 0;
    return nChannelCount[static_cast<size_t>(channel)];
}

float CDriverLibrary::GetSignalRate(int channel) const
{
    // Asks the library again instead of using nChannelRate, which holds whole numbers only.
    return bOpen && fn.Signal_Rate ? static_cast<float>(fn.Signal_Rate(hDriver, channel)) : 1.0f;
}

void CDriverLibrary::GetRange(int channel, float* min, float* max) const
{
    if (!bOpen || !fn.Minimum_Value || !fn.Maximum_Value || !min || !max)
        return;
    // The comparison comes after narrowing to float, so limits that differ only beyond float
    // precision count as equal and are not taken.
    const float lo = static_cast<float>(fn.Minimum_Value(hDriver, channel));
    const float hi = static_cast<float>(fn.Maximum_Value(hDriver, channel));
    if (std::isfinite(lo) && std::isfinite(hi) && lo < hi) {
        *min = lo;
        *max = hi;
    }
}
