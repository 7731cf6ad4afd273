#include "web/PlainPost.h"

#include "web/TransferBackend.h"

namespace web {

PlainPostResult plainPost(const std::string& url, const std::string& body,
                          const std::vector<std::pair<std::string, std::string>>& headers, const settings::Proxy& proxy,
                          long waitMs) {
    detail::TransferRequest request;
    request.url = url;
    request.postBody = &body;
    request.headers = headers;
    request.followRedirects = false;
    request.timeouts = {waitMs, waitMs};
    if (!proxy.url.empty()) {
        request.proxy = detail::wireText(proxy.url);
        request.user = detail::wireText(proxy.user);
        request.password = detail::wireText(proxy.password);
    }
    detail::TransferResult transfer = detail::runTransfer(request);
    PlainPostResult result;
    result.answered = transfer.completed && transfer.status > 0;
    result.status = transfer.status;
    result.body = std::move(transfer.body);
    return result;
}

} // namespace web
