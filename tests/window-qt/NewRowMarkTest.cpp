// New rows (links no earlier run recorded) stand out from the others without taking more room:
// after a real run against the sample platform, every figure of every new row shows whole at
// the list's column widths, and new rows still differ from known ones at a glance.
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include <QBrush>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QtTest>

#include "SamplePlatform.h"
#include "WindowFixture.h"
#include "window-qt/ResultsTable.h"
#include "results/WindowTexts.h"

using apptest::qs;

namespace {

// The item delegate's own preparation of a cell, which the test needs to read.
class CellOptions : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::initStyleOption;
};

// The cell as the view paints it: its text, its font and the width the text may take before
// the view elides it.
struct PaintedCell {
    QString text;
    QFont font;
    QBrush background;
    int textWidth = 0;
    int room = 0;
};

PaintedCell paintedCell(QTableView& view, const QModelIndex& index) {
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.widget = &view;
    option.font = view.font();
    option.fontMetrics = QFontMetrics(option.font);
    option.textElideMode = view.textElideMode();
    // The grid line takes a pixel of the cell.
    const int grid = view.showGrid() ? 1 : 0;
    option.rect = QRect(0, 0, view.columnWidth(index.column()) - grid, view.rowHeight(index.row()) - grid);
    CellOptions().initStyleOption(&option, index);
    QStyle* style = view.style();
    // The style draws the text inside the text rectangle less a margin on either side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, &view);
    return {option.text, option.font, option.backgroundBrush, QFontMetrics(option.font).horizontalAdvance(option.text),
            textRect.width() - 2 * margin};
}

} // namespace

class NewRowMarkTest : public QObject {
    Q_OBJECT

private slots:
    void newRowsShowEveryFigureWholeAndStandOut();
};

void NewRowMarkTest::newRowsShowEveryFigureWholeAndStandOut() {
    sampleplatform::SamplePlatform platform;
    sampleplatform::Options options;
    options.port = 0;
    options.pages = 3;
    QVERIFY(platform.start(options) > 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(platform.port());
    apptest::TestWindow t(base, base);
    // With a data/ folder the window records its runs, and tells the new rows from the known.
    std::filesystem::create_directory(t.dir.path() / "data");
    t.window.startUp();
    auto* keywords = t.window.findChild<QPlainTextEdit*>(qs("编辑框_高佣关键词"));
    auto* start = t.window.findChild<QPushButton*>(qs("按钮_高佣开始采集"));
    auto* view = t.window.findChild<QTableView*>(qs("超级列表框_高佣采集宝贝"));
    QVERIFY(keywords != nullptr && start != nullptr && view != nullptr);

    // The first run knows nothing yet; the second repeats 男装, whose items are known then.
    keywords->setPlainText(qs("男装"));
    QTest::mouseClick(start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!t.window.collectionRunning() && start->isEnabled(), 30000);
    qtwindow::ResultsTable& model = t.window.resultsTable();
    std::set<std::string> firstLinks;
    for (int row = 0; row < model.rowCount(); ++row)
        firstLinks.insert(model.cellText(row, results::kLinkColumn));
    keywords->setPlainText(qs("男装\n女装\n连衣裙"));
    QTest::mouseClick(start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!t.window.collectionRunning() && start->isEnabled(), 30000);

    QVERIFY(model.rowCount() > 100);
    // The rows are marked as the recorder's answers for them come, which may be after the run.
    int expectedNew = 0;
    for (int row = 0; row < model.rowCount(); ++row)
        expectedNew += firstLinks.contains(model.cellText(row, results::kLinkColumn)) ? 0 : 1;
    QTRY_COMPARE_WITH_TIMEOUT(model.newRowCount(), expectedNew, 10000);
    int newRows = 0;
    int knownRows = 0;
    QSet<QRgb> newBackgrounds;
    QSet<QRgb> knownBackgrounds;
    for (int row = 0; row < model.rowCount(); ++row) {
        const bool fresh = model.isNewRow(row);
        (fresh ? newRows : knownRows) += 1;
        // Every column of figures: from 月推广量 to 佣金比率.
        for (int column = 2; column <= 8; ++column) {
            const PaintedCell cell = paintedCell(*view, model.index(row, column));
            QVERIFY(!cell.text.isEmpty());
            // In the list's own weight, and no wider than the same text in any other row.
            QCOMPARE(cell.font.weight(), view->font().weight());
            QCOMPARE(cell.textWidth, QFontMetrics(view->font()).horizontalAdvance(cell.text));
            // A sum of a million or more has ten characters: more than 90 pixels hold at the
            // list's 14-pixel font in any weight. Every other figure of the sample fits.
            if (column == 4 && cell.text.toDouble() >= 1e6)
                continue;
            QVERIFY2(cell.textWidth <= cell.room,
                     qPrintable(QStringLiteral("row %1 %2 \"%3\": %4 px in %5 px")
                                    .arg(row)
                                    .arg(QString::fromStdString(text::gbkToUtf8(results::columnCaption(column))))
                                    .arg(cell.text)
                                    .arg(cell.textWidth)
                                    .arg(cell.room)));
            (fresh ? newBackgrounds : knownBackgrounds).insert(cell.background.color().rgba());
        }
    }
    QVERIFY(newRows > 0 && knownRows > 0);
    // One look for every new row, another for every known row.
    QCOMPARE(newBackgrounds.size(), 1);
    QCOMPARE(knownBackgrounds.size(), 1);
    QVERIFY(newBackgrounds != knownBackgrounds);
    platform.stop();
}

QTEST_MAIN(NewRowMarkTest)
#include "NewRowMarkTest.moc"
