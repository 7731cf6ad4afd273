#include "cli/OptionValues.h"

#include <algorithm>
#include <charconv>

namespace cli {

std::optional<double> numberValue(const std::string& text, NumberKind kind) {
    if (text.empty())
        return std::nullopt;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (kind == NumberKind::Whole && !std::all_of(text.begin(), text.end(), isDigit))
        return std::nullopt;
    // from_chars alone would take "inf", "nan" and hexadecimal forms; a number here starts and
    // ends with a digit or a point, after an optional sign.
    const std::size_t start = text.front() == '-' ? 1 : 0;
    if (start == text.size() || !(isDigit(text[start]) || text[start] == '.'))
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    if (kind != NumberKind::Signed && value < 0)
        return std::nullopt;
    return value;
}

std::string numberProblem(const std::string& text, NumberKind kind) {
    if (numberValue(text, kind))
        return {};
    const char* expected = kind == NumberKind::Whole         ? "a whole number"
                           : kind == NumberKind::NotNegative ? "a number of 0 or more"
                                                             : "a number";
    return std::string("expected ") + expected + ", got \"" + text + "\"";
}

std::string boundsProblem(const std::string& low, const std::string& high, const std::string& lowName,
                          const std::string& highName) {
    const std::optional<double> lowValue = numberValue(low, NumberKind::Signed);
    const std::optional<double> highValue = numberValue(high, NumberKind::Signed);
    if (!lowValue || !highValue || *lowValue <= *highValue)
        return {};
    return lowName + " " + low + " is above " + highName + " " + high;
}

} // namespace cli
