/*
 * Runs one GET without extra headers and keeps the body only when the transfer completed with a
 * 2xx status.
 */
#include "web/PlainGet.h"

#include "web/TransferBackend.h"

namespace web {

PlainGetResult plainGet(const std::string& url, const settings::Proxy& proxy) {
    detail::TransferRequest request;
    request.url = detail::wireUrl(url);
    request.timeouts = {kFifteenSecondWaitMs, kFifteenSecondWaitMs};
    if (!proxy.url.empty()) {
        request.proxy = detail::wireText(proxy.url);
        request.user = detail::wireText(proxy.user);
        request.password = detail::wireText(proxy.password);
    }
    detail::TransferResult transfer = detail::runTransfer(request);
    PlainGetResult result;
    // A completed transfer can still carry a 404 or 500, so completion alone is not success.
    if (!transfer.completed || transfer.status < 200 || transfer.status > 299)
        return result;
    result.ok = true;
    result.body = std::move(transfer.body);
    return result;
}

} // namespace web
