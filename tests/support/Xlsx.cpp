#include "support/Xlsx.h"

#include "support/TestSupport.h"

#include <regex>

namespace {

std::string Unescape(std::string s)
{
    const std::pair<const char*, const char*> entities[]
        = { { "&lt;", "<" }, { "&gt;", ">" }, { "&quot;", "\"" }, { "&apos;", "'" }, { "&amp;", "&" } };
    for (const auto& [from, to] : entities)
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
            s.replace(at, std::char_traits<char>::length(from), to);
    return s;
}

std::vector<std::string> SharedStrings(const std::string& path)
{
    std::vector<std::string> strings;
    const std::string xml = XlsxPart(path, "xl/sharedStrings.xml");
    static const std::regex item(R"(<si><t(?: [^>]*)?>([^<]*)</t></si>)");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), item); it != std::sregex_iterator(); ++it)
        strings.push_back(Unescape((*it)[1].str()));
    return strings;
}

} // namespace

std::string XlsxPart(const std::string& path, const std::string& part)
{
    return Shell("unzip -p '" + path + "' '" + part + "' 2>/dev/null");
}

std::vector<std::string> XlsxSheetNames(const std::string& path)
{
    std::vector<std::string> names;
    const std::string xml = XlsxPart(path, "xl/workbook.xml");
    static const std::regex sheet(R"x(<sheet name="([^"]*)")x");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), sheet); it != std::sregex_iterator(); ++it)
        names.push_back(Unescape((*it)[1].str()));
    return names;
}

std::map<std::string, std::string> XlsxCells(const std::string& path, int sheet)
{
    std::map<std::string, std::string> cells;
    const std::vector<std::string> strings = SharedStrings(path);
    const std::string xml = XlsxPart(path, "xl/worksheets/sheet" + std::to_string(sheet) + ".xml");
    // A number, a shared string by its index, or a string of its own.
    static const std::regex cell(
        R"x(<c r="([A-Z]+[0-9]+)"(?:( t="s")[^>]*><v>([^<]*)</v>|( t="inlineStr")[^>]*><is><t(?: [^>]*)?>([^<]*)</t></is>|[^>]*><v>([^<]*)</v>)</c>)x");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), cell); it != std::sregex_iterator(); ++it) {
        const std::string address = (*it)[1].str();
        if ((*it)[2].matched) {
            const size_t index = std::stoul((*it)[3].str());
            cells[address] = index < strings.size() ? strings[index] : "?";
        } else if ((*it)[4].matched) {
            cells[address] = Unescape((*it)[5].str());
        } else {
            cells[address] = (*it)[6].str();
        }
    }
    return cells;
}
