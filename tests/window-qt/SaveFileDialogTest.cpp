// The save dialog 通用对话框2 as the link export opens it: its settings, the file type that
// lists only text files, the ".txt" default suffix from the dialog itself, cancelling, the
// overwrite question, a missing folder, and the proposed name of the next opening.
#include <fstream>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTranslator>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "WindowFixture.h"
#include "window-qt/CoreText.h"
#include "window-qt/QtTranslations.h"

using apptest::qs;

namespace {

// Relies on the object names Qt gives the children of its own widget-based file dialog; a native
// dialog has no such children. findChild answers null when the name is not found, and the callers
// here use the pointer unchecked.
QLineEdit* nameEdit(QFileDialog& dialog) {
    return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

QComboBox* typeCombo(QFileDialog& dialog) {
    return dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
}

/// Shows the dialog without a modal loop and types `name` as a user would.
void typeName(QFileDialog& dialog, const QString& name) {
    dialog.show();
    QLineEdit* edit = nameEdit(dialog);
    edit->setFocus();
    // The name box already holds a proposed name. Selecting it and pressing Backspace empties the
    // box first, so the typed characters replace the proposal instead of being added to it.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    // keyClicks knows ASCII only; a key event carrying the character types any of them.
    for (const QChar c : name)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

/// The names the dialog's list shows for its current folder.
QStringList listedNames(QFileDialog& dialog) {
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    QStringList names;
    // Rows are counted under the view's root index, which is the folder being shown; counting from
    // an invalid index would give the model's top level instead.
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names << view->model()->index(row, 0, root).data().toString();
    // Sorted so that callers can compare against a fixed list whatever order the view uses. The
    // comparison goes by character code, so "links.txt" and "sub" come before "导出.txt".
    names.sort();
    return names;
}

// Creates the file, or truncates an existing one, with a single byte in it. The temporary stream
// closes at the end of the statement, so the file is complete on return; a failure to open is not
// reported.
void touch(const std::filesystem::path& path) {
    std::ofstream(path) << "x";
}

} // namespace

// Each test installs a driver that plays the user, then calls runSaveDialog. The driver gets the
// prepared dialog, acts on it and returns a dialog result code; runSaveDialog answers true for an
// accepted dialog and fills in the chosen path.
class SaveFileDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each test function and each data row. A confirmed path
    // is proposed at the next opening of the same window, so the fresh window is what lets every
    // row start from the default name.
    void init() { m_window = new apptest::TestWindow; }
    void cleanup() { delete m_window; }

    void settings();
    void listsOnlyTextFiles();
    void defaultSuffix_data();
    void defaultSuffix();
    void cancelAnswersNo();
    void overwriteIsConfirmed();
    void missingFolderIsRefused();
    void confirmedPathIsProposedNext();
    void qtsOwnTextsAreChinese();

private:
    // This and folder() go through m_window at each call, so they follow along when a test
    // replaces the window. A reference kept from either must not outlive that window.
    qtwindow::MainWindow& window() { return m_window->window; }
    const std::filesystem::path& folder() { return m_window->dir.path(); }

    apptest::TestWindow* m_window = nullptr;
};

void SaveFileDialogTest::settings() {
    bool driven = false;
    bool checked = false; // every check inside the driver passed
    window().setSaveDialogDriver([&](QFileDialog& dialog) {
        driven = true;
        // A failing QCOMPARE or QVERIFY executes a plain return, which does not compile in a
        // driver that has to return an int. The checks therefore sit in a void lambda called on
        // the spot, and a failure leaves `checked` false.
        [&] {
            QCOMPARE(dialog.objectName(), qs("通用对话框2"));
            QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
            QCOMPARE(dialog.fileMode(), QFileDialog::AnyFile);
            QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
            QVERIFY(!dialog.testOption(QFileDialog::DontConfirmOverwrite));
            QCOMPARE(dialog.defaultSuffix(), qs("txt"));
            // The default title of a save dialog: nothing of our own.
            QFileDialog plain;
            // Set up the same way as the dialog under test, so both titles come from the same Qt
            // default in the same language.
            plain.setOption(QFileDialog::DontUseNativeDialog);
            plain.setAcceptMode(QFileDialog::AcceptSave);
            QCOMPARE(dialog.windowTitle(), plain.windowTitle());
            // One file type, shown exactly as captioned and selected.
            QCOMPARE(typeCombo(dialog)->count(), 1);
            QCOMPARE(typeCombo(dialog)->itemText(0), qs("文本文件（*.txt）"));
            QCOMPARE(typeCombo(dialog)->currentIndex(), 0);
            QCOMPARE(nameEdit(dialog)->text(), qs("Tarnel导出网址"));
            // Canonical paths on both sides, so a temporary directory reached through a symbolic
            // link still compares equal.
            QCOMPARE(QDir(dialog.directory()).canonicalPath(), QDir(qtwindow::fromPath(folder())).canonicalPath());
            checked = true;
        }();
        return int(QDialog::Rejected);
    });
    // Filled beforehand to show that a rejected dialog leaves the caller's path untouched, not
    // merely empty.
    std::filesystem::path chosen = "unchanged";
    QVERIFY(!window().port().runSaveDialog(folder(), chosen));
    QVERIFY(driven);
    QVERIFY(checked);
    QCOMPARE(chosen, std::filesystem::path("unchanged"));
}

void SaveFileDialogTest::listsOnlyTextFiles() {
    touch(folder() / "links.txt");
    touch(folder() / "table.csv");
    touch(folder() / u8"导出.txt");
    std::filesystem::create_directory(folder() / "sub");
    QStringList names;
    window().setSaveDialogDriver([&](QFileDialog& dialog) {
        dialog.show();
        // The folder is read in the background.
        [&] { QTRY_COMPARE_WITH_TIMEOUT(listedNames(dialog).size(), 3, 20000); }();
        // If the wait above times out, only its inner lambda returns; the list is still read and
        // the dialog still closed, and the comparison at the end shows what was listed.
        names = listedNames(dialog);
        dialog.reject();
        return dialog.result();
    });
    std::filesystem::path chosen;
    window().port().runSaveDialog(folder(), chosen);
    // Only table.csv is filtered out; the subfolder stays listed. The parentheses around the list
    // keep the macro from splitting it at its commas.
    QCOMPARE(names, (QStringList{qs("links.txt"), qs("sub"), qs("导出.txt")}));
}

void SaveFileDialogTest::defaultSuffix_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("no extension") << qs("links") << qs("links.txt");
    QTest::newRow("Chinese name") << qs("导出网址") << qs("导出网址.txt");
    // The suffix is added only to a name without an extension, so "links.log" stays as typed
    // although the file type lists *.txt.
    QTest::newRow("own extension kept") << qs("links.log") << qs("links.log");
    // An empty `typed` means the name box is left alone, so the expected result is the proposed
    // name plus the suffix.
    QTest::newRow("proposed name as is") << QString() << qs("Tarnel导出网址.txt");
}

void SaveFileDialogTest::defaultSuffix() {
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    window().setSaveDialogDriver([&](QFileDialog& dialog) {
        // typeName shows the dialog itself, so show() is needed only where nothing is typed.
        if (typed.isEmpty())
            dialog.show();
        else
            typeName(dialog, typed);
        // Enter in the name box presses the dialog's Save button.
        QTest::keyClick(nameEdit(dialog), Qt::Key_Return);
        return dialog.result();
    });
    std::filesystem::path chosen;
    QVERIFY(window().port().runSaveDialog(folder(), chosen));
    QCOMPARE(qtwindow::fromPath(chosen.filename()), saved);
    QCOMPARE(QDir(qtwindow::fromPath(chosen.parent_path())).canonicalPath(),
             QDir(qtwindow::fromPath(folder())).canonicalPath());
    QVERIFY(chosen.is_absolute());
}

void SaveFileDialogTest::cancelAnswersNo() {
    window().setSaveDialogDriver([](QFileDialog& dialog) {
        // A valid name is in the box before Cancel is pressed, so the refusal can only come from
        // cancelling and not from a missing name.
        typeName(dialog, QStringLiteral("links"));
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        return dialog.result();
    });
    std::filesystem::path chosen = "unchanged";
    QVERIFY(!window().port().runSaveDialog(folder(), chosen));
    QCOMPARE(chosen, std::filesystem::path("unchanged"));
}

void SaveFileDialogTest::overwriteIsConfirmed() {
    touch(folder() / "links.txt");
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        QString question;
        window().setSaveDialogDriver([&](QFileDialog& dialog) {
            typeName(dialog, QStringLiteral("links.txt"));
            // The question is modal; answer it once it is up.
            QTimer::singleShot(0, &dialog, [&] {
                // This runs inside accept(): the question has its own event loop, which fires the
                // timer. The timer must therefore be set before accept() is called, since that
                // call returns only after the answer. If no box is up, `question` stays empty and
                // the check after the loop body's dialog fails.
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                question = box->text();
                box->button(answer)->click();
            });
            // The cast reaches the public accept() of QDialog; the call is virtual, so
            // QFileDialog's own handling, with the overwrite question, still runs.
            static_cast<QDialog&>(dialog).accept(); // QFileDialog hides accept()
            // Read before the clean-up below, because reject() sets the result itself. After No
            // the dialog is still open with nothing accepted; after Yes it has already closed.
            const int result = dialog.result();
            if (dialog.isVisible())
                dialog.reject();
            return result;
        });
        std::filesystem::path chosen;
        const bool confirmed = window().port().runSaveDialog(folder(), chosen);
        QVERIFY2(question.contains(qs("links.txt")), qPrintable(question));
        QCOMPARE(confirmed, answer == QMessageBox::Yes);
    }
}

void SaveFileDialogTest::missingFolderIsRefused() {
    bool stayedOpen = false;
    window().setSaveDialogDriver([&](QFileDialog& dialog) {
        // The name box takes a whole path, so the missing folder is typed as part of the name.
        typeName(dialog, qtwindow::fromPath(folder() / "missing" / "links.txt"));
        static_cast<QDialog&>(dialog).accept(); // QFileDialog hides accept()
        // Taken before the warning is closed and the dialog rejected, since both would change what
        // is seen here.
        stayedOpen = dialog.isVisible() && dialog.result() != QDialog::Accepted;
        // The warning the dialog shows is not modal to the test; close it and give up.
        for (QMessageBox* box : dialog.findChildren<QMessageBox*>())
            box->close();
        dialog.reject();
        return dialog.result();
    });
    std::filesystem::path chosen;
    QVERIFY(!window().port().runSaveDialog(folder(), chosen));
    QVERIFY(stayedOpen);
    // Refusing must not create the folder on the way either.
    QVERIFY(!std::filesystem::exists(folder() / "missing"));
}

void SaveFileDialogTest::confirmedPathIsProposedNext() {
    std::filesystem::create_directory(folder() / "first");
    std::filesystem::create_directory(folder() / "second");
    // The first opening confirms "first/links.txt", which the second opening is then expected to
    // propose.
    window().setSaveDialogDriver([](QFileDialog& dialog) {
        typeName(dialog, QStringLiteral("links"));
        static_cast<QDialog&>(dialog).accept(); // QFileDialog hides accept()
        return dialog.result();
    });
    std::filesystem::path first;
    QVERIFY(window().port().runSaveDialog(folder() / "first", first));
    QCOMPARE(first.filename(), std::filesystem::path("links.txt"));

    QString proposedName;
    QString proposedFolder;
    QString selected;
    window().setSaveDialogDriver([&](QFileDialog& dialog) {
        // Nothing is shown or typed first, so these values are exactly what the dialog was
        // prepared with.
        proposedName = nameEdit(dialog)->text();
        proposedFolder = QDir(dialog.directory()).canonicalPath();
        // value(0) gives an empty string when nothing is selected, where indexing would go out of
        // range.
        selected = dialog.selectedFiles().value(0);
        return int(QDialog::Rejected);
    });
    std::filesystem::path second;
    window().port().runSaveDialog(folder() / "second", second);
    // The whole confirmed path is proposed: its name, in its folder.
    QCOMPARE(proposedName, qs("links.txt"));
    // The call passed "second", yet the folder of the confirmed file wins over it.
    QCOMPARE(proposedFolder, QDir(qtwindow::fromPath(folder() / "first")).canonicalPath());
    QCOMPARE(selected, qtwindow::fromPath(first));
}

// The main function this defines may stand before the last test's body, because the class
// declaration already names that slot.
QTEST_MAIN(SaveFileDialogTest)
void SaveFileDialogTest::qtsOwnTextsAreChinese() {
    // As the program does at its start, whatever the locale.
    QTranslator* chinese = qtwindow::installChineseQtTexts(*QCoreApplication::instance());
    QVERIFY2(chinese, "qtbase_zh_CN.qm is missing (Debian's qt6-translations-l10n)");
    // A window made after it, as the program makes its window.
    delete m_window;
    // Stored in the same member, so cleanup() deletes this window and folder() now names its
    // directory; the file for the overwrite question has to be created after this point.
    m_window = new apptest::TestWindow;
    touch(folder() / "links.txt");
    QStringList buttons;
    QStringList labels;
    QStringList questionButtons;
    window().setSaveDialogDriver([&](QFileDialog& dialog) {
        for (QPushButton* button : dialog.findChild<QDialogButtonBox*>()->findChildren<QPushButton*>())
            buttons << button->text();
        for (QLabel* label : dialog.findChildren<QLabel*>())
            labels << label->text();
        typeName(dialog, QStringLiteral("links.txt"));
        // The overwrite question: its buttons, then No.
        QTimer::singleShot(0, &dialog, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            for (QAbstractButton* button : box->buttons())
                questionButtons << button->text();
            // No leaves the file dialog open, and the reject() after accept() then closes it.
            box->button(QMessageBox::No)->click();
        });
        static_cast<QDialog&>(dialog).accept(); // QFileDialog hides accept()
        dialog.reject();
        return dialog.result();
    });
    std::filesystem::path chosen;
    window().port().runSaveDialog(folder(), chosen);
    // The translator applies to the whole application. It is removed before the checks below,
    // because a failing check returns at once and would leave it installed.
    QCoreApplication::removeTranslator(chinese);
    delete chinese;
    // Joined into one string and searched, so neither the order of the buttons nor shortcut marks
    // in their texts matter.
    const QString shown = buttons.join(QLatin1Char('|'));
    QVERIFY2(shown.contains(qs("保存")) && shown.contains(qs("取消")), qPrintable(shown));
    QVERIFY2(!shown.contains(QStringLiteral("Save")) && !shown.contains(QStringLiteral("Cancel")), qPrintable(shown));
    const QString named = labels.join(QLatin1Char('|'));
    QVERIFY2(named.contains(qs("文件名")), qPrintable(named));
    // Also fails when the question never came up, since the joined text is then empty.
    const QString answers = questionButtons.join(QLatin1Char('|'));
    QVERIFY2(answers.contains(qs("是")) && answers.contains(qs("否")), qPrintable(answers));
}

#include "SaveFileDialogTest.moc"
