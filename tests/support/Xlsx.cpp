/*
 * Reads workbooks back for the tests: unzip prints one part of the archive and regular expressions
 * pick the values out of its XML. The patterns fit one way of writing the elements, attribute
 * order included, and what does not match is left out silently; a part that cannot be read gives
 * empty results. XlsxCells turns shared string indexes into text, and XlsxShown starts from its
 * map and rewrites the plain numbers in the form their style gives them.
 */
#include "support/Xlsx.h"

#include "support/TestSupport.h"

#include <cmath>
#include <cstdio>
#include <regex>

namespace {

std::string Unescape(std::string s)
{
    // The ampersand comes last: "&amp;lt;" must become "&lt;", and done first it would go on to
    // "<".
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
    // Cells refer to these strings by position, so the indexes hold as long as each item has this
    // form with a single text element; a skipped one would shift those after it.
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
        // The group that matched tells the kind of cell. The type has to follow the address
        // directly for a string to be recognised.
        if ((*it)[2].matched) {
            const size_t index = std::stoul((*it)[3].str());
            // Indexes count from 0; one beyond the table shows as "?" instead of reading past the
            // end.
            cells[address] = index < strings.size() ? strings[index] : "?";
        } else if ((*it)[4].matched) {
            cells[address] = Unescape((*it)[5].str());
        } else {
            cells[address] = (*it)[6].str();
        }
    }
    return cells;
}

std::map<std::string, XlsxShownCell> XlsxShown(const std::string& path, int sheet)
{
    std::map<std::string, XlsxShownCell> shown;
    // Each cell starts as text; the number pattern below allows no type attribute, so strings keep
    // this entry.
    for (const auto& [address, text] : XlsxCells(path, sheet))
        shown[address] = { text, false };
    // The number form of each style: its format's code by the format's id.
    const std::string styles = XlsxPart(path, "xl/styles.xml");
    std::map<int, std::string> codes;
    static const std::regex format(R"x(<numFmt numFmtId="([0-9]+)" formatCode="([^"]*)")x");
    for (auto it = std::sregex_iterator(styles.begin(), styles.end(), format); it != std::sregex_iterator(); ++it)
        codes[std::stoi((*it)[1].str())] = (*it)[2].str();
    std::vector<int> styleFormats;
    const size_t xfs = styles.find("<cellXfs");
    // Cut down to this section because other sections hold xf elements too, and a cell's style is
    // the position within this list.
    const std::string cellXfs = xfs == std::string::npos ? "" : styles.substr(xfs, styles.find("</cellXfs>") - xfs);
    static const std::regex xf(R"x(<xf numFmtId="([0-9]+)")x");
    for (auto it = std::sregex_iterator(cellXfs.begin(), cellXfs.end(), xf); it != std::sregex_iterator(); ++it)
        styleFormats.push_back(std::stoi((*it)[1].str()));
    const std::string xml = XlsxPart(path, "xl/worksheets/sheet" + std::to_string(sheet) + ".xml");
    static const std::regex number(R"x(<c r="([A-Z]+[0-9]+)"(?: s="([0-9]+)")?><v>([^<]*)</v></c>)x");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), number); it != std::sregex_iterator(); ++it) {
        const double value = std::stod((*it)[3].str());
        // A cell without a style uses style 0.
        const int style = (*it)[2].matched ? std::stoi((*it)[2].str()) : 0;
        const int id = style < static_cast<int>(styleFormats.size()) ? styleFormats[static_cast<size_t>(style)] : 0;
        char text[512];
        if (const auto code = codes.find(id); code != codes.end()) {
            const size_t point = code->second.find('.');
            // Every character after the first point counts as a decimal: "0.00" gives 4 - 1 - 1 =
            // 2, so 3.14159 shows as "3.14", while "0" gives none.
            const int decimals = point == std::string::npos ? 0 : static_cast<int>(code->second.size() - point - 1);
            std::snprintf(text, sizeof text, "%.*f", decimals, value);
        } else if (value == std::trunc(value) && std::fabs(value) < 1e11) {
            std::snprintf(text, sizeof text, "%.0f", value);
        } else {
            std::snprintf(text, sizeof text, "%.10G", value);
        }
        shown[(*it)[1].str()] = { text, true };
    }
    return shown;
}
