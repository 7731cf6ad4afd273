#pragma once

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "collector/RunObserver.h"

namespace collector {

/// Hears a run and keeps, for every link a page kept, the keyword that found it first, for the
/// posts' {关键词}. Heard on the run's worker, asked on any thread.
class LinkKeywords : public RunObserver {
public:
    void keywordStarted(std::size_t number, std::size_t count, const std::string& keyword) override;
    void pageFinished(int, int, const PageOutcome&) override {}
    void rowsKept(int page, const std::vector<results::Row>& rows) override;

    /// Forgets every link (a new run empties the list).
    void clear();
    /// Holds these links' keywords in place of any heard (a recorded run fills the list).
    void replaceWith(std::unordered_map<std::string, std::string> keywordOfLink);
    /// The keyword (GBK) that found the item with this link; empty when none did.
    std::string keywordOf(const std::string& link) const;

private:
    mutable std::mutex m_mutex;
    std::string m_keyword;
    std::unordered_map<std::string, std::string> m_keywordOfLink;
};

} // namespace collector
