#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "results/RowStore.h"
#include "results/WindowPort.h"

namespace testsupport {

/// A WindowPort without a window, for tests of the core modules: the list is a RowStore,
/// the boxes hold the window's initial contents, status texts are recorded in order.
/// Thread-safe; withList runs its work under a lock.
class FakeWindow : public results::WindowPort {
public:
    FakeWindow();

    std::string boxText(results::Box box) override;
    void setBoxText(results::Box box, const std::string& text) override;
    int shopTypeSelection() override;
    void setStartButtonEnabled(bool enabled) override;
    void setStatusText(int part, const std::string& text) override;
    bool withList(const std::function<void(results::ResultsList&)>& work) override;
    bool stopRequested() const override;
    bool runSaveDialog(const std::filesystem::path& startFolder, std::filesystem::path& chosen) override;

    // Test controls and observations.
    void setShopTypeSelection(int index);
    void requestStop();
    bool startButtonEnabled();
    std::string statusText(int part);
    std::vector<std::string> statusHistory(int part);
    results::RowStore& rows() { return m_rows; } // use only while no run is active

    /// The next save dialogs answer with these paths in turn; an empty path cancels.
    void queueDialogAnswer(const std::filesystem::path& answer);
    std::vector<std::filesystem::path> dialogStartFolders();

private:
    mutable std::mutex m_mutex;
    std::mutex m_listMutex;
    std::map<results::Box, std::string> m_boxes;
    int m_shopType = 0;
    bool m_startEnabled = true;
    bool m_stop = false;
    std::map<int, std::vector<std::string>> m_status;
    results::RowStore m_rows;
    std::vector<std::filesystem::path> m_dialogAnswers;
    std::vector<std::filesystem::path> m_dialogStartFolders;
};

} // namespace testsupport
