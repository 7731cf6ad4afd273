#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "collector/RunObserver.h"
#include "history/RunRecorder.h"

namespace history {

/// Hands what a run does to the recorder the run started with, or to none. A window chooses
/// the recorder before each run, on its own thread; the run's worker only reads the choice.
class RecorderRelay : public collector::RunObserver {
public:
    void setTarget(RunRecorder* recorder) { m_target.store(recorder); }

    void keywordStarted(std::size_t number, std::size_t count, const std::string& keyword) override {
        if (RunRecorder* recorder = m_target.load())
            recorder->keywordStarted(number, count, keyword);
    }
    void pageFinished(int page, int lastPage, const collector::PageOutcome& outcome) override {
        if (RunRecorder* recorder = m_target.load())
            recorder->pageFinished(page, lastPage, outcome);
    }
    void rowsKept(int page, const std::vector<results::Row>& rows) override {
        if (RunRecorder* recorder = m_target.load())
            recorder->rowsKept(page, rows);
    }
    void runEnded(bool stopped) override {
        if (RunRecorder* recorder = m_target.load())
            recorder->runEnded(stopped);
    }

private:
    std::atomic<RunRecorder*> m_target{nullptr};
};

} // namespace history
