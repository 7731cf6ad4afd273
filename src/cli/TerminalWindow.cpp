/*
 * Holds in memory what a collection run reads from and writes to its window. Two mutexes split the
 * state: one guards boxes, shop type and status texts, the other the list, so a step inside
 * withList can still call setStatusText. The stop flag is atomic and needs neither.
 */
#include "cli/TerminalWindow.h"

#include "text/Codepage.h"

namespace cli {

using results::Box;

TerminalWindow::TerminalWindow(StatusSink sink) : m_sink(std::move(sink)) {
    // The window's initial contents; the command line overrides them.
    m_boxes = {
        {Box::RateLow, "50"}, {Box::RateHigh, "100"}, {Box::MonthlySales, "5"}, {Box::PagesPerKeyword, "10"},
        {Box::DaysLeft, "7"}, {Box::PriceLow, "20"},  {Box::PriceHigh, "999"},
    };
    m_status[0] = text::gbk("无任务");
    m_status[1] = text::gbk("未采集到宝贝");
    m_status[2] = text::gbk("当前版本");
}

std::string TerminalWindow::boxText(Box box) {
    std::lock_guard lock(m_boxesMutex);
    // find, unlike operator[], adds no entry for a box that was not set.
    const auto found = m_boxes.find(box);
    return found == m_boxes.end() ? std::string() : found->second;
}

void TerminalWindow::setBoxText(Box box, const std::string& text) {
    std::lock_guard lock(m_boxesMutex);
    m_boxes[box] = text;
}

int TerminalWindow::shopTypeSelection() {
    std::lock_guard lock(m_boxesMutex);
    return m_shopType;
}

void TerminalWindow::setShopTypeSelection(int index) {
    std::lock_guard lock(m_boxesMutex);
    m_shopType = index;
}

void TerminalWindow::setStartButtonEnabled(bool) {
    // There is no button; the end of a run is seen through CollectionRun::running().
}

void TerminalWindow::setStatusText(int part, const std::string& text) {
    if (part < 0 || part > 2)
        return;
    {
        std::lock_guard lock(m_boxesMutex);
        m_status[part] = text;
    }
    // The sink runs after the lock is released, so it may call statusText or boxText without
    // blocking itself.
    if (m_sink)
        m_sink(part, text);
}

std::string TerminalWindow::statusText(int part) const {
    if (part < 0 || part > 2)
        return {};
    std::lock_guard lock(m_boxesMutex);
    return m_status[part];
}

bool TerminalWindow::withList(const std::function<void(results::ResultsList&)>& work) {
    std::lock_guard lock(m_listMutex);
    // The lock is held for the whole of `work`, which therefore must not call withList again.
    work(m_rows);
    return true;
}

bool TerminalWindow::stopRequested() const {
    return m_stop.load();
}

void TerminalWindow::requestStop() {
    // Only sets the flag; the run ends when its worker next asks stopRequested().
    m_stop = true;
}

bool TerminalWindow::runSaveDialog(const std::filesystem::path&, std::filesystem::path&) {
    return false;
}

} // namespace cli
