#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "results/RowStore.h"
#include "results/WindowPort.h"

namespace cli {

/// The window as the terminal collector has it: the boxes are set from the command line,
/// the results list lives in memory and status texts go to a sink (standard error). Calls
/// may come from any thread; the list is guarded by a mutex of its own, so withList gives
/// exclusive use just as the window's does. There is no dialog: runSaveDialog answers false.
class TerminalWindow : public results::WindowPort {
public:
    /// Receives every status text (GBK) with its part number, on the thread that set it.
    using StatusSink = std::function<void(int part, const std::string& text)>;

    explicit TerminalWindow(StatusSink sink);

    std::string boxText(results::Box box) override;
    void setBoxText(results::Box box, const std::string& text) override;
    int shopTypeSelection() override;
    void setStartButtonEnabled(bool enabled) override;
    void setStatusText(int part, const std::string& text) override;
    bool withList(const std::function<void(results::ResultsList&)>& work) override;
    bool stopRequested() const override;
    bool runSaveDialog(const std::filesystem::path& startFolder, std::filesystem::path& chosen) override;

    /// Selects entry `index` of the shop type list (0 all, 1 淘宝, 2 天猫).
    void setShopTypeSelection(int index);

    /// From now on stopRequested() answers true. The list stays usable, so the rows collected
    /// so far can still be written out.
    void requestStop();

    /// The text a status part holds now; empty outside 0 to 2.
    std::string statusText(int part) const;

private:
    StatusSink m_sink;
    mutable std::mutex m_boxesMutex;
    std::map<results::Box, std::string> m_boxes;
    std::string m_status[3];
    int m_shopType = 0;
    std::mutex m_listMutex;
    results::RowStore m_rows;
    std::atomic<bool> m_stop{false};
};

} // namespace cli
