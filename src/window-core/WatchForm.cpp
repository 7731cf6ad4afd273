/*
 * Backs a dialog that turns search criteria into a scheduled watch, or changes one already saved.
 * The constructor fills the boxes and channel ticks from a draft and reads the watches file once;
 * problem() and keptProblem() judge the form against that reading, and valid() combines them.
 * save() reads the file afresh, writes the new content and hands the watch to the system's
 * scheduler, so a form left open for long still builds on the current file. Texts are GBK here,
 * while channel names and scheduler messages arrive as UTF-8 and are converted where shown.
 */
#include "window-core/WatchForm.h"

#include <optional>
#include <utility>
#include <variant>

#include "alerts/AlertRule.h"
#include "os/PathText.h"
#include "os/ProgramDirectory.h"
#include "os/WholeFile.h"
#include "results/CriteriaTexts.h"
#include "text/Codepage.h"
#include "text/GbkText.h"
#include "watch/SchedulerRegistration.h"
#include "window-core/WindowLayout.h"

namespace windowcore {
namespace {

std::string inQuotes(const std::string& name) {
    return text::gbk("“") + name + text::gbk("”");
}

// Reads the schedule box: "6h", "30m", "1d" or times of the day "08:30,20:30".
std::optional<watch::Schedule> scheduleOf(const std::string& typed) {
    // The parsers' reason is dropped: callers need to know whether the text parses, and problem()
    // has its own Chinese wording. A colon decides the parser, so "08:30" is read as a time of day
    // and "6h" as an interval.
    std::string reason;
    const std::string trimmed = text::trimSpaces(typed);
    return trimmed.find(':') != std::string::npos ? watch::parseAt(trimmed, reason)
                                                  : watch::parseEvery(trimmed, reason);
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string whole;
    for (const std::string& part : parts)
        whole += (whole.empty() ? "" : separator) + part;
    return whole;
}

// Where the scheduler put it, or what the user still has to do (the crontab line).
std::string schedulerText(const watch::SchedulerOutcome& outcome) {
    // Failure is asked first, since the texts below all speak of a registration that went through.
    if (!outcome.succeeded())
        return text::gbk("，但未能交给系统的定时程序：") + text::utf8ToGbk(outcome.detail);
    if (outcome.kind == watch::SchedulerOutcome::Kind::NoSystemd) {
        // Closing line breaks are cut before the split, so they cannot leave an empty last entry
        // and a stray separator. The remaining lines are put on one line because the message is
        // shown as a single sentence.
        std::string lines = text::utf8ToGbk(outcome.crontab);
        while (!lines.empty() && lines.back() == '\n')
            lines.pop_back();
        return text::gbk("；systemd 未运行，定时器未启用，请用 crontab -e 加入：") +
               joined(text::split(lines, "\n"), text::gbk("；"));
    }
    if (outcome.scheduler == watch::SchedulerOutcome::Scheduler::ScheduledTask)
        return text::gbk("，已在任务计划程序中创建任务") + inQuotes(text::utf8ToGbk(outcome.made.front()));
    return text::gbk("，已启用 systemd 定时器");
}

} // namespace

// The file is read in the initializer list from m_programDirectory, which works because that
// member is declared before m_file. The body must use m_draft: the parameter `draft` has been
// moved from by then.
WatchForm::WatchForm(std::filesystem::path programDirectory, std::filesystem::path collectProgram, watch::Watch draft,
                     std::string editedName)
    : m_programDirectory(std::move(programDirectory)), m_collectProgram(std::move(collectProgram)),
      m_draft(std::move(draft)), m_editedName(std::move(editedName)),
      m_file(watch::readWatchesFile(watch::watchesFile(m_programDirectory))) {
    m_texts[static_cast<int>(Field::Name)] = m_draft.name;
    // A positive everyMinutes marks an interval schedule; otherwise the times of day count. Times
    // 510 and 1230 fill the box with "08:30,20:30", and a draft with neither leaves it empty.
    if (m_draft.schedule.everyMinutes > 0)
        m_texts[static_cast<int>(Field::Schedule)] = watch::everyText(m_draft.schedule.everyMinutes);
    else {
        std::vector<std::string> times;
        for (const int minutes : m_draft.schedule.atMinutes)
            times.push_back(watch::clockText(minutes));
        m_texts[static_cast<int>(Field::Schedule)] = joined(times, ",");
    }
    // The space is one of the separators alertRulesOf() splits at, so a box left untouched gives
    // the same rules back on saving.
    m_texts[static_cast<int>(Field::AlertRules)] = joined(m_draft.alertRules, " ");
    // The three channel vectors grow together and share one index: the name as the file has it for
    // saving, its GBK caption for the window, and the tick. A name in the draft's notify list that
    // no channel of the file bears gets no entry here, and so is not saved again.
    for (const notify::Channel& channel : m_file.channels) {
        m_channelNames.push_back(channel.name);
        m_channelCaptions.push_back(text::utf8ToGbk(channel.name));
        bool told = false;
        for (const std::string& name : m_draft.notify)
            told = told || name == channel.name;
        m_channelChecked.push_back(told);
    }
}

// Name and schedule stay unset, as the user gives them in the form; everything else of the search
// is fixed here.
watch::Watch WatchForm::fromWindow(results::WindowPort& window, const settings::Settings& current,
                                   const std::filesystem::path& programDirectory) {
    watch::Watch draft;
    // One keyword a line; blank lines are skipped and the spaces around a keyword dropped, so " 手机
    // " is kept as "手机".
    for (const std::string& keyword : text::split(window.boxText(results::Box::SearchKeywords), "\r\n"))
        if (!text::trimSpaces(keyword).empty())
            draft.keywords.emplace_back(text::trimSpaces(keyword));
    draft.criteria = results::criteriaTexts(window);
    draft.shop = results::shopTypeOfSelection(window.shopTypeSelection());
    draft.searchBase = current.platform.searchBase;
    draft.intervalMs = current.pace.intervalMs;
    draft.jitterMs = current.pace.jitterMs;
    draft.retries = current.pace.retries;
    draft.proxy = current.proxy.url;
    draft.proxyUser = current.proxy.user;
    if (!current.identity.cookiesFile.empty()) {
        // Whole, as `watch add` keeps it: a scheduled run starts in another folder, and a name
        // of the settings counts from data/.
        const std::string utf8Name = text::gbkToUtf8(current.identity.cookiesFile);
        // Built from a u8string so that the bytes are taken as UTF-8 on every platform; a plain
        // std::string would be read in the system's own narrow encoding, which on Windows need not
        // be UTF-8.
        std::filesystem::path file(std::u8string(utf8Name.begin(), utf8Name.end()));
        if (file.is_relative())
            file = os::dataFolder(programDirectory) / file;
        draft.cookiesFile = os::utf8Path(file);
    }
    return draft;
}

const std::string& WatchForm::title() const {
    static const std::string saving = text::gbk("保存为定时采集");
    static const std::string editing = text::gbk("编辑定时采集");
    return m_editedName.empty() ? saving : editing;
}

const std::string& WatchForm::caption(Field field) {
    // Indexed by the enum's value, so the order must follow Field, here as in objectName().
    static const std::string captions[kFieldCount] = {text::gbk("名称"),
                                                      text::gbk("定时（6h、30m、1d 或 08:30,20:30）"),
                                                      text::gbk("提醒规则（如 price-down:10 new）")};
    return captions[static_cast<int>(field)];
}

std::string WatchForm::objectName(Field field) {
    static const char* const names[kFieldCount] = {"watch.name", "watch.schedule", "watch.alerts"};
    return names[static_cast<int>(field)];
}

const std::string& WatchForm::channelsCaption() {
    static const std::string caption = text::gbk("通知渠道");
    return caption;
}

const std::string& WatchForm::noChannelsText() {
    static const std::string none = text::gbk("data/watches.toml 中没有定义通知渠道（[channel.名称]）");
    return none;
}

const std::string& WatchForm::text(Field field) const {
    return m_texts[static_cast<int>(field)];
}

void WatchForm::setText(Field field, std::string typed) {
    m_texts[static_cast<int>(field)] = std::move(typed);
}

// Gives the first reason found, so the checks run from the plainest to the most specific. save()
// relies on this having accepted all three boxes.
std::string WatchForm::problem(Field field) const {
    const std::string& typed = text(field);
    if (field == Field::Name) {
        if (typed.empty())
            return text::gbk("请填写名称");
        if (!watch::nameProblem(typed).empty())
            return text::gbk("名称只能由字母、数字、汉字、- 和 _ 组成，最长 64 字节");
        // The edited watch may keep its own name, which is in the file already; a new watch has an
        // empty m_editedName, so any name found there is refused.
        if (typed != m_editedName && m_file.watchNamed(typed) != nullptr)
            return text::gbk("已有同名的定时采集");
        return {};
    }
    // An empty box gives no rules, the loop does not run, and the value is accepted: alerts are
    // optional.
    if (field == Field::AlertRules) {
        // The command line's own reader, so a rule the window takes is one `watch add --alert` takes.
        for (const std::string& rule : alertRulesOf(typed)) {
            const auto parsed = alerts::readRule(rule);
            if (const alerts::RuleRefusal* refusal = std::get_if<alerts::RuleRefusal>(&parsed))
                return text::gbk("提醒规则") + inQuotes(rule) + text::gbk("无效：") + alerts::refusalChinese(*refusal) +
                       text::gbk(
                           "（可用 rate-up:点数、commission-up:百分比、price-down:百分比、price-low、back:天数、new）");
        }
        return {};
    }
    // An empty box is told apart from a wrong one, so that a new form asks for a value rather than
    // calling it invalid.
    if (text::trimSpaces(typed).empty())
        return text::gbk("请填写定时：间隔如 6h、30m、1d，或每天的时刻如 08:30,20:30");
    if (!scheduleOf(typed))
        return text::gbk("定时无效：间隔须整除一小时或一天（30m、6h、1d），时刻写作 08:30,20:30");
    return {};
}

// at() throws std::out_of_range for an index past the channels; valid ones run from 0 to
// channels().size() - 1.
void WatchForm::setChannelChecked(std::size_t channel, bool checked) {
    m_channelChecked.at(channel) = checked;
}

// Reads m_draft, which stays as it was constructed, so the lines do not change while the user
// types.
std::vector<std::string> WatchForm::keptLines() const {
    const results::CriteriaTexts& criteria = m_draft.criteria;
    std::vector<std::string> lines = {
        text::gbk("搜索关键词：") + joined(m_draft.keywords, text::gbk("、")),
        text::gbk("佣金比率 ") + criteria.rateLow + "-" + criteria.rateHigh + text::gbk("，月销量 ") +
            criteria.monthlySales + text::gbk("，每个关键词 ") + criteria.pages + text::gbk(" 页，剩余天数 ") +
            criteria.daysLeft + text::gbk("，单价 ") + criteria.priceLow + "-" + criteria.priceHigh + text::gbk("，") +
            shopEntries().at(static_cast<std::size_t>(results::selectionOfShopType(m_draft.shop)))};
    return lines;
}

std::string WatchForm::keptProblem() const {
    if (const std::optional<watch::FileProblem>& fault = m_file.problem) {
        std::string where = text::gbk("data/watches.toml 有误");
        if (fault->line > 0)
            where += text::gbk("（第 ") + std::to_string(fault->line) + text::gbk(" 行");
        if (!fault->key.empty())
            where += text::gbk("，") + fault->key;
        if (fault->line > 0)
            where += text::gbk("）");
        return where + text::gbk("：") + text::utf8ToGbk(fault->reason);
    }
    if (m_draft.keywords.empty())
        return text::gbk("主窗口的搜索关键词为空：定时采集需要至少一个关键词");
    return {};
}

// Works everything out anew on each call, so it can be asked after every edit without any state to
// keep in step.
bool WatchForm::valid() const {
    for (const Field field : kFields)
        if (!problem(field).empty())
            return false;
    return keptProblem().empty();
}

// Refuses an invalid form with saved false and an empty message. After that the order is file
// first, scheduler second, so nothing is scheduled that could not be written.
WatchSaved WatchForm::save() const {
    WatchSaved result;
    if (!valid())
        return result;
    watch::Watch saved = m_draft;
    saved.name = text(Field::Name);
    // The optional can be dereferenced unchecked because valid() has just parsed the same text.
    saved.schedule = *scheduleOf(text(Field::Schedule));
    // The ticks replace the draft's list altogether; kept, an unticked channel would still be
    // told.
    saved.notify.clear();
    for (std::size_t channel = 0; channel < m_channelNames.size(); ++channel)
        if (m_channelChecked[channel])
            saved.notify.push_back(m_channelNames[channel]);
    saved.alertRules = alertRulesOf(text(Field::AlertRules));

    // Read again: the file may have changed since the dialog opened (a `watch add` meanwhile).
    const std::filesystem::path file = watch::watchesFile(m_programDirectory);
    const watch::WatchesFile now = watch::readWatchesFile(file);
    // Points into `now`, which must therefore live until the old watch is unscheduled below. It is
    // null for a new watch, and also when the edited one has left the file meanwhile; the watch is
    // then simply added.
    const watch::Watch* edited = m_editedName.empty() ? nullptr : now.watchNamed(m_editedName);
    // From here an empty `content` means failure, and each step runs only if the one before gave a
    // text. The edited watch is removed before the new one is added, so that saving under an
    // unchanged name does not meet its own old entry.
    std::optional<std::string> content = now.text;
    if (now.problem)
        content.reset();
    if (content && edited != nullptr)
        content = watch::withWatchRemoved(*content, m_editedName);
    if (content)
        content = watch::withWatchAdded(*content, saved);
    if (!content) {
        result.message = text::gbk("无法把定时采集") + inQuotes(saved.name) + text::gbk("写入 data/watches.toml");
        return result;
    }
    // The error is ignored on purpose: if the folder cannot be made, the write below fails and
    // reports it.
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    if (!os::writeWholeFile(file, *content)) {
        result.message = text::gbk("无法写入 data/watches.toml");
        return result;
    }
    // Set before the scheduler is asked: the watch is in the file from now on, and a scheduler
    // failure changes the message but not this flag.
    result.saved = true;
    // The edited watch's timer or task goes first: its name or schedule may have changed.
    std::string takenBack;
    // A failed removal does not stop the new registration; it is remembered and told at the end of
    // the message.
    if (edited != nullptr) {
        const watch::SchedulerOutcome removed = watch::unscheduleWatch(*edited);
        if (!removed.succeeded())
            takenBack = text::gbk("；原定时未能删除：") + text::utf8ToGbk(removed.detail);
    }
    const watch::SchedulerOutcome outcome = watch::scheduleWatch(m_collectProgram, file, saved);
    result.message = text::gbk("已保存定时采集") + inQuotes(saved.name) + text::gbk("（") +
                     scheduleCaption(saved.schedule) + text::gbk("）") + schedulerText(outcome) + takenBack;
    return result;
}

std::vector<std::string> alertRulesOf(const std::string& typed) {
    // Spaces and commas are ASCII bytes, never the second byte of a GBK character.
    std::vector<std::string> rules;
    std::string rule;
    // The added space ends the last rule, so no extra step is needed after the loop.
    // "price-down:10, new" gives "price-down:10" at the comma, nothing at the space after it, and
    // "new" at the added one.
    for (const char c : typed + " ") {
        if (c == ' ' || c == '\t' || c == ',') {
            if (!rule.empty())
                rules.push_back(std::move(rule));
            // Needed after the move as well, since a moved-from string has no specified content.
            rule.clear();
        } else {
            rule += c;
        }
    }
    return rules;
}

std::string scheduleCaption(const watch::Schedule& schedule) {
    // The widest unit is tried first: 1440 minutes also divide by 60 and would otherwise read 每 24
    // 小时. So 1440 gives 每天, 360 gives 每 6 小时 and 30 gives 每 30 分钟.
    if (schedule.everyMinutes > 0) {
        if (schedule.everyMinutes % (24 * 60) == 0)
            return text::gbk("每天");
        if (schedule.everyMinutes % 60 == 0)
            return text::gbk("每 ") + std::to_string(schedule.everyMinutes / 60) + text::gbk(" 小时");
        return text::gbk("每 ") + std::to_string(schedule.everyMinutes) + text::gbk(" 分钟");
    }
    std::vector<std::string> times;
    for (const int minutes : schedule.atMinutes)
        times.push_back(watch::clockText(minutes));
    return text::gbk("每天 ") + joined(times, text::gbk("、"));
}

} // namespace windowcore
