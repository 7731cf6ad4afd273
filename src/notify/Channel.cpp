#include "notify/Channel.h"

namespace notify {
namespace {

struct KindName {
    ChannelKind kind;
    const char* name;
};
constexpr KindName kKindNames[] = {
    {ChannelKind::WeCom, "wecom"},     {ChannelKind::DingTalk, "dingtalk"}, {ChannelKind::Feishu, "feishu"},
    {ChannelKind::Webhook, "webhook"}, {ChannelKind::Email, "email"},       {ChannelKind::Command, "command"},
};

} // namespace

const char* kindName(ChannelKind kind) {
    for (const KindName& entry : kKindNames)
        if (entry.kind == kind)
            return entry.name;
    return "";
}

bool kindNamed(std::string_view name, ChannelKind& kind) {
    for (const KindName& entry : kKindNames)
        if (name == entry.name) {
            kind = entry.kind;
            return true;
        }
    return false;
}

std::string defaultUrl(ChannelKind kind) {
    switch (kind) {
    case ChannelKind::WeCom:
        return "https://qyapi.weixin.qq.com/cgi-bin/webhook/send";
    case ChannelKind::DingTalk:
        return "https://oapi.dingtalk.com/robot/send";
    case ChannelKind::Feishu:
        return "https://open.feishu.cn/open-apis/bot/v2/hook";
    default:
        return {};
    }
}

} // namespace notify
