#include "cli/OptionParsing.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace cli {
namespace {

// The option `app` or one of its subcommands knows by this long name, if any.
const CLI::Option* findOption(const CLI::App& app, const std::string& name) {
    if (const CLI::Option* option = app.get_option_no_throw(name))
        return option;
    for (const CLI::App* subcommand : app.get_subcommands({}))
        if (const CLI::Option* option = findOption(*subcommand, name))
            return option;
    return nullptr;
}

// The arguments with each `--name=` of an option that takes a value split into `--name` and an
// empty argument, which CLI11 then takes as the value. The value of an option written without
// '=' (whatever it looks like, as CLI11 takes it), and everything after "--", stay as they are.
std::vector<std::string> withEmptyValuesKept(const CLI::App& app, int argc, const char* const* argv) {
    std::vector<std::string> arguments(argv, argv + std::min(argc, 1));
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") {
            arguments.insert(arguments.end(), argv + i, argv + argc);
            break;
        }
        const std::size_t equals = argument.find('=');
        const CLI::Option* option =
            argument.starts_with("--") ? findOption(app, std::string(argument.substr(0, equals))) : nullptr;
        if (option == nullptr || option->get_items_expected_max() == 0) {
            arguments.emplace_back(argument);
        } else if (equals == std::string_view::npos) {
            const int values = std::min(option->get_items_expected_min(), argc - 1 - i);
            arguments.insert(arguments.end(), argv + i, argv + i + 1 + values);
            i += values;
        } else if (equals + 1 == argument.size()) {
            arguments.emplace_back(argument.substr(0, equals));
            arguments.emplace_back();
        } else {
            arguments.emplace_back(argument);
        }
    }
    return arguments;
}

} // namespace

void parseArguments(CLI::App& app, int argc, const char* const* argv) {
    const std::vector<std::string> arguments = withEmptyValuesKept(app, argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    app.parse(static_cast<int>(pointers.size()), pointers.data());
}

CLI::Option* addFileOption(CLI::App& app, const std::string& name, std::string& path, const std::string& help) {
    // No description: the help shows FILE alone, as for any other option that names a file.
    const CLI::Validator fileName(
        [](const std::string& value) { return value.empty() ? std::string("expected a file name, got \"\"") : ""; },
        "");
    return app.add_option(name, path, help)->option_text("FILE")->check(fileName);
}

CLI::Option* CsvEncodingOption::addTo(CLI::App& app) {
    return app.add_option("--encoding", m_name, "Encoding of the CSV file: utf8 (with a byte-order mark) or gbk")
        ->check(CLI::IsMember({"utf8", "gbk"}))
        ->capture_default_str();
}

listtools::TableEncoding CsvEncodingOption::encoding() const {
    return m_name == "gbk" ? listtools::TableEncoding::Gbk : listtools::TableEncoding::Utf8WithBom;
}

} // namespace cli
