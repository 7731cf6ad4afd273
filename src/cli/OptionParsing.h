#pragma once

#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "listtools/TableExport.h"

// What the commands' option parsers share: how the arguments are read, options that name a
// file, and the CSV encoding.
namespace cli {

/// Reads the arguments (argv[0] is the command's name) into `app`, as app.parse() does and
/// throwing what it throws, except that `--name=` with nothing after the '=' gives an option
/// that takes a value the empty text. CLI11 alone reads an empty text after '=' as no value and
/// takes the next argument instead, so "--price-high= --csv rows.csv" would make "--csv" the
/// price and "rows.csv" a keyword.
void parseArguments(CLI::App& app, int argc, const char* const* argv);

/// The text of a parse error in the program's own words ("unknown option --frobnicate",
/// "--pages needs a value N"), for CLI11's exceptions; other errors keep their message.
std::string parseErrorText(const CLI::ParseError& error);

/// The help as the program shows it: each option with the name of the value it takes
/// ("--pages N", "--csv FILE", "--shop all|taobao|tmall"), nothing for a flag, and no list of
/// the options it excludes (the description says it).
class HelpFormatter : public CLI::Formatter {
public:
    std::string make_option_opts(const CLI::Option* option) const override;
};

/// Puts a HelpFormatter into `app` (and the subcommands added after).
void useHelpFormatter(CLI::App& app);

/// A check on an option's value: `problem` answers why a value cannot stand, empty when it
/// can; CLI11 reports it as "--name: problem".
CLI::Validator valueCheck(std::function<std::string(const std::string&)> problem);

/// A check that the value is one of `names`: "expected all, taobao or tmall, got \"x\"".
CLI::Validator oneOf(std::vector<std::string> names);

/// Adds an option that names a file: FILE in the help; an empty name is refused.
CLI::Option* addFileOption(CLI::App& app, const std::string& name, std::string& path, const std::string& help);

/// --encoding, the encoding of a CSV file, as every command that writes one takes it.
class CsvEncodingOption {
public:
    /// Adds the option to `app`; this object must outlive the parse.
    CLI::Option* addTo(CLI::App& app);
    listtools::TableEncoding encoding() const;

private:
    std::string m_name = "utf8";
};

} // namespace cli
