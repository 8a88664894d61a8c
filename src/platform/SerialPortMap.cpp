/*
 * Gives port numbers, counted from 1, to serial device paths. Current takes a colon-separated list
 * from an environment variable when it is set, and otherwise scans the system's folder of
 * terminals for ports with hardware behind them. Path looks a number up, and ToList writes the
 * form that FromList reads. An empty path means that the number has no port.
 */
#include "platform/SerialPortMap.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace {

// The number after a device's family prefix ("ttyUSB3": 3); -1 when the name is not of
// the family.
long Unit(const std::string& name, const std::string& prefix)
{
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    long n = -1;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    const auto [end, ec] = std::from_chars(first, last, n);
    // The digits must reach the end of the name, so "ttyS0x" is refused.
    return ec == std::errc() && end == last ? n : -1;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A built-in port is there when its driver has found a UART of a known type (0 is none).
bool KnownUart(const std::string& folder)
{
    std::ifstream in(folder + "/type");
    int type = 0;
    return static_cast<bool>(in >> type) && type != 0;
}

} // namespace

SerialPortMap SerialPortMap::Current()
{
    // A variable that is set but empty still counts: it gives a map without ports and no scan
    // takes place.
    if (const char* list = std::getenv(kVariable))
        return FromList(list);
    return FromSystem();
}

SerialPortMap SerialPortMap::FromList(const std::string& list)
{
    SerialPortMap map;
    size_t at = 0;
    // An empty entry keeps its number free: "/dev/ttyS0::/dev/ttyUSB1" fills ports 1 and 3.
    // Entries beyond kPorts are dropped.
    for (int n = 0; n < kPorts && at <= list.size(); ++n) {
        const size_t colon = list.find(':', at);
        const size_t end = colon == std::string::npos ? list.size() : colon;
        map.paths[static_cast<size_t>(n)] = list.substr(at, end - at);
        if (colon == std::string::npos)
            break;
        at = colon + 1;
    }
    return map;
}

SerialPortMap SerialPortMap::FromSystem(const std::string& sysTtyFolder, const std::string& devFolder)
{
    struct Found {
        int family;
        long unit;
        std::string name;
    };
    static const char* const kFamilies[] = { "ttyUSB", "ttyACM", "ttyS" };
    std::vector<Found> found;
    // A folder that cannot be opened leaves the list empty, and the result is a map without ports.
    if (DIR* dir = opendir(sysTtyFolder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            for (int f = 0; f < 3; ++f) {
                const long unit = Unit(name, kFamilies[f]);
                if (unit < 0)
                    continue;
                const std::string folder = sysTtyFolder + "/" + name;
                // Hardware behind it: a device; for a built-in port also a UART.
                if (Exists(folder + "/device") && (f != 2 || KnownUart(folder)))
                    found.push_back({ f, unit, name });
                break;
            }
        }
        closedir(dir);
    }
    // The directory order is arbitrary, so the sort makes the numbering repeatable: by family in
    // the order of the table, then by numeric unit, which puts ttyUSB2 before ttyUSB10.
    std::sort(found.begin(), found.end(),
        [](const Found& a, const Found& b) { return a.family != b.family ? a.family < b.family : a.unit < b.unit; });
    SerialPortMap map;
    // Numbers are places in the sorted list, not unit numbers: ttyUSB0 and ttyS4 become ports 1
    // and 2. Plugging in another USB adapter can therefore shift the ports after it.
    for (size_t i = 0; i < found.size() && i < static_cast<size_t>(kPorts); ++i)
        map.paths[i] = devFolder + "/" + found[i].name;
    return map;
}

const std::string& SerialPortMap::Path(int number) const
{
    // Static, because a reference is returned and must outlive the call.
    static const std::string kNone;
    return number >= 1 && number <= kPorts ? paths[static_cast<size_t>(number - 1)] : kNone;
}

bool SerialPortMap::Empty() const
{
    return std::all_of(paths.begin(), paths.end(), [](const std::string& p) { return p.empty(); });
}

std::string SerialPortMap::ToList() const
{
    // One past the last path in use: empty entries at the end are left out, while those in between
    // must stay to keep the later numbers right. Ports 1 and 3 alone give two colons between their
    // paths.
    size_t used = 0;
    for (size_t i = 0; i < paths.size(); ++i)
        if (!paths[i].empty())
            used = i + 1;
    std::string list;
    for (size_t i = 0; i < used; ++i) {
        if (i > 0)
            list += ':';
        list += paths[i];
    }
    return list;
}
