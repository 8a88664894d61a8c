#include "acquisition/SensorDevices.h"

DeviceSet CreateDeviceSet()
{
    // No sensor class is built in yet: every real device type answers "not found".
    return DeviceSet{};
}
