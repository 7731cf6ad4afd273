/*
 * Decides how a cell's text goes to a spreadsheet. One left-to-right scan recognises plain
 * numbers, and its answer keeps negative numbers free of the apostrophe given to other cells that
 * start like a formula.
 */
#include "listtools/SpreadsheetCell.h"

namespace listtools {
namespace {

constexpr int kMostDigits = 15;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool isPlainNumber(std::string_view cell) {
    std::size_t at = 0;
    if (at < cell.size() && cell[at] == '-')
        ++at;
    const std::size_t integerStart = at;
    while (at < cell.size() && isDigit(cell[at]))
        ++at;
    const std::size_t integerDigits = at - integerStart;
    if (integerDigits == 0 || (integerDigits > 1 && cell[integerStart] == '0'))
        return false;
    std::size_t fractionDigits = 0;
    if (at < cell.size() && cell[at] == '.') {
        ++at;
        const std::size_t fractionStart = at;
        while (at < cell.size() && isDigit(cell[at]))
            ++at;
        fractionDigits = at - fractionStart;
        if (fractionDigits == 0)
            return false;
    }
    // Any character left over fails the cell, as in "12a". The sign and the point do not count
    // towards the limit.
    return at == cell.size() && integerDigits + fractionDigits <= kMostDigits;
}

bool couldRunAsFormula(std::string_view cell) {
    // front() needs a non-empty view, so this test comes first.
    if (cell.empty())
        return false;
    switch (cell.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        // "-3.5" is a plain number and returns false, "-3+2" returns true. The other characters
        // listed never begin a plain number.
        return !isPlainNumber(cell);
    default:
        return false;
    }
}

std::string formulaSafeCell(std::string_view cell) {
    if (!couldRunAsFormula(cell))
        return std::string(cell);
    std::string safe;
    safe.reserve(cell.size() + 1);
    safe += '\'';
    safe += cell;
    return safe;
}

} // namespace listtools
