#pragma once

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "results/RowStore.h"
#include "results/WindowPort.h"

namespace results {

/// The window without a screen, for kestrava-collect and the tests: the boxes, the shop type
/// and the status texts start as the desktop window's do and are kept in memory, the results
/// list is a RowStore. Calls may come from any thread; withList gives exclusive use of the
/// list under a lock of its own, as the desktop window's does.
class HeadlessWindow : public WindowPort {
public:
    /// Receives every status text (GBK) with its part number, on the thread that set it.
    using StatusSink = std::function<void(int part, const std::string& text)>;
    /// Stands in for the save dialog: answers true with `chosen` set, or false (cancelled).
    using SaveChooser = std::function<bool(const std::filesystem::path& startFolder, std::filesystem::path& chosen)>;

    explicit HeadlessWindow(StatusSink sink = {});
    // Status texts go to the sink, which may refer to the object that made the window.
    HeadlessWindow(const HeadlessWindow&) = delete;
    HeadlessWindow& operator=(const HeadlessWindow&) = delete;

    std::string boxText(Box box) override;
    void setBoxText(Box box, const std::string& text) override;
    int shopTypeSelection() override;
    void setStartButtonEnabled(bool enabled) override;
    void setStatusText(int part, const std::string& text) override;
    bool withList(const std::function<void(ResultsList&)>& work) override;
    bool stopRequested() const override;
    /// Asks the save chooser; without one there is no dialog and the answer is false.
    bool runSaveDialog(const std::filesystem::path& startFolder, std::filesystem::path& chosen) override;

    /// Selects entry `index` of the shop type list (see ShopType and selectionOfShopType).
    void setShopTypeSelection(int index);
    void setSaveChooser(SaveChooser chooser);

    /// From now on stopRequested() answers true, so a run ends. The list stays usable: the
    /// rows collected so far can still be filtered and written out.
    void requestStop();
    /// As the desktop window's close: a run ends, and withList answers false from now on.
    void close();

    bool startButtonEnabled() const;
    /// The text a status part holds now; empty outside 0 to 2.
    std::string statusText(int part) const;
    /// The list itself, for use only while nothing else (no run, no other thread) uses it.
    RowStore& rows() { return m_rows; }

private:
    StatusSink m_sink;
    mutable std::mutex m_mutex; // guards everything below but the list
    std::array<std::string, kBoxCount> m_boxes;
    std::array<std::string, kStatusPartCount> m_status;
    int m_shopType = 0;
    bool m_startEnabled = true;
    SaveChooser m_saveChooser;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_closed{false};
    std::mutex m_listMutex;
    RowStore m_rows;
};

} // namespace results
