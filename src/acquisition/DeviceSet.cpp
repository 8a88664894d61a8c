#include "acquisition/DriverDevice.h"
#include "acquisition/PulseWaveDriver.h"
#include "acquisition/SensorDevices.h"

DeviceSet CreateDeviceSet()
{
    DeviceSet set;
    set.pDriverDevice = std::make_unique<CDriverDevice>();
    set.pPulseWaveDriver = std::make_unique<CPulseWaveDriver>();
    return set;
}
