// The window's checks of what it is given, offscreen: the settings dialog's verdict on every
// address of the shared table, and the refusal to start on a system without GBK conversion.
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "window-qt/SettingsDialog.h"
#include "window-qt/StartUpCheck.h"
#include "settings/Settings.h"
#include "support/AddressCases.h"

namespace {

// Closes every modal box that shows while it lives, keeping the text of the first.
class ModalBoxCloser {
public:
    // A modal box blocks the code that opened it, but its own event loop still fires timers.
    // Looking every 10 ms from a timer is what lets the test reach the box from inside the blocked
    // call.
    ModalBoxCloser() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            if (!m_shown)
                m_text = box->text();
            // Set after the test above, as otherwise the first text would never be kept.
            m_shown = true;
            // Ends the box's loop, so the call that opened it returns.
            box->accept();
        });
        m_timer.start(10);
    }

    bool shown() const { return m_shown; }
    const QString& text() const { return m_text; }

private:
    QTimer m_timer;
    bool m_shown = false;
    QString m_text;
};

} // namespace

class WindowChecksTest : public QObject {
    Q_OBJECT

private slots:
    void dialogGivesEveryAddressTheVerdictOfTheSharedTable();
    void withoutGbkConversionTheWindowRefusesToStartAndSaysWhy();
};

void WindowChecksTest::dialogGivesEveryAddressTheVerdictOfTheSharedTable() {
    using testsupport::AddressVerdict;
    qtwindow::SettingsDialog dialog(settings::defaults());
    dialog.show();
    // OK must start enabled, so that its being disabled later can only come from the address
    // typed.
    QVERIFY(dialog.okButton()->isEnabled());
    for (const testsupport::AddressCase& c : testsupport::kAddressCases) {
        const QString address = QString::fromUtf8(testsupport::addressText(c));
        const bool platform = c.use == testsupport::AddressFor::Platform;
        // A platform address is tried in both boxes that take one, a proxy address in its single
        // box.
        const std::vector<settings::Key> keys = platform
                                                    ? std::vector{settings::Key::SearchBase, settings::Key::KeywordBase}
                                                    : std::vector{settings::Key::ProxyUrl};
        for (settings::Key key : keys) {
            // Names the setting and the address in a failure, since all cases run within one test
            // function.
            const QByteArray where =
                (QString::fromUtf8(settings::keyPath(key)) + QStringLiteral(" = ") + address).toUtf8();
            QLineEdit* box = dialog.box(key);
            const QString before = box->text();
            box->selectAll();
            QTest::keyClicks(box, address);
            // Makes sure the box took every key unchanged before its verdict is judged.
            QCOMPARE(box->text(), address);
            const QString reason = dialog.reasonLabel(key)->text();
            // The verdict is read off the label: no reason means accepted, the user name or
            // password wording means UserPart, and other reasons stay Malformed.
            AddressVerdict verdict = AddressVerdict::Malformed;
            if (reason.isEmpty())
                verdict = AddressVerdict::Accepted;
            else if (reason.contains(QStringLiteral("不能含用户名或密码")))
                verdict = AddressVerdict::UserPart;
            QVERIFY2(verdict == c.verdict,
                     (where + " " + QByteArray(testsupport::verdictName(verdict).data()) + ": " + reason.toUtf8())
                         .constData());
            QVERIFY2(dialog.okButton()->isEnabled() == (verdict == AddressVerdict::Accepted), where.constData());
            // The reason must not repeat the user name or password on the screen.
            if (c.verdict == AddressVerdict::UserPart)
                QVERIFY2(!reason.contains(QString::fromUtf8(c.userPart)), where.constData());
            // Each round needs the other boxes valid, as one refused address would keep OK
            // disabled for the next.
            box->setText(before);
            QVERIFY(dialog.okButton()->isEnabled());
        }
    }
}

void WindowChecksTest::withoutGbkConversionTheWindowRefusesToStartAndSaysWhy() {
    {
        // First the normal case, where GBK is there: no status and no box. The braces end this
        // closer before the next one starts its timer.
        ModalBoxCloser closer;
        QVERIFY(!qtwindow::refuseToStart().has_value());
        QVERIFY(!closer.shown());
    }
    ModalBoxCloser closer;
    // This call blocks in the message box until the closer accepts it, so without the closer the
    // test would hang here.
    const std::optional<int> status = qtwindow::refuseToStart("NO-SUCH-CODEPAGE");
    // The box was shown, and closed, before the answer came.
    QVERIFY(closer.shown());
    QVERIFY(status.has_value());
    QCOMPARE(*status, text::kExitCannotStart);
    QVERIFY2(closer.text().contains(QStringLiteral("无法启动")), qPrintable(closer.text()));
    QVERIFY2(closer.text().contains(QStringLiteral("NO-SUCH-CODEPAGE (GBK)")), qPrintable(closer.text()));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

QTEST_MAIN(WindowChecksTest)
#include "WindowChecksTest.moc"
