#include "support/FakeWindow.h"

#include "text/Codepage.h"

namespace testsupport {

using results::Box;

FakeWindow::FakeWindow() {
    m_boxes = {
        {Box::RateLow, "50"},         {Box::RateHigh, "100"},    {Box::MonthlySales, "5"},
        {Box::PagesPerKeyword, "10"}, {Box::DaysLeft, "7"},      {Box::PriceLow, "20"},
        {Box::PriceHigh, "999"},      {Box::FilterKeywords, ""}, {Box::SearchKeywords, text::gbk("男装")},
        {Box::CommissionLow, ""},     {Box::CommissionHigh, ""}, {Box::ExpenditureLow, ""},
        {Box::ExpenditureHigh, ""},
    };
    m_status = {{0, {text::gbk("无任务")}}, {1, {text::gbk("未采集到宝贝")}}, {2, {text::gbk("当前版本")}}};
}

std::string FakeWindow::boxText(Box box) {
    std::lock_guard lock(m_mutex);
    return m_boxes[box];
}

void FakeWindow::setBoxText(Box box, const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_boxes[box] = text;
}

int FakeWindow::shopTypeSelection() {
    std::lock_guard lock(m_mutex);
    return m_shopType;
}

void FakeWindow::setStartButtonEnabled(bool enabled) {
    std::lock_guard lock(m_mutex);
    m_startEnabled = enabled;
}

void FakeWindow::setStatusText(int part, const std::string& text) {
    std::lock_guard lock(m_mutex);
    if (part >= 0 && part <= 2)
        m_status[part].push_back(text);
}

bool FakeWindow::withList(const std::function<void(results::ResultsList&)>& work) {
    if (stopRequested())
        return false;
    std::lock_guard lock(m_listMutex);
    work(m_rows);
    return true;
}

bool FakeWindow::stopRequested() const {
    std::lock_guard lock(m_mutex);
    return m_stop;
}

bool FakeWindow::runSaveDialog(const std::filesystem::path& startFolder, std::filesystem::path& chosen) {
    std::lock_guard lock(m_mutex);
    m_dialogStartFolders.push_back(startFolder);
    if (m_dialogAnswers.empty())
        return false;
    chosen = m_dialogAnswers.front();
    m_dialogAnswers.erase(m_dialogAnswers.begin());
    return !chosen.empty();
}

void FakeWindow::setShopTypeSelection(int index) {
    std::lock_guard lock(m_mutex);
    m_shopType = index;
}

void FakeWindow::requestStop() {
    std::lock_guard lock(m_mutex);
    m_stop = true;
}

bool FakeWindow::startButtonEnabled() {
    std::lock_guard lock(m_mutex);
    return m_startEnabled;
}

std::string FakeWindow::statusText(int part) {
    std::lock_guard lock(m_mutex);
    const auto& history = m_status[part];
    return history.empty() ? std::string() : history.back();
}

std::vector<std::string> FakeWindow::statusHistory(int part) {
    std::lock_guard lock(m_mutex);
    return m_status[part];
}

void FakeWindow::queueDialogAnswer(const std::filesystem::path& answer) {
    std::lock_guard lock(m_mutex);
    m_dialogAnswers.push_back(answer);
}

std::vector<std::filesystem::path> FakeWindow::dialogStartFolders() {
    std::lock_guard lock(m_mutex);
    return m_dialogStartFolders;
}

} // namespace testsupport
