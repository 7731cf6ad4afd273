#pragma once

#include <memory>
#include <string>

#include "collector/TitleSet.h"
#include "web/HttpRequest.h"

namespace collector {

/// The process-wide values a collection run works with. Created at start-up, before the
/// window, and released after the message loop; never saved.
struct CollectorState {
    /// Cleaned titles of every item met since the last start click (byte-exact).
    TitleSet seenTitles;
    /// The "pages" value the last result page reported, as text; empty when it had none.
    std::string reportedPageCount;
    /// The one request object every search goes through.
    std::unique_ptr<web::HttpRequest> http = std::make_unique<web::HttpRequest>();
    /// Cookies the platform has set during this program run, sent with every later search.
    std::string searchCookies;
};

} // namespace collector
