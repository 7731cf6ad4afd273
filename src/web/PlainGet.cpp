#include "web/PlainGet.h"

#include "web/EasyTransfer.h"

namespace web {

PlainGetResult plainGet(const std::string& url, const settings::Proxy& proxy) {
    static constexpr long kTimeoutMs = 15000;
    PlainGetResult result;
    detail::EasyTransfer transfer;
    if (!transfer.valid())
        return result;
    transfer.setUrl(url);
    transfer.setProxy(proxy.url, proxy.user, proxy.password);
    transfer.setTimeouts({kTimeoutMs, kTimeoutMs});
    if (!transfer.perform())
        return result;
    const long status = transfer.status();
    if (status < 200 || status > 299)
        return result;
    result.ok = true;
    result.body = std::move(transfer.body());
    return result;
}

} // namespace web
