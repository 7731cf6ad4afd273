#include "cli/RowKeywords.h"

namespace cli {

void RowKeywords::keywordStarted(std::size_t number, std::size_t count, const std::string& keyword) {
    m_keywords.keywordStarted(number, count, keyword);
    m_passedOn.keywordStarted(number, count, keyword);
}

void RowKeywords::pageFinished(int page, int lastPage, const collector::PageOutcome& outcome) {
    m_passedOn.pageFinished(page, lastPage, outcome);
}

void RowKeywords::waiting(collector::WaitReason reason, int secondsLeft, bool begins) {
    m_passedOn.waiting(reason, secondsLeft, begins);
}

void RowKeywords::rowsKept(int page, const std::vector<results::Row>& rows) {
    m_keywords.rowsKept(page, rows);
    m_passedOn.rowsKept(page, rows);
}

void RowKeywords::runEnded(bool stopped) {
    m_passedOn.runEnded(stopped);
}

std::string RowKeywords::keywordOf(const std::string& link) const {
    return m_keywords.keywordOf(link);
}

} // namespace cli
