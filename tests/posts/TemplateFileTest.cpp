#include "posts/TemplateFile.h"

#include <gtest/gtest.h>

#include "os/WholeFile.h"
#include "support/TempDir.h"
#include "text/Codepage.h"

namespace {

using text::gbk;

struct FileCase {
    const char* name;
    const char* content; // UTF-8, as a user writes it
    int line;
    const char* keyPart;
    const char* reasonPart;
};

class BadTemplateFile : public testing::TestWithParam<FileCase> {};

TEST_P(BadTemplateFile, IsRefusedWithWhereAndWhy) {
    testsupport::TempDir directory;
    const auto file = posts::templatesFile(directory.path());
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(os::writeWholeFile(file, GetParam().content));
    const posts::TemplateFileReading reading = posts::readTemplateFile(file);
    ASSERT_TRUE(reading.problem);
    EXPECT_TRUE(reading.templates.empty());
    EXPECT_EQ(reading.problem->line, GetParam().line);
    EXPECT_NE(text::gbkToUtf8(reading.problem->key).find(GetParam().keyPart), std::string::npos)
        << text::gbkToUtf8(reading.problem->key);
    EXPECT_NE(text::gbkToUtf8(reading.problem->reason).find(GetParam().reasonPart), std::string::npos)
        << text::gbkToUtf8(reading.problem->reason);
    const auto choice = posts::chooseTemplate(file, reading, "");
    EXPECT_FALSE(choice.chosen);
    EXPECT_NE(text::gbkToUtf8(choice.problem).find("templates.toml:"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadTemplateFile,
    testing::Values(
        FileCase{"unknown_field", "[templates.\"简洁\"]\ntext = \"{标题} {价格}\"\n", 2, "templates.简洁.text",
                 "第1行第6字：未知字段“{价格}”"},
        FileCase{"does_not_parse", "[templates.a\ntext = \"x\"\n", 1, "", ""},
        FileCase{"unknown_key", "[templates.a]\ntext = \"x\"\ncolour = 1\n", 3, "templates.a.colour", "未知的键"},
        FileCase{"text_not_a_string", "[templates.a]\ntext = 3\n", 2, "templates.a.text", "文字"},
        FileCase{"no_text", "[templates.a]\ndefault = true\n", 1, "templates.a", "缺少 text"},
        FileCase{"default_not_bool", "[templates.a]\ntext = \"x\"\ndefault = \"yes\"\n", 3, "templates.a.default",
                 "true"},
        FileCase{"two_defaults",
                 "[templates.a]\ntext = \"x\"\ndefault = true\n[templates.b]\ntext = \"y\"\ndefault = true\n", 0, "b",
                 "默认"},
        FileCase{"stray_top_key", "colour = 1\n", 1, "colour", "未知的键"}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

std::string renderedWith(const posts::TemplateChoice& choice) {
    if (!choice.chosen)
        return "none: " + text::gbkToUtf8(choice.problem);
    posts::PostItem item;
    item.cells = {"1", gbk("标题甲"), "", "", "", "", "9.9", "1.5", "20", "https://item.example/1"};
    return text::gbkToUtf8(choice.chosen->render(item));
}

TEST(TemplateFile, NamedAndDefaultTemplatesAreChosenAndTheBuiltInOneWithoutAFile) {
    testsupport::TempDir directory;
    const auto file = posts::templatesFile(directory.path());

    const posts::TemplateFileReading none = posts::readTemplateFile(file);
    EXPECT_FALSE(none.found);
    EXPECT_FALSE(none.problem);
    EXPECT_EQ(renderedWith(posts::chooseTemplate(file, none, "")),
              "标题甲\n单价：9.9元　佣金：1.5元（20%）\nhttps://item.example/1");

    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(os::writeWholeFile(file, "# 我的模板\n[templates.\"简洁\"]\ntext = \"\"\"\n{标题}\n{链接}\"\"\"\n\n"
                                         "[templates.\"只要链接\"]\ndefault = true\ntext = '{链接}'\n"));
    const posts::TemplateFileReading reading = posts::readTemplateFile(file);
    ASSERT_FALSE(reading.problem) << text::gbkToUtf8(reading.problem->reason);
    ASSERT_EQ(reading.templates.size(), 2u);
    EXPECT_EQ(renderedWith(posts::chooseTemplate(file, reading, "")), "https://item.example/1");
    EXPECT_EQ(renderedWith(posts::chooseTemplate(file, reading, gbk("简洁"))), "标题甲\nhttps://item.example/1");
    const std::string missing = renderedWith(posts::chooseTemplate(file, reading, gbk("群发")));
    EXPECT_NE(missing.find("没有名为“群发”的文案模板"), std::string::npos) << missing;
}

TEST(TemplateFile, AFolderInPlaceOfTheFileIsAProblemOfTheWholeFile) {
    testsupport::TempDir directory;
    const auto file = posts::templatesFile(directory.path());
    std::filesystem::create_directories(file);
    const posts::TemplateFileReading reading = posts::readTemplateFile(file);
    ASSERT_TRUE(reading.problem);
    EXPECT_EQ(reading.problem->line, 0);
}

// Saving edits only the values it changes: the comments, the other templates and their order
// stay byte for byte, an inline table and a multi-line text included.
TEST(TemplateFile, SavingChangesOnlyTheValuesItSaves) {
    testsupport::TempDir directory;
    const auto file = posts::templatesFile(directory.path());
    std::filesystem::create_directories(file.parent_path());
    const std::string before = "# 我的模板\n[templates.\"简洁\"]\ntext = \"\"\"\n{标题}\n{链接}\"\"\" # 两行\n\n"
                               "[templates]\n\"只要链接\" = { text = '{链接}', default = true } # 行内\n";
    ASSERT_TRUE(os::writeWholeFile(file, before));

    struct Case {
        const char* name;
        const char* text;
        bool makeDefault;
        const char* after; // UTF-8
    };
    const Case cases[] = {
        {"简洁", "【{标题}】\n\"{单价}\"", false,
         "# 我的模板\n[templates.\"简洁\"]\ntext = \"【{标题}】\\n\\\"{单价}\\\"\" # 两行\n\n"
         "[templates]\n\"只要链接\" = { text = '{链接}', default = true } # 行内\n"},
        {"简洁", "{标题}", true,
         "# 我的模板\n[templates.\"简洁\"]\ntext = \"{标题}\"\ndefault = true # 两行\n\n"
         "[templates]\n\"只要链接\" = { text = '{链接}', default = false } # 行内\n"},
        {"只要链接", "{链接}\t{序号}", true,
         "# 我的模板\n[templates.\"简洁\"]\ntext = \"{标题}\"\ndefault = false # 两行\n\n"
         "[templates]\n\"只要链接\" = { text = \"{链接}\\t{序号}\", default = true } # 行内\n"},
        {"群发", "{标题:10}", false,
         "# 我的模板\n[templates.\"简洁\"]\ntext = \"{标题}\"\ndefault = false # 两行\n\n"
         "[templates]\n\"只要链接\" = { text = \"{链接}\\t{序号}\", default = true } # 行内\n"
         "\n[templates.\"群发\"]\ntext = \"{标题:10}\"\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(posts::saveTemplate(file, gbk(c.name), gbk(c.text), c.makeDefault), "") << c.name;
        EXPECT_EQ(os::readWholeFile(file).value_or(""), c.after) << c.name;
        const posts::TemplateFileReading reading = posts::readTemplateFile(file);
        ASSERT_FALSE(reading.problem) << text::gbkToUtf8(reading.problem->reason);
        bool found = false;
        for (const posts::NamedTemplate& named : reading.templates)
            if (named.name == gbk(c.name)) {
                found = true;
                EXPECT_EQ(named.text, gbk(c.text));
            }
        EXPECT_TRUE(found) << c.name;
    }
}

TEST(TemplateFile, ANewFileGetsACommentAndWhatCannotBeSavedIsSaid) {
    testsupport::TempDir directory;
    const auto file = posts::templatesFile(directory.path());
    EXPECT_EQ(posts::saveTemplate(file, gbk("首个"), gbk("{标题}"), true), "");
    const posts::TemplateFileReading reading = posts::readTemplateFile(file);
    ASSERT_EQ(reading.templates.size(), 1u);
    EXPECT_TRUE(reading.templates[0].isDefault);
    EXPECT_EQ(os::readWholeFile(file).value_or("").rfind("# ", 0), 0u);

    const std::string saved = os::readWholeFile(file).value_or("");
    struct Refusal {
        const char* name;
        const char* text;
        const char* reasonPart;
    };
    const Refusal refusals[] = {
        {"", "{标题}", "请填写模板名称"},
        {"坏", "价格 {价格}", "第1行第4字：未知字段“{价格}”"},
    };
    for (const Refusal& r : refusals) {
        const std::string said = text::gbkToUtf8(posts::saveTemplate(file, gbk(r.name), gbk(r.text), false));
        EXPECT_NE(said.find(r.reasonPart), std::string::npos) << said;
        EXPECT_EQ(os::readWholeFile(file).value_or(""), saved);
    }
    // A file with a fault is left for the user to mend.
    ASSERT_TRUE(os::writeWholeFile(file, "[templates.\"a\"]\ntext = \"{价格}\"\n"));
    const std::string said = text::gbkToUtf8(posts::saveTemplate(file, gbk("b"), gbk("{标题}"), false));
    EXPECT_NE(said.find(":2: templates.a.text"), std::string::npos) << said;
    EXPECT_EQ(os::readWholeFile(file).value_or(""), "[templates.\"a\"]\ntext = \"{价格}\"\n");
}

} // namespace
