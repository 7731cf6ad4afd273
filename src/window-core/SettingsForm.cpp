/*
 * Holds the settings dialog's values as one text per row, in the order of settingsFields(). The
 * constructor fills the texts from the current settings, setters replace them as the user edits,
 * problem() and valid() check them, and values() turns them back into settings. A row's index is
 * the link between the field table and the texts, so both must keep the same length and order.
 */
#include "window-core/SettingsForm.h"

#include "os/PathText.h"
#include "text/Codepage.h"

namespace windowcore {

const std::vector<SettingsField>& settingsFields() {
    // Built once on first use and unchanged afterwards, so row indexes stay valid for the whole
    // run.
    static const std::vector<SettingsField> fields = [] {
        std::vector<SettingsField> rows;
        for (const settings::Key key : settings::kKeys) {
            FieldKind kind =
                settings::keyInfo(key).kind == settings::Kind::Switch ? FieldKind::Switch : FieldKind::Text;
            // A file the programs read: picked with a button beside its box.
            if (key == settings::Key::CookiesFile)
                kind = FieldKind::File;
            rows.push_back({kind, key, settings::keyPath(key), settings::keyCaption(key)});
            // The password has no settings key, so it gets a row by hand; that shifts each later
            // key's row one past its place in kKeys.
            if (key == settings::Key::ProxyUser)
                rows.push_back({FieldKind::Password, std::nullopt, "proxy.password", settings::proxyPasswordCaption()});
        }
        return rows;
    }();
    return fields;
}

const std::string& fileChooserCaption() {
    static const std::string caption = text::gbk("选择…");
    return caption;
}

const std::vector<listtools::TableFileType>& fileChooserTypes() {
    static const std::vector<listtools::TableFileType> types = {{text::gbk("Cookie 文件（*.txt）"), "txt"},
                                                                {text::gbk("所有文件（*.*）"), "*"}};
    return types;
}

SettingsForm::SettingsForm(const settings::Settings& current) {
    for (const SettingsField& field : settingsFields())
        m_texts.push_back(field.key ? settings::valueText(current, *field.key) : current.proxy.password);
}

std::size_t SettingsForm::fieldOf(settings::Key key) {
    const std::vector<SettingsField>& rows = settingsFields();
    for (std::size_t field = 0; field < rows.size(); ++field)
        if (rows[field].key == key)
            return field;
    // The row count stands for "not found". text() answers an empty string for it, and setText()
    // ignores it.
    return rows.size();
}

std::size_t SettingsForm::passwordField() {
    const std::vector<SettingsField>& rows = settingsFields();
    for (std::size_t field = 0; field < rows.size(); ++field)
        if (rows[field].kind == FieldKind::Password)
            return field;
    return rows.size();
}

const std::string& SettingsForm::text(std::size_t field) const {
    // A static string, because the function returns a reference that must outlive the call.
    static const std::string none;
    return field < m_texts.size() ? m_texts[field] : none;
}

void SettingsForm::setText(std::size_t field, std::string text) {
    if (field < m_texts.size())
        m_texts[field] = std::move(text);
}

void SettingsForm::setChosenFile(std::size_t field, const std::filesystem::path& file) {
    // The path goes through UTF-8 into GBK, the encoding the rows hold; chooserFolder() goes the
    // opposite way.
    setText(field, text::utf8ToGbk(os::utf8Path(file)));
}

std::filesystem::path SettingsForm::chooserFolder(std::size_t field) const {
    const std::string utf8 = text::gbkToUtf8(text(field));
    // Building the path from char8_t makes the library read the bytes as UTF-8 instead of the
    // system's narrow encoding.
    const std::filesystem::path named(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
    // A relative name such as "cookies.txt" gives an empty path, since its folder would depend on
    // the working directory.
    return named.is_absolute() ? named.parent_path() : std::filesystem::path();
}

void SettingsForm::setChecked(std::size_t field, bool checked) {
    // The exact words matter: checked() compares the text with "true".
    setText(field, checked ? "true" : "false");
}

std::string SettingsForm::problem(std::size_t field) const {
    if (field >= m_texts.size())
        return {};
    const SettingsField& row = settingsFields()[field];
    // Only rows with a key are checked; the password is accepted whatever it holds.
    return row.key ? settings::problemWith(*row.key, m_texts[field]) : std::string();
}

bool SettingsForm::valid() const {
    for (std::size_t field = 0; field < m_texts.size(); ++field)
        if (!problem(field).empty())
            return false;
    return true;
}

settings::Settings SettingsForm::values() const {
    // Starting from the defaults gives a complete object, over which each row's text is then laid.
    // The settings passed to the constructor are not kept, so a setting without a row would come
    // back as its default.
    settings::Settings values = settings::defaults();
    const std::vector<SettingsField>& rows = settingsFields();
    for (std::size_t field = 0; field < rows.size(); ++field) {
        if (rows[field].key)
            settings::setValue(values, *rows[field].key, m_texts[field]);
        else if (rows[field].kind == FieldKind::Password)
            values.proxy.password = m_texts[field];
    }
    return values;
}

} // namespace windowcore
