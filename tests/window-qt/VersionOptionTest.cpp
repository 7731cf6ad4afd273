// kestrava --version and --help, run as a program: they answer from the core's texts and end
// before Qt looks for a display, so no window opens; and kestrava with no display at all says
// so and ends with the status of a window that cannot start, where Qt would abort.
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "window-qt/StartUpCheck.h"
#include "os/Version.h"
#include "window-core/WindowCommandLine.h"

namespace {

// A platform plugin that does not exist: a program that creates its QApplication under it
// cannot start.
QProcessEnvironment withoutPlatform() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    return environment;
}

// As a login on a text console or over ssh without X: no display, no platform named.
QProcessEnvironment withoutDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name :
         {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY")})
        environment.remove(name);
    return environment;
}

struct Finished {
    bool normalExit = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Finished runWindowProgram(const QStringList& arguments, const QProcessEnvironment& environment) {
    // A program that cannot start aborts; whatever it leaves behind goes with this folder.
    QTemporaryDir workingDirectory;
    QProcess program;
    program.setWorkingDirectory(workingDirectory.path());
    program.setProcessEnvironment(environment);
    program.start(QString::fromUtf8(KESTRAVA_PATH), arguments);
    Finished finished;
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished();
        return finished;
    }
    finished.normalExit = program.exitStatus() == QProcess::NormalExit;
    finished.exitCode = program.exitCode();
    finished.out = program.readAllStandardOutput();
    finished.err = program.readAllStandardError();
    return finished;
}

} // namespace

class VersionOptionTest : public QObject {
    Q_OBJECT

private slots:
    void optionsArePrintedWithoutAWindow_data();
    void optionsArePrintedWithoutAWindow();
    void withoutAnOptionTheProgramNeedsADisplay();
    void withNoDisplayItSaysSoAndCannotStart();
};

void VersionOptionTest::optionsArePrintedWithoutAWindow_data() {
    const QByteArray version = QByteArray::fromStdString(windowcore::windowVersionText());
    const QByteArray help = QByteArray::fromStdString(windowcore::windowHelpText());
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("printed");
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << version;
    QTest::newRow("--version after Qt's options")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--version")}
        << version;
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << help;
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << help;
}

void VersionOptionTest::optionsArePrintedWithoutAWindow() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, printed);
    const QString version = QString::fromLatin1(os::kVersion);
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]+\\.[0-9]+\\.[0-9]+$")).match(version).hasMatch(), os::kVersion);
    for (const QProcessEnvironment& environment : {withoutPlatform(), withoutDisplay()}) {
        const Finished finished = runWindowProgram(arguments, environment);
        QVERIFY(finished.normalExit);
        QCOMPARE(finished.exitCode, 0);
        QCOMPARE(finished.out, printed);
        QCOMPARE(finished.err, QByteArray());
    }
    QVERIFY(runWindowProgram({QStringLiteral("--version")}, withoutPlatform())
                .out.startsWith("kestrava " + version.toLatin1()));
}

// The checks above mean something only if the same environment stops a program that does
// create its QApplication.
void VersionOptionTest::withoutAnOptionTheProgramNeedsADisplay() {
    const Finished finished = runWindowProgram({}, withoutPlatform());
    QVERIFY(!(finished.normalExit && finished.exitCode == 0));
    QVERIFY(finished.out.isEmpty());
}

void VersionOptionTest::withNoDisplayItSaysSoAndCannotStart() {
    const Finished finished = runWindowProgram({}, withoutDisplay());
    QVERIFY(finished.normalExit);
    QCOMPARE(finished.exitCode, text::kExitCannotStart);
    QCOMPARE(finished.err, QByteArray::fromStdString(windowcore::noDisplayText()));
    QVERIFY(finished.out.isEmpty());
}

QTEST_MAIN(VersionOptionTest)
#include "VersionOptionTest.moc"
