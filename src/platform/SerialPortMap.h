#pragma once
// The serial ports COM1 to COM8 the program looks for its sensors on, each a device path
// (or unused). By default the first eight serial devices with hardware behind them:
// USB adapters (ttyUSB*), then modems and CDC devices (ttyACM*), then the built-in ports
// (ttyS*) whose driver knows a UART there. ZEL_SERIAL_PORTS replaces that list: device
// paths separated by ':', position n naming COM(n+1), an empty entry leaving its COM
// unused; set but empty, no port is mapped.
#include <array>
#include <string>

class SerialPortMap {
public:
    static constexpr int kPorts = 8;
    static constexpr const char* kVariable = "ZEL_SERIAL_PORTS";

    // The map in use: ZEL_SERIAL_PORTS when it is set, else the system's devices.
    static SerialPortMap Current();
    // The map of a list in ZEL_SERIAL_PORTS's form.
    static SerialPortMap FromList(const std::string& list);
    // The system's serial devices, as the tty class folder of sysfs lists them; device
    // paths are made in `devFolder`.
    static SerialPortMap FromSystem(
        const std::string& sysTtyFolder = "/sys/class/tty", const std::string& devFolder = "/dev");

    // The device path of COM`number` (1 to 8); empty when that COM is unused.
    const std::string& Path(int number) const;
    bool Empty() const;
    // The map in ZEL_SERIAL_PORTS's form (trailing unused entries left out).
    std::string ToList() const;

private:
    std::array<std::string, kPorts> paths;
};
