// The terminal collector's parts that need no platform: reading the command line, keyword
// file encodings, display widths, the table and the summary.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/AlignedTable.h"
#include "cli/CollectCommand.h"
#include "cli/CollectOptions.h"
#include "cli/OptionValues.h"
#include "cli/RequestLog.h"
#include "cli/RunReport.h"
#include "cli/StartUpCheck.h"
#include "cli/TerminalText.h"
#include "results/RowStore.h"
#include "support/AddressCases.h"
#include "text/Codepage.h"

namespace {

using cli::ParsedCommandLine;

ParsedCommandLine parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "kestrava-collect");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    return cli::parseCommandLine(static_cast<int>(argv.size()), argv.data(), "http://search.test",
                                 "http://keywords.test");
}

TEST(CommandLine, DefaultsAreTheWindowsInitialContents) {
    const ParsedCommandLine parsed = parse({"男装"});
    ASSERT_EQ(parsed.action, ParsedCommandLine::Action::Run) << parsed.message;
    const cli::CollectOptions& o = parsed.options;
    EXPECT_EQ(o.keywordArguments, std::vector<std::string>{"男装"});
    EXPECT_EQ(
        std::vector<std::string>({o.criteria.rateLow, o.criteria.rateHigh, o.criteria.monthlySales, o.criteria.pages,
                                  o.criteria.daysLeft, o.criteria.priceLow, o.criteria.priceHigh}),
        std::vector<std::string>({"50", "100", "5", "10", "7", "20", "999"}));
    EXPECT_EQ(o.shopType, results::ShopType::All);
    EXPECT_EQ(o.filterSource, cli::FilterKeywordSource::ProgramFile);
    EXPECT_EQ(o.searchBase, "http://search.test");
    EXPECT_EQ(o.keywordBase, "http://keywords.test");
    EXPECT_EQ(o.csvEncoding, listtools::TableEncoding::Utf8WithBom);
    EXPECT_TRUE(o.listFilters.empty());
}

TEST(CommandLine, CriteriaAreTakenAsTypedAndShopsByName) {
    const ParsedCommandLine parsed =
        parse({"--rate-low", "10.50", "--pages", "", "--shop", "tmall", "--price-high", "1e3", "--search-base",
               "http://127.0.0.1:5/", "--encoding", "gbk", "a", "-", "b"});
    ASSERT_EQ(parsed.action, ParsedCommandLine::Action::Run) << parsed.message;
    EXPECT_EQ(parsed.options.criteria.rateLow, "10.50");
    EXPECT_EQ(parsed.options.criteria.pages, "");
    EXPECT_EQ(parsed.options.criteria.priceHigh, "1e3");
    EXPECT_EQ(parsed.options.shopType, results::ShopType::Tmall);
    EXPECT_EQ(parsed.options.searchBase, "http://127.0.0.1:5");
    EXPECT_EQ(parsed.options.csvEncoding, listtools::TableEncoding::Gbk);
    EXPECT_EQ(parsed.options.keywordArguments, (std::vector<std::string>{"a", "-", "b"}));
}

TEST(CommandLine, RangeFiltersKeepTheirCommandLineOrder) {
    const ParsedCommandLine parsed =
        parse({"--commission", "1:2", "--expenditure=-5:1e3", "x", "--commission", "3:4.5"});
    ASSERT_EQ(parsed.action, ParsedCommandLine::Action::Run) << parsed.message;
    const auto& steps = parsed.options.listFilters;
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].kind, listtools::FilterKind::Commission);
    EXPECT_EQ(steps[0].low + "|" + steps[0].high, "1|2");
    EXPECT_EQ(steps[1].kind, listtools::FilterKind::Expenditure);
    EXPECT_EQ(steps[1].low + "|" + steps[1].high, "-5|1e3");
    EXPECT_EQ(steps[2].kind, listtools::FilterKind::Commission);
    EXPECT_EQ(steps[2].low + "|" + steps[2].high, "3|4.5");
    EXPECT_EQ(parsed.options.keywordArguments, std::vector<std::string>{"x"});
}

TEST(CommandLine, FilterKeywordSources) {
    struct Case {
        std::vector<std::string> arguments;
        cli::FilterKeywordSource source;
    };
    const std::vector<Case> cases = {
        {{"k"}, cli::FilterKeywordSource::ProgramFile},
        {{"--no-filter-keywords", "k"}, cli::FilterKeywordSource::None},
        {{"--fetch-filter-keywords", "k"}, cli::FilterKeywordSource::Fetch},
        {{"--filter-keywords", "list.ini", "k"}, cli::FilterKeywordSource::OtherFile},
    };
    for (const Case& c : cases) {
        const ParsedCommandLine parsed = parse(c.arguments);
        ASSERT_EQ(parsed.action, ParsedCommandLine::Action::Run) << parsed.message;
        EXPECT_EQ(parsed.options.filterSource, c.source);
    }
}

TEST(CommandLine, MistakesFailWithAMessageInTheProgramsOwnWords) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message; // the whole message
    };
    const std::vector<Case> cases = {
        {{"--commission", "12"}, "--commission: expected LO:HI, two numbers, got \"12\""},
        {{"--expenditure", "x"}, "--expenditure: expected LO:HI, two numbers, got \"x\""},
        {{"--commission", "1:abc"}, "--commission: expected LO:HI, two numbers, got \"1:abc\""},
        {{"--commission", "３:4元"}, "--commission: expected LO:HI, two numbers, got \"３:4元\""},
        {{"--commission", "50:5"}, "--commission: the lower bound 50 is above the upper bound 5"},
        {{"--expenditure=-1:-2"}, "--expenditure: the lower bound -1 is above the upper bound -2"},
        {{"--rate-low", "90", "--rate-high", "50"}, "--rate-low 90 is above --rate-high 50"},
        {{"--price-low", "999.5"}, "--price-low 999.5 is above --price-high 999"},
        {{"--pages", "abc"}, "--pages: expected a whole number, got \"abc\""},
        {{"-p", "2.5"}, "--pages: expected a whole number, got \"2.5\""},
        {{"--monthly-sales", "-1"}, "--monthly-sales: expected a whole number, got \"-1\""},
        {{"--rate-low", "1 0"}, "--rate-low: expected a number of 0 or more, got \"1 0\""},
        {{"--price-high", "inf"}, "--price-high: expected a number of 0 or more, got \"inf\""},
        {{"--days-left", "0x10"}, "--days-left: expected a number of 0 or more, got \"0x10\""},
        {{"--new-since", "abc"}, "--new-since: expected a whole number from 0 to 36500, got \"abc\""},
        {{"--new-since", "36501"}, "--new-since: expected a whole number from 0 to 36500, got \"36501\""},
        {{"--shop", "淘宝"}, "--shop: expected all, taobao or tmall, got \"淘宝\""},
        {{"--encoding", "utf16"}, "--encoding: expected utf8 or gbk, got \"utf16\""},
        {{"--filter-keywords", "a", "--no-filter-keywords"},
         "--filter-keywords and --no-filter-keywords cannot be given together"},
        {{"--fetch-filter-keywords", "--filter-keywords", "a"},
         "--filter-keywords and --fetch-filter-keywords cannot be given together"},
        {{"--pages"}, "--pages needs a value"},
        {{"-k"}, "--keywords needs a value"},
        {{"--pages", "1", "-p", "2"}, "--pages can be given only once"},
        {{"--no-such-option"}, "unknown option --no-such-option"},
        {{"-z", "--other"}, "unknown option -z"},
        {{"--csv", "-", "--links", "-"},
         "--links and --csv cannot both write to standard output (\"-\"); name a file for one of them"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        // The keyword first: an option at the end that needs a value has none.
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), "kw");
        const ParsedCommandLine parsed = parse(arguments);
        EXPECT_EQ(parsed.action, ParsedCommandLine::Action::Fail);
        EXPECT_EQ(parsed.message, c.message);
    }
    for (const char* address : {"ftp://x", "http://"}) {
        const ParsedCommandLine parsed = parse({"--search-base", address, "kw"});
        EXPECT_EQ(parsed.action, ParsedCommandLine::Action::Fail) << address;
        EXPECT_FALSE(parsed.message.empty());
    }
    EXPECT_EQ(parse({"--help"}).action, ParsedCommandLine::Action::ShowHelp);
}

TEST(CommandLine, NumbersAndBoundsThatStand) {
    const ParsedCommandLine parsed = parse({"-p",
                                            "3",
                                            "--rate-low=",
                                            "--rate-high",
                                            "7.5",
                                            "--price-low",
                                            "20",
                                            "--price-high",
                                            "20",
                                            "--days-left",
                                            "0.5",
                                            "--monthly-sales",
                                            "007",
                                            "--commission=-1:5",
                                            "--new-since",
                                            "0",
                                            "-q",
                                            "-k",
                                            "words.txt",
                                            "--csv",
                                            "-"});
    ASSERT_EQ(parsed.action, ParsedCommandLine::Action::Run) << parsed.message;
    const cli::CollectOptions& o = parsed.options;
    EXPECT_EQ(o.criteria.pages, "3");
    EXPECT_EQ(o.criteria.rateLow, "");
    EXPECT_EQ(o.criteria.monthlySales, "007");
    EXPECT_EQ(o.newSinceDays, 0);
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.keywordFile, "words.txt");
    EXPECT_EQ(o.csvFile, "-");
    EXPECT_EQ(parse({"kw"}).options.quiet, false);
    EXPECT_EQ(parse({"kw"}).options.newSinceDays, -1);
}

TEST(OptionValues, NumbersOfEachKind) {
    struct Case {
        const char* text;
        std::optional<double> whole, notNegative, anySign;
    };
    const std::vector<Case> cases = {
        {"0", 0, 0, 0},
        {"007", 7, 7, 7},
        {"2.5", std::nullopt, 2.5, 2.5},
        {".5", std::nullopt, 0.5, 0.5},
        {"1e3", std::nullopt, 1000, 1000},
        {"-1", std::nullopt, std::nullopt, -1},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt, std::nullopt},
        {"+1", std::nullopt, std::nullopt, std::nullopt},
        {" 1", std::nullopt, std::nullopt, std::nullopt},
        {"1 ", std::nullopt, std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt, std::nullopt},
        {"-inf", std::nullopt, std::nullopt, std::nullopt},
        {"1元", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cli::numberValue(c.text, cli::NumberKind::Whole), c.whole);
        EXPECT_EQ(cli::numberValue(c.text, cli::NumberKind::NotNegative), c.notNegative);
        EXPECT_EQ(cli::numberValue(c.text, cli::NumberKind::Signed), c.anySign);
    }
    EXPECT_EQ(cli::boundsProblem("5", "5", "LO", "HI"), "");
    EXPECT_EQ(cli::boundsProblem("5.1", "5", "LO", "HI"), "LO 5.1 is above HI 5");
    EXPECT_EQ(cli::boundsProblem("", "5", "LO", "HI"), "");
}

// The table every entry point judges alike, here through the options that take an address: a
// malformed address is shown back, one with a user part never is.
TEST(CommandLine, EveryAddressGetsTheVerdictOfTheSharedTable) {
    using testsupport::AddressVerdict;
    for (const testsupport::AddressCase& c : testsupport::kAddressCases) {
        const std::string address = testsupport::addressText(c);
        const std::vector<std::string> options = c.use == testsupport::AddressFor::Platform
                                                     ? std::vector<std::string>{"--search-base", "--keyword-base"}
                                                     : std::vector<std::string>{"--proxy"};
        for (const std::string& option : options) {
            SCOPED_TRACE(option + " " + address);
            const ParsedCommandLine parsed = parse({option, address, "kw"});
            AddressVerdict verdict = AddressVerdict::Malformed;
            if (parsed.action == ParsedCommandLine::Action::Run)
                verdict = AddressVerdict::Accepted;
            else if (parsed.message.find("without a user name or password") != std::string::npos)
                verdict = AddressVerdict::UserPart;
            EXPECT_EQ(testsupport::verdictName(verdict), testsupport::verdictName(c.verdict)) << parsed.message;
            if (c.verdict == AddressVerdict::UserPart) {
                EXPECT_EQ(parsed.message.find(c.userPart), std::string::npos) << parsed.message;
                EXPECT_EQ(parsed.message.find(address), std::string::npos) << parsed.message;
            }
            if (c.verdict == AddressVerdict::Malformed) {
                EXPECT_EQ(parsed.message.rfind(option + ": expected ", 0), 0u) << parsed.message;
                EXPECT_NE(parsed.message.find("got \"" + address + "\""), std::string::npos) << parsed.message;
            }
        }
    }
}

TEST(StartUp, WithoutGbkConversionTheProgramRefusesToStartAndSaysWhy) {
    std::FILE* errors = std::tmpfile();
    ASSERT_NE(errors, nullptr);
    EXPECT_EQ(cli::refuseToStart(errors), std::nullopt);
    EXPECT_EQ(std::ftell(errors), 0L);
    EXPECT_EQ(cli::refuseToStart(errors, "NO-SUCH-CODEPAGE"), std::optional<int>(cli::kExitUsage));
    std::rewind(errors);
    char line[512] = {};
    ASSERT_NE(std::fgets(line, sizeof line, errors), nullptr);
    std::fclose(errors);
    const std::string message = line;
    EXPECT_EQ(message.rfind("kestrava-collect: cannot start: ", 0), 0u) << message;
    EXPECT_NE(message.find("NO-SUCH-CODEPAGE (GBK)"), std::string::npos) << message;
    EXPECT_NE(message.find("every Chinese text would turn into \"?\""), std::string::npos) << message;
}

TEST(KeywordFile, EncodingIsDetected) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string gbk;
    };
    const std::vector<Case> cases = {
        {"ASCII", "shirt\n", "shirt\n"},
        {"UTF-8", "男装\n", text::gbk("男装\n")},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF男装", text::gbk("男装")},
        {"GBK", text::gbk("男装\r\n女装"), text::gbk("男装\r\n女装")},
        // GBK bytes that happen to contain a valid UTF-8 pair elsewhere are still GBK.
        {"GBK with a backslash trail byte", std::string("\x95\x5C") + text::gbk("表"),
         std::string("\x95\x5C") + text::gbk("表")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cli::keywordFileToGbk(c.bytes), c.gbk);
    }
}

TEST(DisplayWidth, WideCharactersTakeTwoColumns) {
    EXPECT_EQ(cli::displayWidth(""), 0);
    EXPECT_EQ(cli::displayWidth("abc"), 3);
    EXPECT_EQ(cli::displayWidth("男装"), 4);
    EXPECT_EQ(cli::displayWidth("【官方】"), 8);
    EXPECT_EQ(cli::displayWidth("Ａ１"), 4);
    EXPECT_EQ(cli::displayWidth("e\xCC\x81"), 1); // e and a combining accent
}

TEST(AlignedTable, ColumnsLineUpInTerminalColumns) {
    results::RowStore list;
    list.appendFilledRow({"1", text::gbk("男装外套"), "1", "2", "3", "4", "5", "6", "7", "http://a"});
    list.appendFilledRow({"2", "ab\r\ncd", "100", "2", "3", "4", "5", "6", "7", "http://bb"});
    const std::string table = cli::alignedTable(list, cli::TerminalEncoding::Utf8);
    const std::string expected =
        "序号  商品标题  月推广量  月销量  月支出佣金  剩余天数  单价  佣金  佣金比率  链接\n"
        "1     男装外套  1         2       3           4         5     6     7         http://a\n"
        "2     ab  cd    100       2       3           4         5     6     7         http://bb\n";
    EXPECT_EQ(table, expected);
    EXPECT_EQ(cli::alignedTable(list, cli::TerminalEncoding::Gbk), text::utf8ToGbk(expected));
}

TEST(TerminalSafe, ControlCharactersShowAsQuestionMarks) {
    struct Case {
        const char* name;
        std::string utf8;
        std::string shown;
    };
    const Case cases[] = {
        {"plain", "男装 abc", "男装 abc"},
        {"clear screen", "\x1b[2J清屏", "?[2J清屏"},
        {"title set", "\x1b]0;pwned\x07标题", "?]0;pwned?标题"},
        {"C1 CSI",
         "\xC2\x9B"
         "31m红",
         "?31m红"},
        {"C1 bounds", "\xC2\x80\xC2\x9F\xC2\xA0", "??\xC2\xA0"},
        {"DEL and NUL", std::string("a\x7F\0b", 4), "a??b"},
        {"tab and line breaks", "a\tb\r\nc", "a?b??c"},
        {"invalid UTF-8", "a\xFF\xC2", "a??"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli::terminalSafe(c.utf8), c.shown) << c.name;
}

TEST(TerminalSafe, GbkTextsKeepTheirCharactersWhoseLeadBytesLookLikeC1) {
    // 丂 is 81 40, 亐 is 81 8F, 仈 is 81 9B in GBK: lead bytes in the C1 range of single bytes.
    const std::string gbk = "\x81\x40\x81\x8F\x81\x9B";
    const std::string utf8 = text::gbkToUtf8(gbk);
    ASSERT_EQ(text::utf8ToGbk(utf8), gbk);
    EXPECT_EQ(cli::toTerminal(gbk, cli::TerminalEncoding::Gbk), gbk);
    EXPECT_EQ(cli::toTerminal(gbk, cli::TerminalEncoding::Utf8), utf8);
    // ESC and BEL in a GBK status text become "?" in both encodings.
    const std::string hostile = text::gbk("正在采集\x1b]0;x\x07") + gbk;
    EXPECT_EQ(cli::toTerminal(hostile, cli::TerminalEncoding::Gbk), text::gbk("正在采集?]0;x?") + gbk);
    EXPECT_EQ(cli::toTerminal(hostile, cli::TerminalEncoding::Utf8), "正在采集?]0;x?" + utf8);
}

TEST(TerminalSafe, LaidOutTextsKeepTheirTabsAndLineFeedsOnly) {
    const std::string gbk = text::gbk("新\t链接\t标题\x1b[31m红\r\n改\x07\n");
    EXPECT_EQ(cli::toTerminalLines(gbk, cli::TerminalEncoding::Utf8), "新\t链接\t标题?[31m红?\n改?\n");
    EXPECT_EQ(cli::toTerminalLines(gbk, cli::TerminalEncoding::Gbk), text::gbk("新\t链接\t标题?[31m红?\n改?\n"));
    EXPECT_EQ(cli::terminalSafe("a\tb\x1b", "\t"), "a\tb?");
}

TEST(AlignedTable, EscapeSequencesInCellsCannotReachTheTerminal) {
    results::RowStore list;
    list.appendFilledRow(
        {"1", "\x1b[2J" + text::gbk("清屏"), "1", "2", "3", "4", "5", "6", "7", "http://a\x1b]0;t\x07"});
    const std::string expected =
        "序号  商品标题  月推广量  月销量  月支出佣金  剩余天数  单价  佣金  佣金比率  链接\n"
        "1     ?[2J清屏  1         2       3           4         5     6     7         http://a?]0;t?\n";
    EXPECT_EQ(cli::alignedTable(list, cli::TerminalEncoding::Utf8), expected);
    EXPECT_EQ(cli::alignedTable(list, cli::TerminalEncoding::Gbk), text::utf8ToGbk(expected));
}

TEST(RunSummary, NamesEveryCauseWithItsFirstReasonAndWarnsOfPagesThatAreNoResultPages) {
    cli::RunCounts counts;
    counts.pagesAsked = 9;
    counts.noConnection = 1;
    counts.timedOut = 2;
    counts.httpStatus = 3;
    counts.statuses = {{403, 1}, {502, 2}};
    counts.notAResultPage = 1;
    counts.reasons = {"Could not resolve host: nonexistent.invalid",
                      "no data for 15000 ms",
                      "403 Forbidden",
                      text::utf8ToGbk("answer begins: <html>请登录"),
                      {}};
    counts.items = {40, 5, 6, 7};
    // The first reasons in the terminal's encoding, the rest ASCII.
    EXPECT_NE(cli::RunReport::summary(counts, 12, false, cli::TerminalEncoding::Gbk)
                  .find(text::utf8ToGbk("    not a result page: answer begins: <html>请登录\n")),
              std::string::npos);
    const std::string summary = cli::RunReport::summary(counts, 12, false);
    EXPECT_EQ(summary, "Summary\n"
                       "  pages asked for:  9\n"
                       "  pages failed:     7 (no connection 1, time-out 2, HTTP status 3 [403 x1, 502 x2], "
                       "not a result page 1)\n"
                       "    no connection: Could not resolve host: nonexistent.invalid\n"
                       "    time-out: no data for 15000 ms\n"
                       "    HTTP status: 403 Forbidden\n"
                       "    not a result page: answer begins: <html>请登录\n"
                       "  rows kept:        40\n"
                       "  left out:         18 (duplicate 5, filter keyword 6, days left 7)\n"
                       "  rows after the commission/expenditure filters: 12\n"
                       "warning: 1 answer(s) were not result pages; the platform may be asking for a login or a "
                       "captcha\n");
    EXPECT_FALSE(counts.everyRequestFailed());
    counts.noConnection = 3;
    EXPECT_TRUE(counts.everyRequestFailed());
    cli::RunCounts none;
    EXPECT_FALSE(none.everyRequestFailed());
}

} // namespace

namespace {

TEST(RequestLog, AProxyIsShownWithoutItsUserPart) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://user:secret@proxy.example:3128", "http://proxy.example:3128"},
        {"socks5://a@[::1]:1080/x@y", "socks5://[::1]:1080/x@y"},
        {"http://proxy.example:3128", "http://proxy.example:3128"},
        {"proxy:8080", "proxy:8080"},
        {"", ""},
    };
    for (const auto& [url, shown] : cases)
        EXPECT_EQ(cli::withoutCredentials(url), shown) << url;
    collector::PageOutcome outcome;
    outcome.address = "http://h/items?q=a";
    outcome.httpStatus = 404;
    outcome.elapsedMs = 12;
    outcome.reason = "404 Not Found";
    EXPECT_EQ(cli::RequestLog::lineOf(outcome, "http://proxy:1"),
              "request: http://h/items?q=a via http://proxy:1 -> 404, 12 ms: 404 Not Found");
    outcome.httpStatus = 0;
    outcome.reason = "Could not resolve host: h";
    EXPECT_EQ(cli::RequestLog::lineOf(outcome, ""),
              "request: http://h/items?q=a -> no answer, 12 ms: Could not resolve host: h");
}

} // namespace
