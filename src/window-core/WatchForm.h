#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "results/WindowPort.h"
#include "settings/Settings.h"
#include "watch/Watch.h"
#include "watch/WatchFile.h"

namespace windowcore {

/// What saving a watch from the window came to: whether it is in data/watches.toml, and the
/// line to say (GBK): where it went, the crontab line to add where systemd does not run, or
/// why it failed.
struct WatchSaved {
    bool saved = false;
    std::string message;
};

/// 保存为定时采集… and 编辑… of 定时采集 as a form: the name, the schedule and the channels the
/// user sets, the boxes it keeps (shown, not edited), why a value is refused, and what 确定
/// does: the watch written into data/watches.toml as `watch add` writes it and given to the
/// system's scheduler. Texts GBK.
class WatchForm {
public:
    /// The one-line boxes, in the dialog's order.
    enum class Field { Name, Schedule, AlertRules };
    static constexpr int kFieldCount = 3;
    static constexpr Field kFields[kFieldCount] = {Field::Name, Field::Schedule, Field::AlertRules};

    /// A form for a new watch of `draft` (its name and schedule empty), or for editing the watch
    /// `editedName` of the file (`draft` being that watch). `collectProgram` is the command-line
    /// program each scheduled run starts.
    WatchForm(std::filesystem::path programDirectory, std::filesystem::path collectProgram, watch::Watch draft,
              std::string editedName = {});

    /// A new watch of the main window's boxes as they are (keywords, criteria, shop choice) and
    /// the settings in force (address, pace, retries, proxy, cookie file: a relative name of the
    /// settings made whole from the data folder of `programDirectory`).
    static watch::Watch fromWindow(results::WindowPort& window, const settings::Settings& current,
                                   const std::filesystem::path& programDirectory);

    /// The dialog's title: 保存为定时采集 or 编辑定时采集.
    const std::string& title() const;
    /// A box's caption and its objectName ("watch.name", "watch.schedule", "watch.alerts").
    static const std::string& caption(Field field);
    static std::string objectName(Field field);
    /// The caption of the channels' group (通知渠道) and what it says when there are none.
    static const std::string& channelsCaption();
    static const std::string& noChannelsText();

    const std::string& text(Field field) const;
    /// The user typed into `field`: its whole text now.
    void setText(Field field, std::string text);
    /// Why `field`'s value is refused, to show under it; empty when accepted.
    std::string problem(Field field) const;

    /// The channels of data/watches.toml, by name (GBK), and whether the watch tells each.
    const std::vector<std::string>& channels() const { return m_channelCaptions; }
    bool channelChecked(std::size_t channel) const { return m_channelChecked.at(channel); }
    void setChannelChecked(std::size_t channel, bool checked);

    /// What the watch keeps of the boxes, one line per fact, shown under the boxes.
    std::vector<std::string> keptLines() const;
    /// Why the watch cannot be saved whatever the boxes say (no keywords, a watches file with a
    /// fault), shown under the kept lines; empty when none.
    std::string keptProblem() const;

    /// True when nothing is refused: 确定 is enabled then, and only then saves.
    bool valid() const;
    /// 确定: writes the watch (replacing the edited one) and gives it to the scheduler.
    WatchSaved save() const;

private:
    std::filesystem::path m_programDirectory;
    std::filesystem::path m_collectProgram;
    watch::Watch m_draft;
    std::string m_editedName;
    watch::WatchesFile m_file;
    std::string m_texts[kFieldCount];
    std::vector<std::string> m_channelNames; // as the file names them
    std::vector<std::string> m_channelCaptions;
    std::vector<bool> m_channelChecked;
};

/// The rules of an alert-rules box ("price-down:10 new", "price-down:10,new"), in order: the
/// texts between spaces, tabs and commas, each one rule as `watch add --alert` takes it.
std::vector<std::string> alertRulesOf(const std::string& typed);

/// "每 6 小时", "每天 08:30、20:30": a schedule as the windows show it (GBK).
std::string scheduleCaption(const watch::Schedule& schedule);

} // namespace windowcore
