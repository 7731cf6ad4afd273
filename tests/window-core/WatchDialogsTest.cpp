// 保存为定时采集… and 定时采集, once, against their models and the window session with a recording
// view: real files in a temporary program directory, the systemd units written into a config
// folder of the test's own (systemd does not run here, so nothing is enabled and the crontab
// line is said), and 立即运行 starting the real kestrava-collect copied into that directory.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingView.h"
#include "os/WholeFile.h"
#include "support/Environment.h"
#include "support/TempDir.h"
#include "text/Codepage.h"
#include "watch/SchedulerFiles.h"
#include "watch/WatchFile.h"
#include "window-core/WatchForm.h"
#include "window-core/WatchListModel.h"
#include "window-core/WindowSession.h"

namespace {

namespace fs = std::filesystem;
using Field = windowcore::WatchForm::Field;
using results::Box;
using sessiontest::RecordingView;

// The channels stand here as team, boss, but a form lists them by name, so in the tests channel 0
// is boss and channel 1 is team. The comments in the text are part of the test data: one of them
// is looked for again after a save.
const std::string kWatches = R"(# the team's watches
[channel.team]   # the sales group
kind = "wecom"
token_variable = "TEAM_KEY"

[channel.boss]
kind = "webhook"
url = "http://127.0.0.1:9/hook"

[watch.morning]
keywords = ["连衣裙"]
every = "6h"
search_base = "http://127.0.0.1:1"
notify = ["team"]
)";

// A program directory with kestrava-collect in it, and the systemd user folder of its own.
class WatchDialogs : public ::testing::Test {
protected:
    // The units are looked for below XDG_CONFIG_HOME, so pointing it into the temporary directory
    // keeps the tests out of the user's own systemd folder. The variable must be set before a form
    // saves.
    WatchDialogs() {
        fs::create_directories(dir.path() / "data");
        collect = dir.path() / "kestrava-collect";
        fs::copy_file(KESTRAVA_COLLECT_PATH, collect);
        testsupport::setEnvironmentVariable("XDG_CONFIG_HOME", (dir.path() / "config").string());
    }
    // The variable belongs to the process and not to the fixture: left set, it would send later
    // tests in the same run to this test's directory.
    ~WatchDialogs() override { testsupport::unsetEnvironmentVariable("XDG_CONFIG_HOME"); }

    // ASSERT_TRUE leaves only this helper and not the test that called it: after a failed write
    // the failure is recorded, but the test goes on.
    void writeWatches(const std::string& text) const { ASSERT_TRUE(os::writeWholeFile(watchesFile(), text)); }
    fs::path watchesFile() const { return watch::watchesFile(dir.path()); }
    // Parses the file anew at each call, so the tests see what reached the disk and not what a
    // form or list model still holds in memory.
    watch::WatchesFile readBack() const { return watch::readWatchesFile(watchesFile()); }
    // The name goes through unitBaseName, as a Chinese watch name has to become a unit file name
    // first. The suffix brings its own dot.
    fs::path unit(const std::string& gbkName, const char* suffix) const {
        return dir.path() / "config" / "systemd" / "user" / (watch::unitBaseName(gbkName) + suffix);
    }
    windowcore::WatchForm newForm(watch::Watch draft) const { return {dir.path(), collect, std::move(draft)}; }
    // The model hands its deferred calls to the view, which runs them when a test pumps it. The
    // lambda holds the view by reference, so the view has to outlive the model. The second
    // function answers whether the main window is collecting, with a value fixed for the model's
    // whole life.
    windowcore::WatchListModel list(RecordingView& view, bool windowRunning = false) const {
        return {dir.path(), collect, [&view](std::function<void()> call) { view.post(std::move(call)); },
                [windowRunning] { return windowRunning; }};
    }

    testsupport::TempDir dir;
    fs::path collect;
};

// Everything but the keywords stays at the defaults of Watch. The keywords are expected in GBK, so
// callers convert Chinese ones first.
watch::Watch draftWith(std::vector<std::string> keywords) {
    watch::Watch draft;
    draft.keywords = std::move(keywords);
    return draft;
}

TEST_F(WatchDialogs, EachBoxSaysWhyItIsRefusedAndOkWaitsForAll) {
    writeWatches(kWatches);
    // One box at a time is wrong, so a reason that turns up at the other box shows as a failure.
    // The last three cases are accepted, among them a schedule with spaces around it. 已有同名 comes
    // from morning, which kWatches already holds.
    struct Case {
        const char* name;
        const char* schedule;
        const char* nameProblem; // a part of the reason; "" for none
        const char* scheduleProblem;
    } cases[] = {
        {"", "6h", "请填写名称", ""},    {"早 班", "6h", "名称只能由", ""}, {"morning", "6h", "已有同名", ""},
        {"晚上", "", "", "请填写定时"},  {"晚上", "7h", "", "定时无效"},    {"晚上", "25:00", "", "定时无效"},
        {"晚上", "08:30,20:30", "", ""}, {"evening-2", " 30m ", "", ""},    {"每天", "1d", "", ""},
    };
    for (const Case& c : cases) {
        // A new form for each case, so that no text typed for the case before it is left in a box.
        windowcore::WatchForm form = newForm(draftWith({text::gbk("男装")}));
        form.setText(Field::Name, text::gbk(c.name));
        form.setText(Field::Schedule, c.schedule);
        const std::string nameProblem = form.problem(Field::Name);
        const std::string scheduleProblem = form.problem(Field::Schedule);
        SCOPED_TRACE(std::string(c.name) + " / " + c.schedule);
        EXPECT_EQ(nameProblem.empty(), *c.nameProblem == '\0') << nameProblem;
        // Looking for an empty part finds it at 0, so for a box without a problem this line passes
        // by itself; the line above has then already checked that the reason is empty.
        EXPECT_NE(nameProblem.find(text::gbk(c.nameProblem)), std::string::npos);
        EXPECT_EQ(scheduleProblem.empty(), *c.scheduleProblem == '\0') << scheduleProblem;
        EXPECT_NE(scheduleProblem.find(text::gbk(c.scheduleProblem)), std::string::npos);
        EXPECT_EQ(form.valid(), nameProblem.empty() && scheduleProblem.empty());
        // Only refused forms are saved, and they must report that nothing was. An accepted one is
        // left unsaved on purpose: 晚上 would otherwise enter the file, and a later case with that
        // name would be refused as taken.
        EXPECT_FALSE(form.valid() ? false : form.save().saved);
    }
}

TEST_F(WatchDialogs, NoKeywordsOrAFaultyWatchesFileKeepsOkOff) {
    // Name and schedule are filled in acceptably below and the test has written no watches file
    // yet, so the refusal can only come from the draft's empty keywords. It is asked for through
    // keptProblem, as it belongs to what the form keeps and not to one of its boxes.
    windowcore::WatchForm empty = newForm(draftWith({}));
    empty.setText(Field::Name, "x");
    empty.setText(Field::Schedule, "6h");
    EXPECT_NE(empty.keptProblem().find(text::gbk("搜索关键词为空")), std::string::npos);
    EXPECT_FALSE(empty.valid());

    // The invalid schedule stands in the third line of this text, after the table header and the
    // keywords, which is the place the reason has to name. The form's own name and schedule are
    // acceptable, so the file alone keeps it from being valid.
    writeWatches("[watch.a]\nkeywords = [\"x\"]\nevery = \"7h\"\n");
    windowcore::WatchForm faulty = newForm(draftWith({"x"}));
    faulty.setText(Field::Name, "b");
    faulty.setText(Field::Schedule, "6h");
    EXPECT_NE(faulty.keptProblem().find(text::gbk("第 3 行")), std::string::npos) << faulty.keptProblem();
    EXPECT_FALSE(faulty.valid());
    EXPECT_FALSE(faulty.save().saved);
    // Byte for byte as before: a refused save must leave the faulty file alone, so that the user
    // can still find and mend the line the reason names.
    EXPECT_EQ(os::readWholeFile(watchesFile()).value_or(""), "[watch.a]\nkeywords = [\"x\"]\nevery = \"7h\"\n");
}

// The alert-rules box reads what `watch add --alert` takes, one rule between spaces or commas,
// refuses as its reader refuses, and saves the rules to the watch's `alerts` key.
TEST_F(WatchDialogs, AlertRulesAreCheckedAndSavedAsTheCommandLineTakesThem) {
    writeWatches(kWatches);
    // The third accepted case mixes the separators: a leading space, a comma alone, a space before
    // a comma, a tab after one. A run of them counts as one break, so four rules come out and no
    // empty one between them.
    struct Case {
        const char* typed;
        std::vector<std::string> rules; // saved, when accepted
        const char* problem;            // a part of the reason; "" for none
    } cases[] = {
        {"", {}, ""},
        {"price-down:10 new", {"price-down:10", "new"}, ""},
        {" rate-up:5,commission-up:2.5 ,\tback:30 , price-low",
         {"rate-up:5", "commission-up:2.5", "back:30", "price-low"},
         ""},
        {"new price-down", {}, "提醒规则“price-down”无效：price-down 须带数值，如 price-down:5"},
        {"price-down:0", {}, "price-down 的数值须为大于 0 的数：0"},
        {"new:3", {}, "new 不带数值"},
        {"降价:10", {}, "没有这条规则：降价"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Written anew for each case: an accepted case leaves a watch named summer in the file,
        // and the next form would then be refused for a name already taken.
        writeWatches(kWatches);
        windowcore::WatchForm form = newForm(draftWith({text::gbk("男装")}));
        EXPECT_EQ(form.text(Field::AlertRules), "") << "a new watch has none";
        form.setText(Field::Name, "summer");
        form.setText(Field::Schedule, "6h");
        form.setText(Field::AlertRules, text::gbk(c.typed));
        const std::string problem = form.problem(Field::AlertRules);
        EXPECT_EQ(problem.empty(), *c.problem == '\0') << text::gbkToUtf8(problem);
        EXPECT_NE(problem.find(text::gbk(c.problem)), std::string::npos) << text::gbkToUtf8(problem);
        EXPECT_EQ(form.valid(), problem.empty());
        // Refused forms are saved here too: save() has to refuse by itself and not rely on the
        // caller having asked valid() first.
        EXPECT_EQ(form.save().saved, problem.empty());
        const watch::WatchesFile file = readBack();
        const watch::Watch* saved = file.watchNamed("summer");
        // Two truth values are compared: the watch is in the file exactly when its rules had no
        // problem. A refused form must not leave a watch without rules behind.
        ASSERT_EQ(saved != nullptr, problem.empty());
        if (saved != nullptr) {
            EXPECT_EQ(saved->alertRules, c.rules);
        }
    }

    // The edit dialog shows a watch's rules, and the file keeps them as `watch add --alert` writes them.
    windowcore::WatchForm form = newForm(draftWith({"x"}));
    // The name is free again, since the last case of the loop rewrote the file and was then
    // refused.
    form.setText(Field::Name, "summer");
    form.setText(Field::Schedule, "1d");
    form.setText(Field::AlertRules, "price-down:10,new");
    ASSERT_TRUE(form.save().saved);
    EXPECT_NE(readBack().text.find("alerts = [\"price-down:10\", \"new\"]"), std::string::npos) << readBack().text;
    RecordingView view;
    windowcore::WatchListModel watches = list(view);
    // The row is found by its name and not by a fixed number, because morning from kWatches is in
    // the list as well and the test does not depend on their order.
    const auto found = std::find_if(watches.rows().begin(), watches.rows().end(),
                                    [](const std::vector<std::string>& row) { return row[0] == "summer"; });
    ASSERT_NE(found, watches.rows().end());
    // The distance from the first row is the index that editForm takes.
    std::optional<windowcore::WatchForm> edited = watches.editForm(static_cast<int>(found - watches.rows().begin()));
    ASSERT_TRUE(edited);
    // The rules were typed with a comma and come back with a space: the box shows them joined anew
    // from the saved list, not as they were typed.
    EXPECT_EQ(edited->text(Field::AlertRules), "price-down:10 new");
    edited->setText(Field::AlertRules, "");
    ASSERT_TRUE(edited->save().saved);
    EXPECT_TRUE(readBack().watchNamed("summer")->alertRules.empty());
    // kWatches has no such key in its own text, so a hit here could only be left over from summer.
    EXPECT_EQ(readBack().text.find("alerts ="), std::string::npos) << "no rules, no key";
}

// From the menu to the file: the boxes as they are, the settings in force, a channel ticked;
// the units written and the crontab line said in status part 0, since systemd does not run here.
TEST_F(WatchDialogs, SaveAsWatchKeepsTheBoxesAndSettingsAndSchedulesIt) {
    writeWatches(kWatches);
    RecordingView view;
    collector::CollectorState state;
    results::ColumnSnapshot snapshot;
    // Of the two addresses the first, on port 7, has to turn up below as the saved watch's search
    // base.
    windowcore::WindowSession session(view, state, snapshot, dir.path(),
                                      settings::Addresses{"http://127.0.0.1:7", "http://127.0.0.1:9"});
    // The service unit has to name this copy of the program, which is checked below.
    session.setCollectProgram(collect);
    // Four pieces between line ends, two of them blank, must give two keywords, the second without
    // the spaces around it.
    view.type(Box::SearchKeywords, text::gbk("男装\r\n\r\n 女装 \r\n"));
    view.type(Box::RateLow, "40");
    view.type(Box::PagesPerKeyword, "4");
    // An index into the shop entries 所有宝贝, 淘宝, 天猫, counted from 0: 2 is 天猫, saved as
    // ShopType::Tmall.
    view.showShopType(2);
    // Starts from the settings in force and changes a few, so that applying them leaves the others
    // as they were.
    settings::Settings current = session.currentSettings();
    current.pace.intervalMs = 1500;
    current.pace.retries = 2;
    current.proxy.url = "http://127.0.0.1:8118";
    // A bare file name here; the watch must hold the whole path below the data folder.
    current.identity.cookiesFile = "cookies.txt";
    session.applySettings(current);

    std::vector<std::string> shownChannels;
    std::vector<std::string> kept;
    // Stands in for the user at the dialog: it gets the form, fills it in and returns true for OK
    // or false for Cancel. The lists are copied out and checked after the click, because an ASSERT
    // returns without a value and so cannot stand in a function that returns bool.
    view.watchAnswer = [&](windowcore::WatchForm& form) {
        shownChannels = form.channels();
        kept = form.keptLines();
        form.setText(Field::Name, text::gbk("夏装"));
        form.setText(Field::Schedule, "08:30,20:30");
        // Channel 0 is boss, since the channels are listed by name, although team comes first in
        // the file. The saved notify list has to name boss accordingly.
        form.setChannelChecked(0, true);
        return true;
    };
    session.saveWatchClicked();
    session.close();

    EXPECT_EQ(shownChannels, (std::vector<std::string>{"boss", "team"})) << "by name";
    // Stops the test if the count is wrong, since the lines below index both elements.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], text::gbk("搜索关键词：男装、女装"));
    EXPECT_NE(kept[1].find(text::gbk("每个关键词 4 页")), std::string::npos);
    EXPECT_NE(kept[1].find(text::gbk("天猫")), std::string::npos);

    const watch::WatchesFile file = readBack();
    ASSERT_FALSE(file.problem) << file.problem->reason;
    const watch::Watch* saved = file.watchNamed(text::gbk("夏装"));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->keywords, (std::vector<std::string>{text::gbk("男装"), text::gbk("女装")}));
    EXPECT_EQ(saved->criteria.rateLow, "40");
    EXPECT_EQ(saved->criteria.pages, "4");
    EXPECT_EQ(saved->shop, results::ShopType::Tmall);
    EXPECT_EQ(saved->searchBase, "http://127.0.0.1:7");
    EXPECT_EQ(saved->intervalMs, 1500);
    EXPECT_EQ(saved->retries, 2);
    EXPECT_EQ(saved->proxy, "http://127.0.0.1:8118");
    EXPECT_EQ(fs::path(saved->cookiesFile), dir.path() / "data" / "cookies.txt") << "whole, from the data folder";
    // Minutes since midnight: 08:30 is 8 * 60 + 30 = 510, and 20:30 is 20 * 60 + 30 = 1230.
    EXPECT_EQ(saved->schedule.atMinutes, (std::vector<int>{510, 1230}));
    EXPECT_EQ(saved->notify, (std::vector<std::string>{"boss"}));
    EXPECT_NE(file.text.find("# the team's watches"), std::string::npos) << "the user's comments stay";
    EXPECT_NE(file.watchNamed("morning"), nullptr);

    const std::string timer = os::readWholeFile(unit(text::gbk("夏装"), ".timer")).value_or("<none>");
    EXPECT_NE(timer.find("OnCalendar=*-*-* 20:30:00"), std::string::npos) << timer;
    const std::string service = os::readWholeFile(unit(text::gbk("夏装"), ".service")).value_or("<none>");
    EXPECT_NE(service.find(collect.string()), std::string::npos) << service;
    const std::string said = view.statusNow(0);
    EXPECT_EQ(said.rfind(text::gbk("已保存定时采集“夏装”（每天 08:30、20:30）"), 0), 0u) << text::gbkToUtf8(said);
    EXPECT_NE(said.find(text::gbk("crontab -e")), std::string::npos);
    // A crontab line has the minute first and then the hour, so 20:30 each day is 30 20 * * *.
    EXPECT_NE(said.find("30 20 * * *"), std::string::npos) << text::gbkToUtf8(said);
}

TEST_F(WatchDialogs, CancelSavesNothing) {
    writeWatches(kWatches);
    RecordingView view;
    collector::CollectorState state;
    results::ColumnSnapshot snapshot;
    windowcore::WindowSession session(view, state, snapshot, dir.path(), settings::Addresses{});
    session.setCollectProgram(collect);
    // The boxes are filled in acceptably, so it is the answer false alone that keeps the watch
    // from being saved.
    view.watchAnswer = [](windowcore::WatchForm& form) {
        form.setText(Field::Name, "later");
        form.setText(Field::Schedule, "6h");
        return false;
    };
    session.saveWatchClicked();
    session.close();
    // The one watch left is morning, which was there before.
    EXPECT_EQ(readBack().watches.size(), 1u);
    EXPECT_FALSE(fs::exists(unit("later", ".timer")));
}

TEST_F(WatchDialogs, TheListShowsEachWatchAndEditRenamesAndReschedulesIt) {
    writeWatches(kWatches);
    RecordingView view;
    windowcore::WatchListModel watches = list(view);
    ASSERT_EQ(watches.rows().size(), 1u);
    // A reference into the model's rows, so it is used only up to the edit below, after which the
    // rows are asked for again.
    const std::vector<std::string>& row = watches.rows()[0];
    ASSERT_EQ(row.size(), windowcore::WatchListModel::captions().size());
    EXPECT_EQ(row[0], "morning");
    EXPECT_EQ(row[1], text::gbk("每 6 小时"));
    EXPECT_EQ(row[2], text::gbk("从未运行"));
    EXPECT_EQ(row[3], "-");
    EXPECT_FALSE(row[4].empty());
    // Row 1 lies one past the only row: the answer is an empty optional, not a form.
    EXPECT_FALSE(watches.editForm(1));

    // Given to the scheduler first, as 保存为定时采集… would have.
    {
        // Reading the list writes no units; this save does. Without it the checks at the end that
        // morning's units are gone would pass without proving anything.
        windowcore::WatchForm first = *watches.editForm(0);
        ASSERT_TRUE(first.save().saved);
    }
    ASSERT_TRUE(fs::exists(unit("morning", ".timer")));

    std::optional<windowcore::WatchForm> form = watches.editForm(0);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->title(), text::gbk("编辑定时采集"));
    EXPECT_EQ(form->text(Field::Name), "morning");
    EXPECT_EQ(form->text(Field::Schedule), "6h");
    EXPECT_FALSE(form->channelChecked(0)) << "boss";
    EXPECT_TRUE(form->channelChecked(1)) << "team";
    EXPECT_TRUE(form->problem(Field::Name).empty()) << "its own name is not taken";
    form->setText(Field::Name, text::gbk("早上"));
    form->setText(Field::Schedule, "07:15");
    // Channel 1 is team, the only one ticked, so the saved notify list must end up empty while
    // both channels stay in the file.
    form->setChannelChecked(1, false);
    // save() writes the file and the units; edited() takes its result to the list, which then
    // shows the new row and the message. Both steps are needed for the checks on rows and message
    // below.
    watches.edited(form->save());

    ASSERT_EQ(watches.rows().size(), 1u);
    EXPECT_EQ(watches.rows()[0][0], text::gbk("早上"));
    EXPECT_EQ(watches.rows()[0][1], text::gbk("每天 07:15"));
    EXPECT_EQ(watches.message().rfind(text::gbk("已保存定时采集“早上”"), 0), 0u) << text::gbkToUtf8(watches.message());
    const watch::WatchesFile file = readBack();
    ASSERT_EQ(file.watches.size(), 1u);
    EXPECT_EQ(file.watches[0].keywords, (std::vector<std::string>{text::gbk("连衣裙")})) << "the boxes it keeps stay";
    EXPECT_EQ(file.watches[0].searchBase, "http://127.0.0.1:1");
    EXPECT_TRUE(file.watches[0].notify.empty());
    EXPECT_EQ(file.channels.size(), 2u);
    // A new name means new unit files. A timer left under the old name would go on starting a
    // watch that the file no longer has.
    EXPECT_FALSE(fs::exists(unit("morning", ".timer")));
    EXPECT_FALSE(fs::exists(unit("morning", ".service")));
    EXPECT_NE(os::readWholeFile(unit(text::gbk("早上"), ".timer")).value_or("").find("07:15:00"), std::string::npos);
}

TEST_F(WatchDialogs, RemoveAsksThenTakesTheWatchAndOnlyItsUnits) {
    writeWatches(kWatches);
    RecordingView view;
    windowcore::WatchListModel watches = list(view);
    // Saved once unchanged so that morning has units to lose; otherwise their absence after the
    // removal would prove nothing.
    ASSERT_TRUE(watches.editForm(0)->save().saved);
    // A unit of the same name the user wrote by hand is not Kestrava's to remove.
    const fs::path foreign = unit("other", ".timer");
    ASSERT_TRUE(os::writeWholeFile(foreign, "[Timer]\nOnCalendar=daily\n"));

    // Only gives the text to ask with; the watch goes when remove() is called. For a row that does
    // not exist the question is empty, so there is nothing to ask.
    EXPECT_NE(watches.removeQuestion(0).find(text::gbk("删除定时采集“morning”")), std::string::npos);
    EXPECT_TRUE(watches.removeQuestion(3).empty());
    watches.remove(0);
    EXPECT_TRUE(watches.rows().empty());
    EXPECT_EQ(watches.message().rfind(text::gbk("已删除定时采集“morning”"), 0), 0u);
    EXPECT_TRUE(readBack().watches.empty());
    EXPECT_EQ(readBack().channels.size(), 2u);
    EXPECT_FALSE(fs::exists(unit("morning", ".timer")));
    EXPECT_FALSE(fs::exists(unit("morning", ".service")));
    EXPECT_TRUE(fs::exists(foreign));
}

// 立即运行 starts `kestrava-collect watch run NAME` (a Chinese name passes as UTF-8); the platform
// refuses every page, so each run fails and the table shows the outcome it recorded.
TEST_F(WatchDialogs, RunNowStartsTheCommandLineRunAndShowsItsOutcome) {
    // Appended after the last table, so its keys belong to the new watch and morning stays as it
    // is. This adds a watch with a Chinese name, a fixed time instead of an interval and no
    // channel to notify.
    writeWatches(kWatches + "\n[watch.\"晚上\"]\nkeywords = [\"衬衫\"]\nat = [\"20:30\"]\n"
                            "search_base = \"http://127.0.0.1:1\"\n");
    RecordingView view;
    windowcore::WatchListModel watches = list(view);
    ASSERT_EQ(watches.rows().size(), 2u);
    // The names are GBK, as in the rows they are compared with; only the trace text is turned into
    // UTF-8.
    for (const std::string& name : {std::string("morning"), text::gbk("晚上")}) {
        SCOPED_TRACE(text::gbkToUtf8(name));
        const auto found = std::find_if(watches.rows().begin(), watches.rows().end(),
                                        [&](const std::vector<std::string>& row) { return row[0] == name; });
        ASSERT_NE(found, watches.rows().end());
        const int row = static_cast<int>(found - watches.rows().begin());
        bool changed = false;
        watches.setChanged([&] { changed = true; });
        watches.run(row);
        EXPECT_FALSE(watches.canRun(row)) << "one run of a watch at a time";
        EXPECT_EQ(watches.rows()[row][3], text::gbk("正在运行…"));
        EXPECT_NE(watches.message().find(text::gbk("已开始运行定时采集“") + name), std::string::npos);
        // The run is a process of its own, and its end comes back through the post function given
        // to list(). Pumping lets the view carry out such calls until the flag is set; the checks
        // above therefore look at the row while the run still counts as going on.
        ASSERT_TRUE(view.pumpUntil([&] { return changed; }));
        EXPECT_TRUE(watches.canRun(row));
        EXPECT_NE(watches.rows()[row][2], text::gbk("从未运行"));
        // The window says the outcome in Chinese, as its other texts.
        EXPECT_EQ(watches.rows()[row][3].rfind(text::gbk("失败："), 0), 0u) << text::gbkToUtf8(watches.rows()[row][3]);
        EXPECT_NE(watches.message().find(text::gbk("运行未成功")), std::string::npos)
            << text::gbkToUtf8(watches.message());
    }
}

// 立即运行 from 定时采集, then the dialog closed: the run's end is said in status part 0 of the
// main window, with what the run recorded.
TEST_F(WatchDialogs, ARunEndingAfterTheDialogClosedIsSaidInTheStatusBar) {
    writeWatches(kWatches);
    RecordingView view;
    collector::CollectorState state;
    results::ColumnSnapshot snapshot;
    windowcore::WindowSession session(view, state, snapshot, dir.path(), settings::Addresses{});
    session.setCollectProgram(collect);
    session.watchesClicked();
    // The model is known only through the pointer the view recorded when the session showed the
    // list, so it is checked before being used.
    ASSERT_NE(view.watchListShown, nullptr);
    windowcore::WatchListModel& watches = *view.watchListShown;
    // As each window's dialog does while it is open, and undoes when it closes.
    watches.setChanged([] {});
    watches.run(0);
    // An empty function stands for the closed dialog. It is taken away after the run has started
    // and before its end is handled, which is the case where the status bar has to speak instead.
    watches.setChanged(nullptr);
    // Taken after the run was started, so that only a text set later, the one about its end,
    // finishes the wait.
    const std::string before = view.statusNow(0);
    ASSERT_TRUE(view.pumpUntil([&] { return view.statusNow(0) != before; }));
    const std::string said = view.statusNow(0);
    EXPECT_EQ(said, watches.message());
    // The prefix stops right after the opening bracket and its words, so the test does not depend
    // on which exit status the run ended with.
    EXPECT_EQ(said.rfind(text::gbk("定时采集“morning”运行未成功（退出状态 "), 0), 0u) << text::gbkToUtf8(said);
    EXPECT_NE(said.find(text::gbk("）：失败：")), std::string::npos)
        << "what the history recorded: " << text::gbkToUtf8(said);
    session.close();
}

TEST_F(WatchDialogs, RunNowWaitsForTheWindowsOwnRun) {
    writeWatches(kWatches);
    RecordingView view;
    // The true makes the model believe that the main window is collecting.
    windowcore::WatchListModel watches = list(view, true);
    watches.run(0);
    EXPECT_NE(watches.message().find(text::gbk("主窗口正在采集")), std::string::npos);
    // The refused start leaves no trace in the row, and the watch can still be run: the user may
    // simply try again once the window's own run is over.
    EXPECT_EQ(watches.rows()[0][3], "-");
    EXPECT_TRUE(watches.canRun(0));
}

} // namespace
