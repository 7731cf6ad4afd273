// What users do with the results table in the real window: sorting by a header click, the
// keyword filter button, and the window's outputs (CSV and workbook export, the clipboard, the
// link export) fed with hostile titles by a collection run against a loopback platform.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <QClipboard>
#include <QCollator>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "WindowFixture.h"
#include "window-qt/CoreText.h"
#include "window-qt/ResultsTable.h"
#include "window-qt/ResultsTableMenu.h"
#include "window-core/TitleOrder.h"
#include "listtools/SpreadsheetCell.h"
#include "os/WholeFile.h"
#include "support/Gate.h"
#include "support/HostileTitles.h"
#include "support/RecordingServer.h"
#include "support/WorkbookReader.h"
#include "support/ResultPage.h"

using apptest::gbk;
using apptest::qs;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

enum class Arrow { None, Up, Down };

// Which way the sort arrow the header draws in `section` points: the pixels that change when the
// indicator is hidden are the arrow; its rows widen downwards when it points up.
Arrow drawnArrow(QHeaderView* header, int section) {
    // The section in sight first: 链接 lies past the list's right edge.
    const int offset = header->offset();
    header->setOffsetToSectionPosition(section);
    const QRect place(header->sectionViewportPosition(section), 0, header->sectionSize(section), header->height());
    const QImage shown = header->grab(place).toImage();
    const bool wasShown = header->isSortIndicatorShown();
    header->setSortIndicatorShown(false);
    const QImage hidden = header->grab(place).toImage();
    header->setSortIndicatorShown(wasShown);
    header->setOffset(offset);
    std::vector<int> widths;
    for (int y = 0; y < shown.height(); ++y) {
        int width = 0;
        for (int x = 0; x < shown.width(); ++x)
            width += shown.pixel(x, y) != hidden.pixel(x, y) ? 1 : 0;
        if (width > 0)
            widths.push_back(width);
    }
    if (widths.size() < 2 || widths.front() == widths.back())
        return Arrow::None;
    return widths.front() < widths.back() ? Arrow::Up : Arrow::Down;
}

// Rows as a run leaves them: 序号, title, 月推广量, ..., 佣金 (column 7), ..., link.
struct Item {
    const char* title;
    const char* promotions; // column 2
    const char* commission; // column 7
};
const Item kItems[] = {
    {"中国风外套", "30", "9.5"}, {"阿胶糕", "7", "10"},   {"波点裙", "100", "-3"},
    {"亍字衬衫", "7", "100"},    {"安全帽", "abc", "10"}, {"Apple 壳", "", "2.5%"},
};

/// Answers and closes the connection, so that stopping the server does not wait out the
/// keep-alive of a connection the client keeps for reuse.
void answer(httplib::Response& response, const std::string& body) {
    response.set_header("Connection", "close");
    response.set_content(body, "application/json");
}

using testsupport::Gate;

// Types into a widget a character at a time, as a keyboard does.
void typeInto(QWidget* widget, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

class TableWorkTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void headerClicksSortTheListItself_data();
    void headerClicksSortTheListItself();
    void titlesSortInPinyinOrder();
    void titleRanksFollowTheCollation();
    void aFilterAndTheExportsKeepTheSort();
    void rowsArrivingWhileSortedLandAtTheEnd();
    void keywordFilterButtonRemovesMatchingRows();
    void hostileTitlesThroughEveryWindowOutput();

private:
    QTableView* view() { return m_window->window.findChild<QTableView*>(qs("超级列表框_高佣采集宝贝")); }
    QPushButton* button(const char* name) { return m_window->window.findChild<QPushButton*>(qs(name)); }
    qtwindow::ResultsTableMenu& menu() { return m_window->window.resultsTableMenu(); }

    void fillItems() {
        m_window->window.port().withList([](results::ResultsList& list) {
            for (const Item& item : kItems)
                list.appendFilledRow({std::to_string(list.rowCount() + 1), gbk(item.title), item.promotions, "5", "150",
                                      "20", "99.00", item.commission, "30",
                                      "http://item.example/" + std::to_string(list.rowCount() + 1)});
        });
        m_window->state.snapshot.refresh(m_window->window.resultsTable());
    }

    void clickHeader(int column) {
        QHeaderView* header = view()->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    // Column 0 of every row as the view shows it, top to bottom.
    QStringList shownNumbers() {
        QStringList numbers;
        for (int row = 0; row < view()->model()->rowCount(); ++row)
            numbers << view()->model()->index(row, 0).data().toString();
        return numbers;
    }

    // Rows as the list holds them: every row's cells, and the snapshot in step with them.
    void verifyRowsWhole() {
        const results::ColumnSnapshot& snapshot = m_window->state.snapshot;
        m_window->window.port().withList([&](results::ResultsList& list) {
            QCOMPARE(snapshot.size(), list.rowCount());
            for (int row = 0; row < list.rowCount(); ++row)
                for (int column = 1; column < results::kColumnCount; ++column)
                    QCOMPARE(snapshot.entry(column, row + 1), list.cellText(row, column));
        });
    }

    // The next table export types `name` after selecting the file type at `typeIndex`.
    void exportTableAs(const fs::path& folder, const QString& name, int typeIndex) {
        menu().setSaveDialogDriver([&, folder, name, typeIndex](QFileDialog& dialog) {
            dialog.setDirectory(qtwindow::fromPath(folder));
            dialog.open();
            auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* nameEdit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!types || !nameEdit)
                return static_cast<int>(QDialog::Rejected);
            // As a user picks it from the list.
            types->setCurrentIndex(typeIndex);
            emit types->activated(typeIndex);
            nameEdit->selectAll();
            QTest::keyClick(nameEdit, Qt::Key_Delete);
            typeInto(nameEdit, name);
            QTest::keyClick(nameEdit, Qt::Key_Return);
            if (dialog.isVisible())
                dialog.reject();
            return dialog.result();
        });
        menu().exportTable();
    }

    apptest::TestWindow* m_window = nullptr;
};

void TableWorkTest::init() {
    m_window = new apptest::TestWindow;
    m_window->window.startUp();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window->window));
}

void TableWorkTest::cleanup() {
    delete m_window;
    m_window = nullptr;
}

void TableWorkTest::headerClicksSortTheListItself_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("ascending"); // 序号 top to bottom after one click
    QTest::addColumn<QStringList>("descending");

    // Equal values keep their order in both directions; no number counts as 0.
    QTest::newRow("佣金 by value") << 7 << QStringList{qs("3"), qs("6"), qs("1"), qs("2"), qs("5"), qs("4")}
                                   << QStringList{qs("4"), qs("2"), qs("5"), qs("1"), qs("6"), qs("3")};
    QTest::newRow("月推广量, text counts as 0")
        << 2 << QStringList{qs("5"), qs("6"), qs("2"), qs("4"), qs("1"), qs("3")}
        << QStringList{qs("3"), qs("1"), qs("2"), qs("4"), qs("5"), qs("6")};
    QTest::newRow("链接 by text") << 9 << QStringList{qs("1"), qs("2"), qs("3"), qs("4"), qs("5"), qs("6")}
                                  << QStringList{qs("6"), qs("5"), qs("4"), qs("3"), qs("2"), qs("1")};
}

void TableWorkTest::headerClicksSortTheListItself() {
    QFETCH(int, column);
    QFETCH(QStringList, ascending);
    QFETCH(QStringList, descending);
    fillItems();
    QHeaderView* header = view()->horizontalHeader();
    QVERIFY(!header->isSortIndicatorShown());

    clickHeader(column);
    QCOMPARE(shownNumbers(), ascending);
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), column);
    // Ascending: the arrow points up.
    QCOMPARE(drawnArrow(header, column), Arrow::Up);
    verifyRowsWhole();

    clickHeader(column);
    QCOMPARE(shownNumbers(), descending);
    QCOMPARE(drawnArrow(header, column), Arrow::Down);
    verifyRowsWhole();

    // 序号 stays with its row: a click on it brings back the order of arrival.
    clickHeader(0);
    QCOMPARE(shownNumbers(), (QStringList{qs("1"), qs("2"), qs("3"), qs("4"), qs("5"), qs("6")}));
    m_window->window.port().withList([](results::ResultsList& list) {
        for (int row = 0; row < list.rowCount(); ++row) {
            QCOMPARE(list.cellText(row, 1), gbk(kItems[row].title));
            QCOMPARE(list.cellText(row, 9), "http://item.example/" + std::to_string(row + 1));
        }
    });
    verifyRowsWhole();
}

void TableWorkTest::titlesSortInPinyinOrder() {
    fillItems();
    clickHeader(results::kTitleColumn);
    // a (阿, 安), bo (波), chu (亍), zhong (中), then Latin, as the zh collation has it. Neither
    // the GBK bytes (亍 is after 中 there) nor the code points (中 first) give this order.
    QCOMPARE(shownNumbers(), (QStringList{qs("2"), qs("5"), qs("3"), qs("4"), qs("1"), qs("6")}));
    QVERIFY(gbk("亍") > gbk("中"));
    QVERIFY(QString(qs("中")) < qs("阿"));
    clickHeader(results::kTitleColumn);
    QCOMPARE(shownNumbers(), (QStringList{qs("6"), qs("1"), qs("4"), qs("3"), qs("5"), qs("2")}));
}

void TableWorkTest::titleRanksFollowTheCollation() {
    // The core's title order is a table made from Qt's zh collation (tools/title-order-table):
    // it still agrees with the collation of the Qt in use. Titles as the platform writes them: Chinese, Latin in both
    // cases, digits, punctuation, full-width forms, common prefixes and one title a prefix of another. (Words the
    // collation reads apart from their characters, such as 重庆, are left out: titles sort by each character's own
    // reading.)
    const std::vector<const char*> utf8 = {
        "中国风外套",   "中国风",  "阿胶糕",  "波点裙 2024", "波点裙 2023", "Apple 壳", "apple 壳", "APPLE",
        "【包邮】男装", "男装T恤", "男装t恤", "１２３",      "123",         "亍字衬衫", "安全帽",   "男士",
        "女装",         "~特价~",  "",        "男装 夹克"};
    std::vector<std::string> gbkTitles;
    for (const char* title : utf8)
        gbkTitles.push_back(gbk(title));
    const std::vector<std::string_view> views(gbkTitles.begin(), gbkTitles.end());
    const std::vector<std::uint32_t> ranks = windowcore::rankTitles(views);
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    for (std::size_t a = 0; a < utf8.size(); ++a)
        for (std::size_t b = 0; b < utf8.size(); ++b) {
            const int collated = collator.compare(qs(utf8[a]), qs(utf8[b]));
            const int ranked = ranks[a] < ranks[b] ? -1 : ranks[a] > ranks[b] ? 1 : 0;
            QVERIFY2((collated < 0   ? -1
                      : collated > 0 ? 1
                                     : 0) == ranked,
                     qPrintable(qs(utf8[a]) + qs(" / ") + qs(utf8[b])));
        }
}

void TableWorkTest::aFilterAndTheExportsKeepTheSort() {
    fillItems();
    clickHeader(results::kCommissionColumn);
    clickHeader(results::kCommissionColumn); // descending: 100, 10, 10, 9.5, 2.5%, -3
    // The commission filter keeps 2 < x < 50, renumbering in the order shown.
    m_window->window.setBoxText(results::Box::CommissionLow, "2");
    m_window->window.setBoxText(results::Box::CommissionHigh, "50");
    QTest::mouseClick(button("按钮_高佣金过滤"), Qt::LeftButton);
    QCOMPARE(shownNumbers(), (QStringList{qs("1"), qs("2"), qs("3"), qs("4")}));
    QStringList links;
    for (int row = 0; row < view()->model()->rowCount(); ++row)
        links << view()->model()->index(row, 9).data().toString();
    QCOMPARE(links, (QStringList{qs("http://item.example/2"), qs("http://item.example/5"), qs("http://item.example/1"),
                                 qs("http://item.example/6")}));
    verifyRowsWhole();

    // The link export and the copy write the rows in the order shown.
    const fs::path file = m_window->dir.path() / "links.txt";
    m_window->window.setSaveDialogDriver([&](QFileDialog& dialog) {
        dialog.selectFile(qtwindow::fromPath(file));
        return static_cast<int>(QDialog::Accepted);
    });
    QTest::mouseClick(button("按钮_高佣导出网址"), Qt::LeftButton);
    QCOMPARE(os::readWholeFile(file).value_or("<missing>"),
             std::string("http://item.example/2\r\nhttp://item.example/5\r\nhttp://item.example/1\r\n"
                         "http://item.example/6\r\n"));
    view()->selectRow(0);
    menu().copySelectedRows();
    QVERIFY(QGuiApplication::clipboard()->text().startsWith(qs("1\t阿胶糕\t")));
}

void TableWorkTest::rowsArrivingWhileSortedLandAtTheEnd() {
    // Page 1 comes at once; page 2 waits until the list has been sorted.
    Gate secondPage;
    const auto page = [](const std::vector<std::pair<std::string, std::string>>& items) {
        std::vector<testsupport::ResultItem> listed;
        for (const auto& [title, commission] : items)
            listed.push_back({{"title", testsupport::jsonText(title)},
                              {"tkCommFee", commission},
                              {"dayLeft", "30"},
                              {"auctionUrl", testsupport::jsonText("http://item.example/" + title)}});
        return testsupport::resultPageOf(listed, 2);
    };
    testsupport::RecordingServer platform([&](const httplib::Request& request, httplib::Response& response) {
        if (request.get_param_value("toPage") == "1") {
            answer(response, page({{"a", "5"}, {"b", "9"}, {"c", "1"}}));
        } else {
            secondPage.wait();
            answer(response, page({{"d", "7"}, {"e", "100"}}));
        }
    });
    delete m_window;
    m_window = new apptest::TestWindow("http://127.0.0.1:9", platform.baseUrl());
    m_window->window.startUp();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window->window));
    m_window->window.setBoxText(results::Box::PagesPerKeyword, "2");
    QPushButton* start = button("按钮_高佣开始采集");
    QTest::mouseClick(start, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view()->model()->rowCount(), 3, 20000);

    clickHeader(results::kCommissionColumn);
    clickHeader(results::kCommissionColumn);
    QCOMPARE(shownNumbers(), (QStringList{qs("2"), qs("1"), qs("3")}));
    secondPage.open();
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 20000);
    QCOMPARE(shownNumbers(), (QStringList{qs("2"), qs("1"), qs("3"), qs("4"), qs("5")}));
    verifyRowsWhole();
    // A click sorts them all again.
    clickHeader(results::kCommissionColumn);
    QCOMPARE(shownNumbers(), (QStringList{qs("3"), qs("1"), qs("4"), qs("2"), qs("5")}));
}

void TableWorkTest::keywordFilterButtonRemovesMatchingRows() {
    fillItems();
    clickHeader(results::kCommissionColumn); // the filter keeps the order chosen
    auto* box = m_window->window.findChild<QPlainTextEdit*>(qs("编辑框_高佣过滤关键词"));
    box->setPlainText(qs("外套|阿胶|Apple"));
    QTest::mouseClick(button("按钮_高佣关键词过滤"), Qt::LeftButton);

    QStringList titles;
    for (int row = 0; row < view()->model()->rowCount(); ++row)
        titles << view()->model()->index(row, 1).data().toString();
    QCOMPARE(titles, (QStringList{qs("波点裙"), qs("安全帽"), qs("亍字衬衫")}));
    QCOMPARE(shownNumbers(), (QStringList{qs("1"), qs("2"), qs("3")}));
    verifyRowsWhole();
    QCOMPARE(m_window->window.statusText(0), qs("关键词过滤完成！"));
    QCOMPARE(m_window->window.statusText(1), qs("过滤后还有：3件宝贝！"));
    QCOMPARE(box->toPlainText(), qs("外套|阿胶|Apple"));
}

void TableWorkTest::hostileTitlesThroughEveryWindowOutput() {
    testsupport::RecordingServer platform([](const httplib::Request& request, httplib::Response& response) {
        answer(response, request.get_param_value("toPage") == "1" ? testsupport::hostileResultPage()
                                                                  : testsupport::resultPageOf({}, -1));
    });
    delete m_window;
    m_window = new apptest::TestWindow("http://127.0.0.1:9", platform.baseUrl());
    m_window->window.startUp();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window->window));
    QPushButton* start = button("按钮_高佣开始采集");
    QTest::mouseClick(start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 20000);
    const std::vector<testsupport::HostileItem>& items = testsupport::hostileItems();
    QCOMPARE(view()->model()->rowCount(), static_cast<int>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i)
        QCOMPARE(view()->model()->index(static_cast<int>(i), 1).data().toString(), qs(items[i].shownTitle));

    // The clipboard: every title that a spreadsheet would run has a quote before it.
    for (std::size_t i = 0; i < items.size(); ++i) {
        view()->selectRow(static_cast<int>(i));
        QTest::keyClick(view(), Qt::Key_C, Qt::ControlModifier);
        const QString title = qs(items[i].shownTitle);
        const bool formula = listtools::couldRunAsFormula(items[i].shownTitle);
        QCOMPARE(formula,
                 title != qs("-5") && !title.startsWith(QLatin1Char('\x1b')) && !title.startsWith(QLatin1Char('?')));
        const QString pasted = QGuiApplication::clipboard()->text();
        // 序号, then the title (quoted when it holds a tab), the other cells as they are.
        const QString shownTitle = (formula ? qs("'") : QString()) + title;
        const QString field =
            title.contains(QLatin1Char('\t')) ? QLatin1Char('"') + shownTitle + QLatin1Char('"') : shownTitle;
        QVERIFY2(pasted.startsWith(QString::number(i + 1) + QLatin1Char('\t') + field + QLatin1Char('\t')),
                 qPrintable(pasted));
        const QString link = qs(items[i].link);
        QVERIFY(pasted.endsWith(QLatin1Char('\t') + (link.startsWith(QLatin1Char('=')) ? qs("'") : QString()) + link +
                                QLatin1Char('\n')));
    }

    // CSV, chosen by its file type: formulas quoted as text.
    const fs::path folder = m_window->dir.path();
    exportTableAs(folder, qs("表格"), 0);
    const std::string csv = os::readWholeFile(folder / "表格.csv").value_or("<missing>");
    QVERIFY(csv.starts_with("\xEF\xBB\xBF序号,商品标题,"));
    QVERIFY(csv.find("\r\n1,'=1+1,") != std::string::npos);
    QVERIFY(csv.find(",'=cmd|' /C calc'!A0,") != std::string::npos);
    QVERIFY(csv.find(",'@SUM(1),") != std::string::npos);
    QVERIFY(csv.find(",'+1,") != std::string::npos);
    QVERIFY(csv.find(",'-1+2,") != std::string::npos);
    QVERIFY(csv.find(",'\t=2+3,") != std::string::npos);
    QVERIFY(csv.find("\r\n10,-5,10,") != std::string::npos);
    QVERIFY(csv.find(",'=HYPERLINK(A1)\r\n") != std::string::npos);

    // Excel, chosen by its file type: the suffix follows the type; cells are strings or numbers.
    exportTableAs(folder, qs("工作簿"), 1);
    const fs::path workbook = folder / "工作簿.xlsx";
    QVERIFY(fs::exists(workbook));
    const std::optional<std::string> read = testsupport::readWorkbookAsJson(workbook);
    QVERIFY(read);
    const json book = json::parse(*read);
    QCOMPARE(book["freeze"].get<std::string>(), std::string("A2"));
    QCOMPARE(book["autofilter"].get<std::string>(), "A1:J" + std::to_string(items.size() + 1));
    QCOMPARE(book["hyperlinks"].get<int>(), static_cast<int>(items.size()) - 1);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const json& row = book["rows"][i + 1];
        for (const json& cell : row)
            QVERIFY(cell["type"] != "f");
        QCOMPARE(row[1]["value"] == json(-5) ||
                     row[1]["value"] == json(testsupport::workbookStoredText(items[i].shownTitle)),
                 true);
        QCOMPARE(row[2]["type"].get<std::string>(), std::string("n"));
        QCOMPARE(row[7]["value"].get<double>(), 1.5);
    }
    QCOMPARE(m_window->window.statusText(0), qs("导出表格成功！"));

    // The link export writes the links byte for byte.
    const fs::path links = folder / "links.txt";
    m_window->window.setSaveDialogDriver([&](QFileDialog& dialog) {
        dialog.selectFile(qtwindow::fromPath(links));
        return static_cast<int>(QDialog::Accepted);
    });
    QTest::mouseClick(button("按钮_高佣导出网址"), Qt::LeftButton);
    std::string expectedLinks;
    for (const testsupport::HostileItem& item : items)
        expectedLinks += std::string(item.link) + "\r\n";
    QCOMPARE(os::readWholeFile(links).value_or("<missing>"), expectedLinks);
}

QTEST_MAIN(TableWorkTest)
#include "TableWorkTest.moc"
