#pragma once
// Reading a written workbook back in tests: its parts by unzip, its worksheet names and
// the cells of a worksheet with their texts (shared or inline strings) or numbers.
#include <map>
#include <string>
#include <vector>

// The part of the .xlsx file ("xl/worksheets/sheet1.xml"); empty when it has none.
std::string XlsxPart(const std::string& path, const std::string& part);
// The names of the worksheets, in order.
std::vector<std::string> XlsxSheetNames(const std::string& path);
// Cell address ("B3") to its text, of worksheet `sheet` (from 1); empty cells are absent.
std::map<std::string, std::string> XlsxCells(const std::string& path, int sheet);

// A cell as a spreadsheet shows it: a number in its cell's number form ("0.000": three
// decimals; the general form: a whole number as it is), a text as it is.
struct XlsxShownCell {
    std::string text;
    bool number = false;
    bool operator==(const XlsxShownCell&) const = default;
};
std::map<std::string, XlsxShownCell> XlsxShown(const std::string& path, int sheet);
