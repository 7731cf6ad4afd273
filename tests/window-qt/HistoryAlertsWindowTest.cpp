// The alerts of a run in 采集记录… as the Qt dialog draws them: a real history of several runs,
// the real dialog, and a mouse click on a run in its runs table.
#include <QLabel>
#include <QTableWidget>
#include <QtTest>

#include "history/HistoryStore.h"
#include "history/HistoryTexts.h"
#include "support/MarkedHistory.h"
#include "support/TempDir.h"
#include "text/Codepage.h"
#include "window-qt/CoreText.h"
#include "window-qt/HistoryDialog.h"

class HistoryAlertsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void theLastRunsAlertsThenTheClickedRuns();
};

namespace {

// The table's cells, row by row.
QList<QStringList> cellsOf(const QTableWidget& table) {
    QList<QStringList> rows;
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table.columnCount(); ++column)
            cells << (table.item(row, column) ? table.item(row, column)->text() : QString());
        rows << cells;
    }
    return rows;
}

QStringList alertOf(const char* id, const char* before, const char* after) {
    return {QStringLiteral("price-down:10"), qtwindow::fromCoreText(testsupport::markedItemLink(id)),
            QString::fromUtf8("商品 ") + QString::fromUtf8(id), QString::fromUtf8(before), QString::fromUtf8(after)};
}

} // namespace

void HistoryAlertsWindowTest::theLastRunsAlertsThenTheClickedRuns() {
    testsupport::TempDir dir;
    const auto runs = testsupport::writeMarkedHistory(dir.path(), testsupport::nowMs());
    QVERIFY(runs);
    qtwindow::HistoryDialog dialog(history::historyFile(dir.path()), dir.path(), {});
    dialog.refresh();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTableWidget* alerts = dialog.alertsTable();
    QCOMPARE(dialog.findChild<QTableWidget*>(QStringLiteral("alertsTable")), alerts);
    QCOMPARE(alerts->horizontalHeaderItem(2)->text(), QString::fromUtf8("商品标题"));
    QCOMPARE(cellsOf(*alerts), (QList<QStringList>{alertOf("c", "30", "20")}));
    QCOMPARE(dialog.alertsCaption(), QString::fromUtf8("第 3 次采集的提醒：1 条"));

    // A click on the second run shows its alerts.
    QTableWidget* runsTable = dialog.runsTable();
    const QRect second = runsTable->visualItemRect(runsTable->item(1, 0));
    QTest::mouseClick(runsTable->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(cellsOf(*alerts), (QList<QStringList>{alertOf("a", "100", "80")}));
    QCOMPARE(dialog.alertsCaption(), qtwindow::fromCoreText(history::runAlertsText((*runs)[1], 1)));
    // The first run gave none.
    QTest::mouseClick(runsTable->viewport(), Qt::LeftButton, {},
                      runsTable->visualItemRect(runsTable->item(0, 0)).center());
    QCOMPARE(alerts->rowCount(), 0);
}

QTEST_MAIN(HistoryAlertsWindowTest)
#include "HistoryAlertsWindowTest.moc"
