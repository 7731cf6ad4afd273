#include "collector/LinkKeywords.h"

namespace collector {

void LinkKeywords::keywordStarted(std::size_t, std::size_t, const std::string& keyword) {
    std::lock_guard lock(m_mutex);
    m_keyword = keyword;
}

void LinkKeywords::rowsKept(int, const std::vector<results::Row>& rows) {
    std::lock_guard lock(m_mutex);
    for (const results::Row& row : rows)
        m_keywordOfLink.try_emplace(row[results::kLinkColumn], m_keyword);
}

void LinkKeywords::clear() {
    std::lock_guard lock(m_mutex);
    m_keyword.clear();
    m_keywordOfLink.clear();
}

void LinkKeywords::replaceWith(std::unordered_map<std::string, std::string> keywordOfLink) {
    std::lock_guard lock(m_mutex);
    m_keyword.clear();
    m_keywordOfLink = std::move(keywordOfLink);
}

std::string LinkKeywords::keywordOf(const std::string& link) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_keywordOfLink.find(link);
    return found == m_keywordOfLink.end() ? std::string() : found->second;
}

} // namespace collector
