// The results list's posts in the windows: 复制为文案 copies the selected rows' posts, 导出文案…
// writes the selection (or the whole list) in the encoding of the file type chosen, both through
// the templates file's default template.
#include "window-core/PostsActions.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "history/HistoryStore.h"
#include "history/RunAlertRules.h"
#include "os/WholeFile.h"
#include "posts/PostText.h"
#include "posts/TemplateFile.h"
#include "support/RecordingWindow.h"
#include "support/TempDir.h"
#include "text/Codepage.h"
#include "AnsweringDialog.h"

namespace {

namespace fs = std::filesystem;
using text::gbk;

class PostsActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_dir.path() / "data");
        m_window.withList([](results::ResultsList& list) {
            list.appendFilledRow({"1", gbk("夹克"), "1", "2", "3", "20", "9.90", "1.00", "10.00%", "http://item/1"});
            list.appendFilledRow({"2", gbk("手套"), "1", "2", "3", "20", "5.00", "0.50", "10.00%", "http://item/2"});
            list.appendFilledRow({"3", gbk("围巾"), "1", "2", "3", "20", "7.00", "0.70", "10.00%", "http://item/3"});
        });
        ASSERT_TRUE(os::writeWholeFile(posts::templatesFile(m_dir.path()),
                                       "[templates.\"短\"]\ntext = \"{序号}.{标题} {链接}\"\ndefault = true\n"));
    }

    std::string nl() const { return posts::fileLineEnds() == posts::LineEnds::CrLf ? "\r\n" : "\n"; }
    std::string said() { return m_window.statusHistory(0).back(); }

    testsupport::TempDir m_dir;
    testsupport::RecordingWindow m_window;
};

TEST_F(PostsActionsTest, TheSelectedRowsInListOrderThroughTheDefaultTemplate) {
    const std::optional<std::string> copied = windowcore::postsToCopy(m_dir.path(), m_window, {2, 0});
    EXPECT_EQ(windowcore::postsToCopy(m_dir.path(), m_window, {}), std::nullopt);
    ASSERT_TRUE(copied);
    EXPECT_EQ(text::gbkToUtf8(*copied), "1.围巾 http://item/3" + nl() + nl() + "2.夹克 http://item/1" + nl());

    // A broken templates file: nothing copied, its problem said.
    ASSERT_TRUE(os::writeWholeFile(posts::templatesFile(m_dir.path()), "[templates.\"短\"]\ntext = \"{价格}\"\n"));
    EXPECT_EQ(windowcore::postsToCopy(m_dir.path(), m_window, {1}), std::nullopt);
    EXPECT_NE(text::gbkToUtf8(said()).find("templates.短.text"), std::string::npos) << text::gbkToUtf8(said());
    // Without a history nothing is marked, and no history is made for it.
    EXPECT_FALSE(fs::exists(history::historyFile(m_dir.path())));
}

TEST_F(PostsActionsTest, CopiedAndExportedItemsAreMarkedPostedInTheHistory) {
    {
        history::HistoryStore store;
        ASSERT_TRUE(store.open(history::historyFile(m_dir.path()), true).opened());
    }
    ASSERT_TRUE(windowcore::postsToCopy(m_dir.path(), m_window, {1}));
    windowcore::SaveFlow flow(windowcore::Export::Posts);
    windowtest::AnsweringDialog dialog;
    dialog.answers = {m_dir.path() / "all.txt"};
    windowcore::exportPosts(flow, dialog, m_window, m_dir.path(), {});
    // Cancelled: nothing more is marked.
    dialog.answers = {{}};
    windowcore::exportPosts(flow, dialog, m_window, m_dir.path(), {2});

    history::HistoryStore store;
    ASSERT_TRUE(store.open(history::historyFile(m_dir.path()), false).opened());
    const auto posted = store.posted();
    ASSERT_TRUE(posted);
    std::vector<std::string> marks;
    for (const history::PostedItem& item : *posted)
        marks.push_back(item.link + " " + history::postedHowName(item.how));
    EXPECT_EQ(marks, (std::vector<std::string>{"http://item/2 copied", "http://item/1 exported",
                                               "http://item/2 exported", "http://item/3 exported"}));
}

TEST_F(PostsActionsTest, TheExportWritesTheSelectionOrTheListInTheChosenEncoding) {
    struct Case {
        const char* file;
        std::size_t type;
        std::vector<int> selected;
        std::string bytes; // UTF-8 as written, before the encoding
    };
    const Case cases[] = {
        {"全部.txt",
         0,
         {},
         "1.夹克 http://item/1" + nl() + nl() + "2.手套 http://item/2" + nl() + nl() + "3.围巾 http://item/3" + nl()},
        {"选中.txt", 1, {1}, "1.手套 http://item/2" + nl()},
    };
    windowcore::SaveFlow flow(windowcore::Export::Posts);
    windowtest::AnsweringDialog dialog;
    for (const Case& c : cases) {
        dialog.answers = {m_dir.path() / c.file};
        dialog.types = {c.type};
        windowcore::exportPosts(flow, dialog, m_window, m_dir.path(), c.selected);
        const std::string expected = c.type == 0 ? "\xEF\xBB\xBF" + c.bytes : text::utf8ToGbk(c.bytes);
        EXPECT_EQ(os::readWholeFile(m_dir.path() / c.file).value_or(""), expected) << c.file;
        EXPECT_EQ(said(), gbk("导出文案成功！"));
    }
    // The next opening proposes the GBK type again, though both types end in .txt.
    EXPECT_EQ(flow.offer(m_dir.path()).type, 1u);

    // Cancelled: nothing said; a folder that is gone: the failure said.
    m_window.setStatusText(0, "before");
    dialog.answers = {{}};
    windowcore::exportPosts(flow, dialog, m_window, m_dir.path(), {});
    EXPECT_EQ(said(), "before");
    dialog.answers = {m_dir.path() / "gone" / "a.txt"};
    windowcore::exportPosts(flow, dialog, m_window, m_dir.path(), {});
    EXPECT_EQ(said(), gbk("导出文案失败！"));
}

} // namespace
