#include "web/PlainGet.h"

#include "web/TransferBackend.h"

namespace web {

PlainGetResult plainGet(const std::string& url) {
    static constexpr long kTimeoutMs = 15000;
    detail::TransferRequest request;
    request.url = detail::wireUrl(url);
    request.timeouts = {kTimeoutMs, kTimeoutMs};
    detail::TransferResult transfer = detail::runTransfer(request);
    PlainGetResult result;
    if (!transfer.completed || transfer.status < 200 || transfer.status > 299)
        return result;
    result.ok = true;
    result.body = std::move(transfer.body);
    return result;
}

} // namespace web
