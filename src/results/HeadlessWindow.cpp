/*
 * Keeps a window's state in memory, so code written for a window can run without one. m_mutex
 * guards the texts, the shop type, the button state and the save chooser, while m_listMutex guards
 * the rows alone, so long work on the list does not hold up a box or status call. The status sink
 * and the save chooser are called with m_mutex released. Stopping and closing are flags that are
 * read without either lock.
 */
#include "results/HeadlessWindow.h"

#include "results/WindowTexts.h"

namespace results {
namespace {

// A Box can be cast from any int, so the value is checked before it indexes m_boxes; outside the
// range, reads give empty text and writes are dropped.
bool validBox(Box box) {
    return static_cast<int>(box) >= 0 && static_cast<int>(box) < kBoxCount;
}

bool validPart(int part) {
    return part >= 0 && part < kStatusPartCount;
}

} // namespace

HeadlessWindow::HeadlessWindow(StatusSink sink) : m_sink(std::move(sink)) {
    for (int box = 0; box < kBoxCount; ++box)
        m_boxes[static_cast<std::size_t>(box)] = initialBoxText(static_cast<Box>(box));
    for (int part = 0; part < kStatusPartCount; ++part)
        m_status[static_cast<std::size_t>(part)] = initialStatusText(part);
}

std::string HeadlessWindow::boxText(Box box) {
    std::lock_guard lock(m_mutex);
    return validBox(box) ? m_boxes[static_cast<std::size_t>(box)] : std::string();
}

void HeadlessWindow::setBoxText(Box box, const std::string& text) {
    std::lock_guard lock(m_mutex);
    if (validBox(box))
        m_boxes[static_cast<std::size_t>(box)] = text;
}

int HeadlessWindow::shopTypeSelection() {
    std::lock_guard lock(m_mutex);
    return m_shopType;
}

void HeadlessWindow::setShopTypeSelection(int index) {
    std::lock_guard lock(m_mutex);
    m_shopType = index;
}

void HeadlessWindow::setStartButtonEnabled(bool enabled) {
    std::lock_guard lock(m_mutex);
    m_startEnabled = enabled;
}

bool HeadlessWindow::startButtonEnabled() const {
    std::lock_guard lock(m_mutex);
    return m_startEnabled;
}

void HeadlessWindow::setStatusText(int part, const std::string& text) {
    if (!validPart(part))
        return;
    {
        std::lock_guard lock(m_mutex);
        m_status[static_cast<std::size_t>(part)] = text;
    }
    // Outside the lock: the sink may take its time (a terminal) or ask the window back.
    if (m_sink)
        m_sink(part, text);
}

std::string HeadlessWindow::statusText(int part) const {
    if (!validPart(part))
        return {};
    std::lock_guard lock(m_mutex);
    return m_status[static_cast<std::size_t>(part)];
}

// False means `work` was not run. The closed flag is looked at once, before the lock, so close()
// does not interrupt work that has already begun.
bool HeadlessWindow::withList(const std::function<void(ResultsList&)>& work) {
    if (m_closed)
        return false;
    std::lock_guard lock(m_listMutex);
    work(m_rows);
    return true;
}

bool HeadlessWindow::stopRequested() const {
    return m_stop;
}

void HeadlessWindow::requestStop() {
    m_stop = true;
}

// Also raises the stop flag, so a run that polls only stopRequested() learns of the closing too.
void HeadlessWindow::close() {
    m_closed = true;
    m_stop = true;
}

void HeadlessWindow::setSaveChooser(SaveChooser chooser) {
    std::lock_guard lock(m_mutex);
    m_saveChooser = std::move(chooser);
}

bool HeadlessWindow::runSaveDialog(const std::filesystem::path& startFolder, std::filesystem::path& chosen) {
    // Called through a copy, so a chooser that takes long blocks no other method and may itself be
    // replaced meanwhile. With none set the answer is false and `chosen` stays as it was.
    SaveChooser chooser;
    {
        std::lock_guard lock(m_mutex);
        chooser = m_saveChooser;
    }
    return chooser && chooser(startFolder, chosen);
}

} // namespace results
