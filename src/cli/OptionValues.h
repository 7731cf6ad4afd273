#pragma once

#include <optional>
#include <string>

// The numbers the command line takes, checked where they are typed. The window's boxes take
// any text and read what they can of it; a command line is better served by a refusal naming
// the option than by a run whose criteria are not what the user meant.
namespace cli {

/// What an option's number may be.
enum class NumberKind {
    Whole,       // digits only: 0, 10, 007
    NotNegative, // a decimal number of 0 or more: 5, 5.5, 1e3
    Signed,      // any decimal number: -1, 5.5
};

/// The value of `text` when it is a number of `kind` (ASCII, as a terminal types it; no
/// spaces, no "inf" or "nan"), nullopt otherwise.
std::optional<double> numberValue(const std::string& text, NumberKind kind);

/// Why `text` cannot be the value of an option that takes a number of `kind`, in the
/// program's words ("expected a whole number, got \"abc\""); empty when it can.
std::string numberProblem(const std::string& text, NumberKind kind);

/// Why a lower bound and an upper bound typed for `lowName` and `highName` cannot stand
/// together: the lower lies above the upper ("--rate-low 90 is above --rate-high 50"). Empty
/// when either is empty or not a number.
std::string boundsProblem(const std::string& low, const std::string& high, const std::string& lowName,
                          const std::string& highName);

} // namespace cli
