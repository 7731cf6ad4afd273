// The Windows build sends no e-mail: an e-mail channel answers that it was not told, says why
// and what to use instead, and never reaches the network.
#include <gtest/gtest.h>

#include "notify/ChannelSend.h"

namespace {

TEST(EmailRefusedTest, AnEmailChannelIsNotToldAndSaysWhatToUseInstead) {
    notify::Channel channel;
    channel.name = "mail";
    channel.kind = notify::ChannelKind::Email;
    channel.smtpUrl = "smtp://127.0.0.1:1";
    channel.from = "kestrava@example.test";
    channel.to = {"team@example.test"};
    channel.passwordVariable = "KESTRAVA_TEST_SMTP_PASSWORD";
    notify::SendSettings settings;
    settings.secret = [](const std::string&) -> std::optional<std::string> { return "pass-Word-77"; };
    notify::Message message;
    message.watchName = "w";
    const notify::SendResult result = notify::sendMessage(channel, message, settings);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.answer.find("sends no e-mail"), std::string::npos) << result.answer;
    EXPECT_NE(result.answer.find("command channel"), std::string::npos) << result.answer;
    EXPECT_EQ(result.answer.find("pass-Word-77"), std::string::npos);
}

} // namespace
