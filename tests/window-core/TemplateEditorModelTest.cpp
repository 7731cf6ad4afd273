// The post template editor, once for both windows: what it picks first, the live preview of
// the first selected row, the refusal of a text with its place, and saving into the file.
#include "window-core/TemplateEditorModel.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "os/WholeFile.h"
#include "posts/PostText.h"
#include "posts/TemplateFile.h"
#include "support/TempDir.h"
#include "text/Codepage.h"

namespace {

namespace fs = std::filesystem;
using text::gbk;
using windowcore::TemplateEditorModel;

std::string utf8(const std::string& gbkText) {
    return text::gbkToUtf8(gbkText);
}

const results::Row kRow = {"7", gbk("羊毛围巾"), "1", "2", "3", "20", "59.00", "11.80", "20.00", "http://item/7"};

TEST(TemplateEditorModelTest, PicksTheDefaultAndPreviewsTheSelectedRow) {
    testsupport::TempDir dir;
    fs::create_directories(dir.path() / "data");
    ASSERT_TRUE(os::writeWholeFile(posts::templatesFile(dir.path()),
                                   "[templates.\"短\"]\ntext = \"{标题} {单价}元\"\n\n"
                                   "[templates.\"链接\"]\ntext = \"{序号}：{链接}\"\ndefault = true\n"));
    TemplateEditorModel model(dir.path(), kRow);
    ASSERT_EQ(model.choices().size(), 3u);
    EXPECT_EQ(utf8(model.choices()[0]), "内置默认模板");
    EXPECT_EQ(utf8(model.choices()[1]), "短");
    EXPECT_EQ(utf8(model.choices()[2]), "链接（默认）");
    EXPECT_EQ(model.picked(), 2);
    EXPECT_EQ(utf8(model.name()), "链接");
    EXPECT_EQ(utf8(model.preview()), "1：http://item/7\r\n");
    EXPECT_TRUE(model.saveOffered());

    struct Case {
        int pick;
        const char* name;
        const char* preview;
    };
    const Case cases[] = {
        {1, "短", "羊毛围巾 59.00元\r\n"},
        {0, "", "羊毛围巾\r\n单价：59.00元　佣金：11.80元（20.00%）\r\nhttp://item/7\r\n"},
    };
    for (const Case& c : cases) {
        model.pick(c.pick);
        EXPECT_EQ(utf8(model.name()), c.name);
        EXPECT_EQ(utf8(model.preview()), c.preview) << c.pick;
        EXPECT_EQ(model.problem(), "");
    }
    // The built-in one, its lines as the windows' boxes take them; it has no name: it is saved
    // under one the user gives.
    EXPECT_EQ(utf8(model.text()), "{标题}\r\n单价：{单价}元　佣金：{佣金}元（{佣金比率}%）\r\n{链接}");
    EXPECT_FALSE(model.saveOffered());

    // Without a selected row, a sample row that fills every field.
    TemplateEditorModel sample(dir.path(), std::nullopt);
    sample.setText(gbk("{标题}|{佣金比率}"));
    EXPECT_EQ(utf8(sample.preview()), "【示例】加厚保暖羽绒服 男款冬季外套|20.00\r\n");
}

TEST(TemplateEditorModelTest, ARefusedTextSaysWhereAndCannotBeSaved) {
    testsupport::TempDir dir;
    TemplateEditorModel model(dir.path(), kRow);
    model.setName(gbk("新"));
    struct Case {
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        {"{标题}\r\n价格 {价格}", "第2行第4字：未知字段“{价格}”"},
        {"{标题", "第1行第1字"},
        {"{标题:30} {{ok}}", ""},
    };
    for (const Case& c : cases) {
        model.setText(gbk(c.text));
        const std::string problem = utf8(model.problem());
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "");
            EXPECT_TRUE(model.saveOffered());
            EXPECT_EQ(utf8(model.preview()), "羊毛围巾 {ok}\r\n");
        } else {
            EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
            EXPECT_FALSE(model.saveOffered());
            EXPECT_EQ(model.preview(), "");
        }
    }
}

TEST(TemplateEditorModelTest, SavingWritesTheFileAndListsItAnew) {
    testsupport::TempDir dir;
    TemplateEditorModel model(dir.path(), kRow);
    model.setName(gbk("群发"));
    model.setText(gbk("{标题:2}\r\n{链接}"));
    model.save(true);
    EXPECT_EQ(utf8(model.outcome()).rfind("已保存到 ", 0), 0u) << utf8(model.outcome());
    ASSERT_EQ(model.choices().size(), 2u);
    EXPECT_EQ(utf8(model.choices()[1]), "群发（默认）");
    EXPECT_EQ(model.picked(), 1);

    // What the windows copy from now on.
    const fs::path file = posts::templatesFile(dir.path());
    const posts::TemplateChoice choice = posts::chooseTemplate(file, posts::readTemplateFile(file), {});
    ASSERT_TRUE(choice.chosen);
    posts::PostItem item;
    item.cells = kRow;
    EXPECT_EQ(utf8(choice.chosen->render(item)), "羊毛…\nhttp://item/7");

    // A file that cannot be written: said, and the picker as it was.
    fs::remove(file);
    fs::create_directories(file);
    model.setText(gbk("{链接}"));
    model.save(false);
    EXPECT_NE(utf8(model.outcome()).find("templates.toml"), std::string::npos) << utf8(model.outcome());
    EXPECT_EQ(model.picked(), 1);
}

} // namespace
