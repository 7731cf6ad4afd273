// A kestrava-collect built without the run history (the Windows build) refuses the history's
// command and --new-since with a message and exit status 2, before it touches any file.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/Commands.h"

namespace {

struct Refusal {
    std::vector<std::string> arguments;
    std::string said; // the start of the message
};

class HistoryUnavailable : public testing::TestWithParam<Refusal> {};

TEST_P(HistoryUnavailable, RefusesWithExitTwoAndSaysWhy) {
    std::vector<std::string> arguments = GetParam().arguments;
    arguments.insert(arguments.begin(), "kestrava-collect");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    testing::internal::CaptureStderr();
    const int status = cli::runCommand(static_cast<int>(argv.size()), argv.data());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
    EXPECT_NE(said.find("kestrava-collect: " + GetParam().said +
                        ": this build of kestrava-collect keeps no run history (it was built without SQLite)"),
              std::string::npos)
        << said;
}

INSTANTIATE_TEST_SUITE_P(Cases, HistoryUnavailable,
                         testing::Values(Refusal{{"history"}, "history"},
                                         Refusal{{"history", "show", "3", "--csv", "rows.csv"}, "history"},
                                         Refusal{{"history", "diff", "1", "2"}, "history"},
                                         Refusal{{"--new-since", "7", "连衣裙"}, "--new-since"},
                                         Refusal{{"--no-history", "--new-since", "0", "男装"}, "--new-since"}));

// Nor does a build without libxlsxwriter write workbooks: --xlsx is refused the same way.
TEST(WorkbooksUnavailable, XlsxIsRefusedWithExitTwoBeforeAnyRequest) {
    const std::vector<const char*> argv = {"kestrava-collect", "--xlsx", "rows.xlsx", "男装"};
    testing::internal::CaptureStderr();
    const int status = cli::runCommand(static_cast<int>(argv.size()), argv.data());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
    EXPECT_NE(said.find("kestrava-collect: --xlsx: this build of kestrava-collect writes no workbooks"),
              std::string::npos)
        << said;
}

} // namespace
