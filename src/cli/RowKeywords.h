#pragma once

#include <string>

#include "collector/LinkKeywords.h"
#include "collector/RunObserver.h"

namespace cli {

/// Hears a run for another observer and keeps, for every link a page kept, the keyword that
/// found it first, for the posts' {关键词}. Everything the run says is passed on unchanged.
class RowKeywords : public collector::RunObserver {
public:
    explicit RowKeywords(collector::RunObserver& passedOn) : m_passedOn(passedOn) {}

    void keywordStarted(std::size_t number, std::size_t count, const std::string& keyword) override;
    void pageFinished(int page, int lastPage, const collector::PageOutcome& outcome) override;
    void waiting(collector::WaitReason reason, int secondsLeft, bool begins) override;
    void rowsKept(int page, const std::vector<results::Row>& rows) override;
    void runEnded(bool stopped) override;

    /// The keyword (GBK) that found the item with this link; empty when none did. Call once
    /// the run is over.
    std::string keywordOf(const std::string& link) const;

private:
    collector::RunObserver& m_passedOn;
    collector::LinkKeywords m_keywords;
};

} // namespace cli
