// 设置… as a form, as both windows draw it: its rows, what each holds, the refusals and the
// values it answers.
#include "window-core/SettingsForm.h"

#include <cctype>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "text/Codepage.h"

namespace {

using settings::Key;
using windowcore::FieldKind;
using windowcore::SettingsForm;

std::size_t row(Key key) {
    return SettingsForm::fieldOf(key);
}

TEST(SettingsFormTest, EveryKeyHasOneRowInTheFileOrderWithThePasswordAfterTheUser) {
    const std::vector<windowcore::SettingsField>& fields = windowcore::settingsFields();
    ASSERT_EQ(fields.size(), settings::kKeys.size() + 1);
    std::size_t at = 0;
    std::set<std::string> names;
    for (const Key key : settings::kKeys) {
        ASSERT_EQ(fields[at].key, key);
        EXPECT_EQ(fields[at].name, settings::keyPath(key));
        EXPECT_EQ(fields[at].caption, settings::keyCaption(key));
        EXPECT_EQ(fields[at].kind == FieldKind::Switch, settings::keyInfo(key).kind == settings::Kind::Switch);
        names.insert(fields[at].name);
        ++at;
        if (key == Key::ProxyUser) {
            EXPECT_EQ(fields[at].kind, FieldKind::Password);
            EXPECT_FALSE(fields[at].key.has_value());
            EXPECT_EQ(fields[at].name, "proxy.password");
            EXPECT_EQ(fields[at].caption, text::gbk("代理密码（不保存）"));
            EXPECT_EQ(SettingsForm::passwordField(), at);
            names.insert(fields[at].name);
            ++at;
        }
    }
    EXPECT_EQ(names.size(), fields.size());
}

TEST(SettingsFormTest, OpensWithTheValuesInForceTheirTextsAndSwitchesAsTrueOrFalse) {
    settings::Settings current = settings::defaults();
    current.pace.intervalMs = 1500;
    current.proxy.user = text::gbk("代理人");
    current.proxy.password = "secret";
    current.history.keep = false;
    const SettingsForm form(current);
    for (const Key key : settings::kKeys)
        EXPECT_EQ(form.text(row(key)), settings::valueText(current, key)) << settings::keyPath(key);
    EXPECT_EQ(form.text(row(Key::IntervalMs)), "1500");
    EXPECT_EQ(form.text(row(Key::HistoryKeep)), "false");
    EXPECT_FALSE(form.checked(row(Key::HistoryKeep)));
    EXPECT_EQ(form.text(SettingsForm::passwordField()), "secret");
    EXPECT_TRUE(form.valid());
    for (std::size_t field = 0; field < form.fields().size(); ++field) {
        EXPECT_EQ(form.problem(field), "") << field;
    }
}

struct RefusedCase {
    const char* name;
    Key key;
    const char* typed;  // UTF-8
    const char* reason; // UTF-8, a part of the reason shown
};

const RefusedCase kRefused[] = {
    {"letters", Key::IntervalMs, "abc", "须为0到600000之间的整数"},
    {"letters after digits", Key::IntervalMs, "15x", "须为0到600000之间的整数"},
    {"above the most", Key::JitterMs, "600001", "须为0到600000之间的整数"},
    {"retries above ten", Key::Retries, "11", "须为0到10之间的整数"},
    {"negative", Key::RetryWaitMs, "-1", "须为0到60000之间的整数"},
    {"empty keep days", Key::HistoryKeepDays, "", "须为0到36500之间的整数"},
    {"address without scheme", Key::SearchBase, "search.test", "须为以http://或https://开头、带主机名的地址"},
    {"address without host", Key::KeywordBase, "http://", "须为以http://或https://开头、带主机名的地址"},
    {"address with a user part", Key::KeywordBase, "http://me:pw@item.example", "地址中不能含用户名或密码"},
    {"proxy of another scheme", Key::ProxyUrl, "ftp://p.test", "socks5://"},
    {"proxy with a password", Key::ProxyUrl, "http://bob:pw@p.test:3128", "KESTRAVA_PROXY_PASSWORD"},
};

class SettingsFormRefusalTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(SettingsFormRefusalTest, IsRefusedWithItsReasonUntilTheValueBeforeIsBack) {
    const RefusedCase& c = GetParam();
    const settings::Settings current = settings::defaults();
    SettingsForm form(current);
    form.setText(row(c.key), text::gbk(c.typed));
    const std::string reason = form.problem(row(c.key));
    EXPECT_NE(reason.find(text::gbk(c.reason)), std::string::npos) << text::gbkToUtf8(reason);
    EXPECT_EQ(reason, settings::problemWith(c.key, text::gbk(c.typed)));
    // The reason never repeats what was typed (a password typed into an address stays unseen).
    if (std::string(c.typed).find("pw") != std::string::npos) {
        EXPECT_EQ(reason.find("pw"), std::string::npos);
    }
    EXPECT_FALSE(form.valid());
    for (std::size_t field = 0; field < form.fields().size(); ++field) {
        if (field != row(c.key)) {
            EXPECT_EQ(form.problem(field), "") << field;
        }
    }
    form.setText(row(c.key), settings::valueText(current, c.key));
    EXPECT_EQ(form.problem(row(c.key)), "");
    EXPECT_TRUE(form.valid());
}

INSTANTIATE_TEST_SUITE_P(Values, SettingsFormRefusalTest, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(SettingsFormTest, ThePasswordAndSwitchesAreNeverRefused) {
    SettingsForm form(settings::defaults());
    form.setText(SettingsForm::passwordField(), "\n http://x:y@z ");
    form.setChecked(row(Key::HistoryKeep), false);
    EXPECT_EQ(form.problem(SettingsForm::passwordField()), "");
    EXPECT_EQ(form.problem(row(Key::HistoryKeep)), "");
    EXPECT_TRUE(form.valid());
}

TEST(SettingsFormTest, AnswersTheValuesTypedWithThePassword) {
    SettingsForm form(settings::defaults());
    const auto type = [&](Key key, const char* utf8) { form.setText(row(key), text::gbk(utf8)); };
    type(Key::SearchBase, "https://search.test:8443");
    type(Key::KeywordBase, "http://keywords.test");
    type(Key::IntervalMs, "1200");
    type(Key::JitterMs, "300");
    type(Key::Retries, "4");
    type(Key::RetryWaitMs, "2500");
    type(Key::ProxyUrl, "socks5://127.0.0.1:1080");
    type(Key::ProxyUser, "代理人");
    type(Key::HistoryKeepDays, "7");
    form.setChecked(row(Key::HistoryKeep), false);
    form.setText(SettingsForm::passwordField(), text::gbk("密码pw"));
    ASSERT_TRUE(form.valid());
    const settings::Settings v = form.values();
    EXPECT_EQ(v.platform.searchBase, "https://search.test:8443");
    EXPECT_EQ(v.platform.keywordBase, "http://keywords.test");
    EXPECT_EQ(v.pace.intervalMs, 1200);
    EXPECT_EQ(v.pace.jitterMs, 300);
    EXPECT_EQ(v.pace.retries, 4);
    EXPECT_EQ(v.pace.retryWaitMs, 2500);
    EXPECT_EQ(v.proxy.url, "socks5://127.0.0.1:1080");
    EXPECT_EQ(v.proxy.user, text::gbk("代理人"));
    EXPECT_EQ(v.proxy.password, text::gbk("密码pw"));
    EXPECT_FALSE(v.history.keep);
    EXPECT_EQ(v.history.keepDays, 7);
}

TEST(SettingsFormTest, TheCookieFileIsAFileRowWhosePickTheBoxHolds) {
    for (const windowcore::SettingsField& field : windowcore::settingsFields())
        EXPECT_EQ(field.kind == FieldKind::File, field.key == Key::CookiesFile) << field.name;
    EXPECT_EQ(windowcore::fileChooserCaption(), text::gbk("选择…"));
    ASSERT_EQ(windowcore::fileChooserTypes().size(), 2u);
    EXPECT_EQ(windowcore::fileChooserTypes()[0].suffix, "txt");

    SettingsForm form(settings::defaults());
    const std::size_t cookies = row(Key::CookiesFile);
    EXPECT_EQ(form.chooserFolder(cookies), std::filesystem::path());
    const std::filesystem::path picked = std::filesystem::temp_directory_path() / "cookies.txt";
    form.setChosenFile(cookies, picked);
    EXPECT_EQ(form.text(cookies), text::utf8ToGbk(picked.string()));
    EXPECT_EQ(form.chooserFolder(cookies), picked.parent_path());
    EXPECT_EQ(form.values().identity.cookiesFile, form.text(cookies));
    // A name alone is looked for beside the settings: the dialog opens where it likes.
    form.setText(cookies, "cookies.txt");
    EXPECT_EQ(form.chooserFolder(cookies), std::filesystem::path());
}

TEST(SettingsFormTest, TheReasonColourIsADarkRed) {
    EXPECT_EQ(windowcore::kReasonColour, 0xC00000u);
}

} // namespace
