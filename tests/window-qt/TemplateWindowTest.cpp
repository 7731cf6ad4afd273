// 文案模板 in the Qt window, driven with real mouse and key events: the menu bar opens it over
// the selected row, typing shows the preview and the refusal beside the text, and 保存并设为默认
// writes data/templates.toml so that 复制为文案 uses it. The rules themselves are the model's
// (window-core's TemplateEditorModelTest).
#include <filesystem>
#include <string>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "WindowFixture.h"
#include "os/WholeFile.h"
#include "posts/TemplateFile.h"
#include "window-qt/ResultsTableMenu.h"
#include "window-qt/TemplateDialog.h"

using apptest::gbk;
using apptest::qs;

namespace {

void typeInto(QWidget* widget, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

class TemplateWindowTest : public QObject {
    Q_OBJECT

private slots:
    void editPreviewRefuseAndSave();
};

void TemplateWindowTest::editPreviewRefuseAndSave() {
    apptest::TestWindow t;
    t.window.startUp();
    QVERIFY(QTest::qWaitForWindowExposed(&t.window));
    QVERIFY(t.window.port().withList([](results::ResultsList& list) {
        list.appendFilledRow({"1", gbk("夹克"), "1", "2", "3", "20", "99.00", "10", "30.00", "http://item/1"});
        list.appendFilledRow({"2", gbk("围巾"), "1", "2", "3", "20", "59.00", "5", "20.00", "http://item/2"});
    }));
    auto* view = t.window.findChild<QTableView*>(qs("超级列表框_高佣采集宝贝"));
    QVERIFY(view);
    QTRY_COMPARE(view->model()->rowCount(), 2);
    const QPoint second = view->visualRect(view->model()->index(1, 1)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second);

    QMenuBar* bar = t.window.menuBar();
    QAction* templates = bar->findChild<QAction*>(qs("templatesAction"));
    QVERIFY(templates);
    QCOMPARE(templates->text(), qs("文案模板…"));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(templates).center());
    qtwindow::TemplateDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = t.window.findChild<qtwindow::TemplateDialog*>(qs("templateDialog"))) && dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), qs("文案模板"));

    auto* picker = dialog->findChild<QComboBox*>(qs("templatePicker"));
    auto* name = dialog->findChild<QLineEdit*>(qs("templateName"));
    auto* text = dialog->findChild<QPlainTextEdit*>(qs("templateText"));
    auto* problem = dialog->findChild<QLabel*>(qs("templateProblem"));
    auto* preview = dialog->findChild<QPlainTextEdit*>(qs("templatePreview"));
    auto* saveDefault = dialog->findChild<QPushButton*>(qs("templateSaveDefault"));
    QVERIFY(picker && name && text && problem && preview && saveDefault);
    // Without a templates file: the built-in one, previewing the selected row.
    QCOMPARE(picker->currentText(), qs("内置默认模板"));
    QCOMPARE(preview->toPlainText(), qs("围巾\n单价：59.00元　佣金：5元（20.00%）\nhttp://item/2\n"));
    QVERIFY(!saveDefault->isEnabled());

    // A new text typed over it: an unknown field is refused with its place, the preview empties.
    text->setFocus();
    text->selectAll();
    QTest::keyClick(text, Qt::Key_Delete);
    typeInto(text, qs("{价格}"));
    QCOMPARE(problem->text(), qs("第1行第1字：未知字段“{价格}”"));
    QCOMPARE(preview->toPlainText(), QString());
    // Mended, named and saved as the default.
    text->selectAll();
    QTest::keyClick(text, Qt::Key_Delete);
    typeInto(text, qs("{序号}）{标题} {单价}元"));
    QCOMPARE(problem->text(), QString());
    QCOMPARE(preview->toPlainText(), qs("1）围巾 59.00元\n"));
    QVERIFY(!saveDefault->isEnabled());
    typeInto(name, qs("群发"));
    QVERIFY(saveDefault->isEnabled());
    QTest::mouseClick(saveDefault, Qt::LeftButton);
    QCOMPARE(picker->currentText(), qs("群发（默认）"));
    QVERIFY(dialog->findChild<QLabel*>(qs("templateOutcome"))->text().startsWith(qs("已保存到 ")));
    const std::filesystem::path file = posts::templatesFile(t.dir.path());
    const posts::TemplateFileReading reading = posts::readTemplateFile(file);
    QCOMPARE(reading.templates.size(), std::size_t(1));
    QVERIFY(reading.templates[0].isDefault);
    QCOMPARE(reading.templates[0].text, gbk("{序号}）{标题} {单价}元"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(qs("templateClose")), Qt::LeftButton);
    QTRY_VERIFY(!t.window.findChild<qtwindow::TemplateDialog*>(qs("templateDialog")));

    // 复制为文案 now goes through it.
    t.window.resultsTableMenu().copySelectedPosts();
    QCOMPARE(QGuiApplication::clipboard()->text(), qs("1）围巾 59.00元\n"));
}

QTEST_MAIN(TemplateWindowTest)
#include "TemplateWindowTest.moc"
