#include "support/ResultPage.h"

namespace testsupport {

std::string resultPage(int items, int pages, int serialBase) {
    std::string json = "{\"data\":{\"pageList\":[";
    for (int i = 0; i < items; ++i) {
        const std::string n = std::to_string(serialBase + i);
        json += std::string(i ? "," : "") + "{\"title\":\"item " + n +
                "\",\"totalNum\":1,\"biz30day\":2,\"totalFee\":\"3\",\"dayLeft\":30,\"zkPrice\":4,\"tkCommFee\":5,"
                "\"eventRate\":50,\"auctionUrl\":\"http://item.example/" +
                n + "\"}";
    }
    return json + "],\"paginator\":{\"pages\":" + std::to_string(pages) + ",\"length\":40}}}";
}

} // namespace testsupport
