#pragma once

#include <string>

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
