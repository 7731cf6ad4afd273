#include "cli/RowKeywords.h"

namespace cli {

void RowKeywords::keywordStarted(std::size_t number, std::size_t count, const std::string& keyword) {
    {
        std::lock_guard lock(m_mutex);
        m_keyword = keyword;
    }
    m_passedOn.keywordStarted(number, count, keyword);
}

void RowKeywords::pageFinished(int page, int lastPage, const collector::PageOutcome& outcome) {
    m_passedOn.pageFinished(page, lastPage, outcome);
}

void RowKeywords::waiting(collector::WaitReason reason, int secondsLeft, bool begins) {
    m_passedOn.waiting(reason, secondsLeft, begins);
}

void RowKeywords::rowsKept(int page, const std::vector<results::Row>& rows) {
    {
        std::lock_guard lock(m_mutex);
        for (const results::Row& row : rows)
            m_keywordOfLink.try_emplace(row[results::kLinkColumn], m_keyword);
    }
    m_passedOn.rowsKept(page, rows);
}

void RowKeywords::runEnded(bool stopped) {
    m_passedOn.runEnded(stopped);
}

std::string RowKeywords::keywordOf(const std::string& link) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_keywordOfLink.find(link);
    return found == m_keywordOfLink.end() ? std::string() : found->second;
}

} // namespace cli
