#include "window-qt/WindowHistory.h"

#include <atomic>
#include <system_error>
#include <vector>

#include <QAction>
#include <QMenu>

#include "window-qt/CoreText.h"
#include "window-qt/HistoryDialog.h"
#include "window-qt/MainWindow.h"
#include "window-qt/ResultsModel.h"
#include "collector/RunObserver.h"
#include "history/HistoryStore.h"
#include "history/NewLinks.h"
#include "history/RecorderRelay.h"
#include "history/HistoryTexts.h"
#include "history/RunRecorder.h"
#include "results/ColumnSnapshot.h"
#include "text/Codepage.h"
#include "text/GbkText.h"

namespace app {

namespace {

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

WindowHistory::WindowHistory(MainWindow& window, results::ColumnSnapshot& snapshot,
                             std::filesystem::path programDirectory, QObject* parent)
    : QObject(parent), m_window(window), m_snapshot(snapshot), m_programDirectory(std::move(programDirectory)),
      m_relay(std::make_unique<history::RecorderRelay>()) {
    m_menu = new QMenu(fromCoreText(history::historyMenuCaption(0)), &window);
    m_menu->setObjectName(utf8("historyMenu"));
    QAction* records = m_menu->addAction(fromCoreText(history::recordsMenuEntry()));
    records->setObjectName(utf8("historyRecordsAction"));
    connect(records, &QAction::triggered, this, &WindowHistory::openDialog);
    connect(&window.resultsModel(), &ResultsModel::newRowCountChanged, this, &WindowHistory::showNewRowCount);
    m_afterRun.setInterval(200);
    connect(&m_afterRun, &QTimer::timeout, this, &WindowHistory::sayFailureAgainAfterRun);
}

WindowHistory::~WindowHistory() {
    // Joined before anything else of this object goes: its thread posts calls to it.
    m_recorder.reset();
}

collector::RunObserver* WindowHistory::observer() const {
    return m_relay.get();
}

void WindowHistory::applySettings(const settings::History& settings) {
    m_settings = settings;
    if (!m_settings.keep) {
        // The file is left alone; a run under way goes on being recorded.
        m_problem = utf8("设置中已关闭采集记录。");
        return;
    }
    makeRecorder();
}

void WindowHistory::makeRecorder() {
    if (m_recorder)
        return;
    const std::filesystem::path file = history::historyFile(m_programDirectory);
    std::error_code noFolder;
    if (!std::filesystem::is_directory(file.parent_path(), noFolder)) {
        m_problem = QString::fromStdString("not recording: there is no folder " + file.parent_path().string());
        return;
    }
    // The recorder opens the file on its own thread as the first recorded run begins.
    m_recorder = std::make_unique<history::RunRecorder>(file);
    m_recorder->setFailureNotice([this] {
        QMetaObject::invokeMethod(
            this, [this] { sayFailures(); }, Qt::QueuedConnection);
    });
    m_problem.clear();
}

bool WindowHistory::recording() const {
    return m_settings.keep && m_recorder != nullptr;
}

void WindowHistory::runStarting() {
    if (m_settings.keep)
        makeRecorder(); // a data folder that was missing before may be there now
    m_relay->setTarget(recording() ? m_recorder.get() : nullptr);
    m_afterRun.stop();
    // No row counts as new until the recorder answers for it.
    const std::uint64_t question = ++m_linksQuestion;
    m_window.resultsModel().clearNewLinks();
    if (!recording())
        return;
    history::KnownLinksQuestion ask;
    ask.answer = [this, question](history::KnownLinks answer) {
        QMetaObject::invokeMethod(
            this,
            [this, question, fresh = history::newLinksOf(std::move(answer))] {
                // An answer overtaken by a later run or a loaded one is dropped.
                if (question == m_linksQuestion)
                    m_window.resultsModel().addNewLinks(fresh);
            },
            Qt::QueuedConnection);
    };
    m_recorder->beginRun(history::criteriaOf(m_window.port()), m_settings.keepDays, std::move(ask));
}

void WindowHistory::shutDown() {
    m_afterRun.stop();
    if (m_recorder)
        m_recorder->giveUpWaiting();
}

void WindowHistory::sayFailures() {
    if (!m_recorder)
        return;
    const std::vector<std::string> failures = m_recorder->takeFailures();
    if (failures.empty())
        return;
    const std::string said = history::writeFailureStatus(failures);
    m_window.port().setStatusText(0, said);
    m_failureSaid = said;
    // The run's end sets status part 0 too and would hide the failure.
    if (m_window.collectionRunning())
        m_afterRun.start();
}

void WindowHistory::sayFailureAgainAfterRun() {
    if (m_window.collectionRunning())
        return;
    m_afterRun.stop();
    m_window.port().setStatusText(0, m_failureSaid);
}

void WindowHistory::openDialog() {
    if (m_dialog == nullptr) {
        const auto load = [this](std::int64_t run, std::vector<history::RecordedRow> rows) {
            if (m_window.collectionRunning())
                return false;
            // The loaded run's new rows are those whose link no run before it recorded.
            std::vector<std::string_view> links;
            links.reserve(rows.size());
            for (const history::RecordedRow& row : rows)
                links.emplace_back(row.cells[results::kLinkColumn]);
            const std::vector<std::string> fresh =
                history::newLinksOfRecordedRun(history::historyFile(m_programDirectory), run, links);
            // As a run fills the list: emptied, then the rows, the snapshot kept in step.
            m_window.port().withList([&](results::ResultsList& list) {
                list.deleteAllRows();
                for (history::RecordedRow& row : rows)
                    list.appendFilledRow(std::move(row.cells));
                m_snapshot.refresh(list);
            });
            ++m_linksQuestion; // a run's answer still on its way is older than this
            m_window.resultsModel().clearNewLinks();
            m_window.resultsModel().addNewLinks(fresh);
            m_window.port().setStatusText(
                1, text::gbk("共采集到：") + text::decimal(static_cast<long long>(rows.size())) + text::gbk("件宝贝"));
            return true;
        };
        m_dialog = new HistoryDialog(history::historyFile(m_programDirectory), m_programDirectory, load, &m_window);
        m_dialog->setSaveDialogDriver(m_saveDialogDriver);
    }
    m_dialog->refresh(m_problem);
    m_dialog->open();
}

void WindowHistory::setSaveDialogDriver(SaveDialog::Driver driver) {
    m_saveDialogDriver = driver;
    if (m_dialog != nullptr)
        m_dialog->setSaveDialogDriver(std::move(driver));
}

void WindowHistory::showNewRowCount(int count) {
    m_menu->setTitle(fromCoreText(history::historyMenuCaption(count)));
}

} // namespace app
