#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "listtools/TableActions.h"
#include "settings/Settings.h"

namespace windowcore {

/// How a row of 设置… is drawn and read.
enum class FieldKind {
    Text,     // a one-line box checked as it is typed, its reason under it
    Switch,   // a check box: "true" when ticked, "false" otherwise; never refused
    Password, // a one-line box that never shows what is typed; never refused, never saved
    File,     // a one-line box with a button beside it that picks a file to read
};

/// One row of 设置…, in the order the dialog shows them.
struct SettingsField {
    FieldKind kind = FieldKind::Text;
    /// The settings key the row edits; none for the proxy password.
    std::optional<settings::Key> key;
    std::string name;    // the box's objectName and tooltip: "pace.retries", "proxy.password"
    std::string caption; // GBK: 商品搜索地址, ...
};

/// Every row of 设置…: each key of the settings file in the file's order, the proxy password right
/// after the proxy user. A key is given its row here once; both windows draw this list.
const std::vector<SettingsField>& settingsFields();

/// The caption of a File row's button (GBK): 选择…
const std::string& fileChooserCaption();
/// The file types its open dialog lists, the first selected (GBK captions): the cookie files
/// (*.txt), then every file (suffix "*").
const std::vector<listtools::TableFileType>& fileChooserTypes();

/// The colour of a refusal's reason, 0xRRGGBB: a dark red.
inline constexpr std::uint32_t kReasonColour = 0xC00000;

/// 设置… as a form: what each row holds (GBK, as typed), why a value is refused and whether the
/// whole can be accepted. The windows put what the user types into it and show what it answers.
class SettingsForm {
public:
    /// A form holding `current` (the proxy password included).
    explicit SettingsForm(const settings::Settings& current);

    /// The rows, as settingsFields().
    const std::vector<SettingsField>& fields() const { return settingsFields(); }
    /// The row that edits `key`; fields().size() for none.
    static std::size_t fieldOf(settings::Key key);
    /// The proxy password's row.
    static std::size_t passwordField();

    /// What row `field` holds: the text of a box, "true" or "false" for a switch.
    const std::string& text(std::size_t field) const;
    bool checked(std::size_t field) const { return text(field) == "true"; }
    /// The user typed into row `field`: its whole text now (GBK).
    void setText(std::size_t field, std::string text);
    /// The user picked `file` with row `field`'s button: the row holds its name (GBK).
    void setChosenFile(std::size_t field, const std::filesystem::path& file);
    /// Where row `field`'s open dialog starts: the folder of the file it names when that name is
    /// whole; empty (the dialog's own choice) otherwise.
    std::filesystem::path chooserFolder(std::size_t field) const;
    /// The user ticked (or cleared) the switch of row `field`.
    void setChecked(std::size_t field, bool checked);

    /// Why row `field`'s value is refused (GBK), to show under it; empty when it is accepted.
    std::string problem(std::size_t field) const;
    /// True when no row is refused: 确定 is enabled then, and only then takes the values.
    bool valid() const;
    /// The values the rows hold, the password among them; only meaningful while valid().
    settings::Settings values() const;

private:
    std::vector<std::string> m_texts; // by row
};

} // namespace windowcore
