/*
 * Prepares the command line for CLI11 and puts its answers into the program's own words.
 * parseArguments first rewrites the arguments so that an empty value after "=" survives, looking
 * up each option in the app to learn whether it takes a value; the options must therefore be added
 * before it is called. Validators refuse bad values during the parse, and parseErrorText turns the
 * exceptions that come out of it into short messages. The remaining functions add options and help
 * that look alike in every command using them.
 */
#include "cli/OptionParsing.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace cli {
namespace {

// The option `app` or one of its subcommands knows by this long name, if any.
const CLI::Option* findOption(const CLI::App& app, const std::string& name) {
    // The app's own options come first, then those of each subcommand in turn, and the first match
    // wins whichever subcommand was typed. Options that share a name across subcommands, as --csv
    // does, must therefore agree on whether they take a value.
    if (const CLI::Option* option = app.get_option_no_throw(name))
        return option;
    // The empty filter asks for all subcommands; without an argument CLI11 would give only those
    // already parsed, and nothing has been parsed yet.
    for (const CLI::App* subcommand : app.get_subcommands({}))
        if (const CLI::Option* option = findOption(*subcommand, name))
            return option;
    return nullptr;
}

// The arguments with each `--name=` of an option that takes a value split into `--name` and an
// empty argument, which CLI11 then takes as the value. The value of an option written without
// '=' (whatever it looks like, as CLI11 takes it), and everything after "--", stay as they are.
std::vector<std::string> withEmptyValuesKept(const CLI::App& app, int argc, const char* const* argv) {
    // Keeps the command's name in front, where the parser expects it; the min allows for an argc
    // of 0.
    std::vector<std::string> arguments(argv, argv + std::min(argc, 1));
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") {
            arguments.insert(arguments.end(), argv + i, argv + argc);
            break;
        }
        const std::size_t equals = argument.find('=');
        // A short option stands alone ("-k FILE"); its value, as a long one's, is taken as it is.
        const bool shortOption = argument.size() == 2 && argument[0] == '-' && argument[1] != '-';
        const CLI::Option* option = argument.starts_with("--")
                                        ? findOption(app, std::string(argument.substr(0, equals)))
                                    : shortOption ? findOption(app, std::string(argument))
                                                  : nullptr;
        // Positional arguments, unknown options and flags pass through as typed, which leaves it
        // to CLI11 to judge them.
        if (option == nullptr || option->get_items_expected_max() == 0) {
            arguments.emplace_back(argument);
        } else if (equals == std::string_view::npos) {
            // The values are copied along with the option and skipped, so one that looks like an
            // option is not examined: in "--links --csv=" the second word is the value of --links.
            // The min stops at the last argument, and a value missing there is left for CLI11 to
            // report.
            const int values = std::min(option->get_items_expected_min(), argc - 1 - i);
            arguments.insert(arguments.end(), argv + i, argv + i + 1 + values);
            i += values;
        } else if (equals + 1 == argument.size()) {
            // "--csv=" becomes "--csv" and an empty argument, while "--csv=rows.csv" goes to the
            // last branch and stays in one piece.
            arguments.emplace_back(argument.substr(0, equals));
            arguments.emplace_back();
        } else {
            arguments.emplace_back(argument);
        }
    }
    return arguments;
}

// The words of `message` after its first ": ", split at spaces.
std::vector<std::string> wordsAfterColon(const std::string& message) {
    std::vector<std::string> words;
    const std::size_t colon = message.find(": ");
    std::size_t from = colon == std::string::npos ? 0 : colon + 2;
    while (from < message.size()) {
        const std::size_t space = message.find(' ', from);
        const std::size_t end = space == std::string::npos ? message.size() : space;
        // Two spaces in a row make an empty stretch, which is skipped. Without a ": " the whole
        // message is split.
        if (end > from)
            words.push_back(message.substr(from, end - from));
        from = end + 1;
    }
    return words;
}

// Two names give "utf8 or gbk". The first is tested before the last, so a single name stands
// without "or".
std::string joinedAsChoice(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

} // namespace

// The cases recognise an error by its type and then by CLI11's wording. Where the wording does not
// match, the message is handed back as it is, so a change in it costs clarity but loses no error.
std::string parseErrorText(const CLI::ParseError& error) {
    const std::string message = error.what();
    const std::string name = message.substr(0, message.find(':'));
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        // CLI11 lists the arguments it did not expect last first; the first one typed is said.
        const std::vector<std::string> extras = wordsAfterColon(message);
        if (extras.empty())
            return message;
        const std::string& first = extras.back();
        // A lone "-" is an argument and not an option, hence the length test.
        return (first.size() > 1 && first[0] == '-' ? "unknown option " : "unexpected argument ") + first;
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        if (message.find(" missing") != std::string::npos)
            return name + " needs a value";
        if (message.find("At Most") != std::string::npos)
            return name + " can be given only once";
        return message;
    }
    if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
        const std::size_t excludes = message.find(" excludes ");
        if (excludes == std::string::npos)
            return message;
        // The 10 is the length of " excludes " with both spaces: "--a excludes --b" becomes "--a
        // and --b cannot be given together". Change the two together.
        return message.substr(0, excludes) + " and " + message.substr(excludes + 10) + " cannot be given together";
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        const std::size_t required = message.find(" is required");
        if (required != std::string::npos)
            return message.substr(0, required) + " is missing";
    }
    return message;
}

std::string HelpFormatter::make_option_opts(const CLI::Option* option) const {
    // An expected maximum of 0 marks a flag. For the rest the leading space parts the name from
    // its value, and VALUE stands in when no option text was set.
    if (option->get_items_expected_max() == 0)
        return {};
    const std::string& valueName = option->get_option_text();
    return " " + (valueName.empty() ? std::string("VALUE") : valueName);
}

void useHelpFormatter(CLI::App& app) {
    auto formatter = std::make_shared<HelpFormatter>();
    formatter->column_width(34);
    app.formatter(formatter);
}

// The function is moved into the validator, which CLI11 calls during the parse, so whatever it
// refers to must still be alive then.
CLI::Validator valueCheck(std::function<std::string(const std::string&)> problem) {
    // No description: the help names the value by its option text alone.
    return CLI::Validator([problem = std::move(problem)](const std::string& value) { return problem(value); }, "");
}

CLI::Validator oneOf(std::vector<std::string> names) {
    // The names are owned by the check, and the comparison is exact: "GBK" is refused where "gbk"
    // is expected.
    return valueCheck([names = std::move(names)](const std::string& value) {
        if (std::find(names.begin(), names.end(), value) != names.end())
            return std::string();
        return "expected " + joinedAsChoice(names) + ", got \"" + value + "\"";
    });
}

void parseArguments(CLI::App& app, int argc, const char* const* argv) {
    const std::vector<std::string> arguments = withEmptyValuesKept(app, argc, argv);
    // These pointers lead into the strings of `arguments`, which must stay unchanged until the
    // parse has returned.
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    app.parse(static_cast<int>(pointers.size()), pointers.data());
}

CLI::Option* addFileOption(CLI::App& app, const std::string& name, std::string& path, const std::string& help) {
    // This check sees the empty name in "--csv=" because parseArguments keeps it as a value of its
    // own.
    const CLI::Validator fileName =
        valueCheck([](const std::string& value) { return value.empty() ? "expected a file name, got \"\"" : ""; });
    return app.add_option(name, path, help)->option_text("FILE")->check(fileName);
}

CLI::Option* CsvEncodingOption::addTo(CLI::App& app) {
    return app
        .add_option("--encoding", m_name,
                    "Encoding of the CSV file: utf8 (with a byte-order mark) or gbk (default: utf8)")
        ->option_text("utf8|gbk")
        ->check(oneOf({"utf8", "gbk"}));
}

listtools::TableEncoding CsvEncodingOption::encoding() const {
    // Only "gbk" needs a test: the check in addTo lets nothing but the two names through, and
    // without the option the name stays "utf8".
    return m_name == "gbk" ? listtools::TableEncoding::Gbk : listtools::TableEncoding::Utf8WithBom;
}

} // namespace cli
