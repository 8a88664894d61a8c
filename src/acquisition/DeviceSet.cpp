/*
 * Creates the concrete object behind each pointer of the set and returns the set, which owns them;
 * nothing is opened in this function.
 */
#include "acquisition/ActiveEcgPort.h"
#include "acquisition/DriverDevice.h"
#include "acquisition/PulseSensorPort.h"
#include "acquisition/PulseWaveDriver.h"
#include "acquisition/SensorDevices.h"

DeviceSet CreateDeviceSet()
{
    DeviceSet set;
    set.pDriverDevice = std::make_unique<CDriverDevice>();
    set.pPulseWaveDriver = std::make_unique<CPulseWaveDriver>();
    set.pPulseSensorPort = std::make_unique<CPulseSensorPort>();
    set.pActiveEcgPort = std::make_unique<CActiveEcgPort>();
    return set;
}
