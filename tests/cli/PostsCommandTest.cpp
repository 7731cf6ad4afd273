// kestrava-collect --posts and history show --posts, run as a program from a temporary program
// directory against a loopback platform that answers each keyword with items of its own.
#include <httplib.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "os/WholeFile.h"
#include "support/RecordingServer.h"
#include "support/ResultPage.h"
#include "text/Codepage.h"

namespace {

namespace fs = std::filesystem;
using clitest::ProgramCopy;
using clitest::ProgramResult;
using clitest::runProgram;

testsupport::ResultItem item(const char* id, const char* title, const char* price) {
    return {{"title", testsupport::jsonText(title)},
            {"totalNum", "12"},
            {"biz30day", "340"},
            {"totalFee", "\"56.78\""},
            {"dayLeft", "30"},
            {"zkPrice", price},
            {"tkCommFee", "8.97"},
            {"eventRate", "60"},
            {"auctionUrl", testsupport::jsonText(std::string("http://item.example/item.htm?id=") + id)}};
}

// 裙子 finds items 1 and 2, 衬衫 finds item 3.
std::string answerFor(const std::string& keyword) {
    if (keyword == "裙子")
        return testsupport::resultPageOf(
            {item("1", "连衣裙 <span class=H>夏</span>", "29.9"), item("2", "半身裙", "49")}, 1);
    return testsupport::resultPageOf({item("3", "衬衫 男", "59")}, 1);
}

class PostsCommand : public ::testing::Test {
protected:
    PostsCommand()
        : platform([](const httplib::Request& request, httplib::Response& response) {
              response.set_content(answerFor(request.get_param_value("q")), "application/json");
          }) {}

    ProgramResult collect(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(),
                         {"--search-base", platform.baseUrl(), "--pages", "1", "--no-filter-keywords", "裙子", "衬衫"});
        return runProgram(program.executable, arguments);
    }
    void writeTemplates(const std::string& utf8) {
        ASSERT_TRUE(os::writeWholeFile(program.directory / "data" / "templates.toml", utf8));
    }
    fs::path file(const char* name) const { return program.directory / name; }
    std::string fileText(const char* name) const { return os::readWholeFile(file(name)).value_or("<missing>"); }

    testsupport::RecordingServer platform;
    ProgramCopy program;
};

TEST_F(PostsCommand, ANamedTemplateMakesOneBlockARowWithItsKeyword) {
    writeTemplates("[templates.\"默认\"]\ndefault = true\ntext = \"{链接}\"\n\n"
                   "[templates.\"群发\"]\ntext = \"\"\"\n{序号}. {标题:4} [{关键词}]\n{单价}元 {链接}\"\"\"\n");
    const ProgramResult run = collect({"--posts", file("posts.txt").string(), "--template", "群发"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(fileText("posts.txt"), "\xEF\xBB\xBF"
                                     "1. 连衣裙 … [裙子]\n29.9元 http://item.example/item.htm?id=1\n\n"
                                     "2. 半身裙 [裙子]\n49元 http://item.example/item.htm?id=2\n\n"
                                     "3. 衬衫 男 [衬衫]\n59元 http://item.example/item.htm?id=3\n");

    // The same run shown from the history makes the same posts, here in GBK.
    const ProgramResult shown =
        runProgram(program.executable, {"history", "show", "1", "--posts", file("again.txt").string(), "--template",
                                        "群发", "--encoding", "gbk"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(text::gbkToUtf8(fileText("again.txt")), fileText("posts.txt").substr(3));
}

TEST_F(PostsCommand, WithoutATemplatesFileTheBuiltInTemplateIsUsedAndDated) {
    const ProgramResult run = collect({"--posts", file("posts.txt").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string posts = fileText("posts.txt");
    EXPECT_EQ(posts.rfind("\xEF\xBB\xBF"
                          "连衣裙 夏\n单价：29.9元　佣金：8.97元（60%）\nhttp://item.example/item.htm?id=1\n\n",
                          0),
              0u)
        << posts;
    writeTemplates("[templates.\"日期\"]\ndefault = true\ntext = \"{日期}\"\n");
    ASSERT_EQ(collect({"--posts", file("dated.txt").string()}).exitCode, 0);
    EXPECT_TRUE(
        std::regex_match(fileText("dated.txt"), std::regex("\xEF\xBB\xBF(20[0-9]{2}-[01][0-9]-[0-3][0-9]\n\n?){3}")))
        << fileText("dated.txt");
}

TEST_F(PostsCommand, ATemplateThatCannotBeUsedIsRefusedBeforeAnyRequest) {
    struct Case {
        const char* templates; // nullptr: no file
        std::vector<std::string> options;
        const char* said;
    };
    const Case cases[] = {
        {nullptr, {"--template", "群发"}, "没有名为“群发”的文案模板"},
        {"[templates.\"坏\"]\ntext = \"{标题} {价格}\"\n",
         {},
         "templates.toml:2: templates.坏.text: 第1行第6字：未知字段“{价格}”"},
        {"[templates.\"坏\"\n", {}, "templates.toml:1"},
    };
    for (const Case& c : cases) {
        fs::remove(program.directory / "data" / "templates.toml");
        if (c.templates)
            writeTemplates(c.templates);
        std::vector<std::string> options = {"--posts", file("posts.txt").string()};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const ProgramResult run = collect(options);
        EXPECT_EQ(run.exitCode, 2) << c.said;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(file("posts.txt")));
    }
    const ProgramResult alone = collect({"--template", "群发"});
    EXPECT_EQ(alone.exitCode, 2);
    EXPECT_NE(alone.err.find("--template goes with --posts"), std::string::npos) << alone.err;
    EXPECT_TRUE(platform.requests().empty());
}

} // namespace
