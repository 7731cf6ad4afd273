// kestrava --version, run as a program: it answers from the project's version number and
// ends before Qt looks for a display, so no window opens.
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "os/Version.h"

namespace {

// A platform plugin that does not exist: a program that creates its QApplication under it
// cannot start.
QProcessEnvironment withoutDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    return environment;
}

struct Finished {
    bool normalExit = false;
    int exitCode = -1;
    QByteArray out;
};

Finished runWindowProgram(const QStringList& arguments) {
    // A program that cannot start aborts; whatever it leaves behind goes with this folder.
    QTemporaryDir workingDirectory;
    QProcess program;
    program.setWorkingDirectory(workingDirectory.path());
    program.setProcessEnvironment(withoutDisplay());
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
    return finished;
}

} // namespace

class VersionOptionTest : public QObject {
    Q_OBJECT

private slots:
    void versionIsPrintedWithoutAWindow_data();
    void versionIsPrintedWithoutAWindow();
    void withoutVersionTheProgramNeedsADisplay();
};

void VersionOptionTest::versionIsPrintedWithoutAWindow_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("alone") << QStringList{QStringLiteral("--version")};
    QTest::newRow("after Qt's options") << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                                       QStringLiteral("--version")};
}

void VersionOptionTest::versionIsPrintedWithoutAWindow() {
    QFETCH(QStringList, arguments);
    const QString version = QString::fromLatin1(os::kVersion);
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]+\\.[0-9]+\\.[0-9]+$")).match(version).hasMatch(),
             os::kVersion);
    const Finished finished = runWindowProgram(arguments);
    QVERIFY(finished.normalExit);
    QCOMPARE(finished.exitCode, 0);
    QCOMPARE(QString::fromUtf8(finished.out), QStringLiteral("kestrava ") + version + QStringLiteral("\n"));
}

// The check above means something only if the same environment stops a program that does
// create its QApplication.
void VersionOptionTest::withoutVersionTheProgramNeedsADisplay() {
    const Finished finished = runWindowProgram({});
    QVERIFY(!(finished.normalExit && finished.exitCode == 0));
    QVERIFY(finished.out.isEmpty());
}

QTEST_MAIN(VersionOptionTest)
#include "VersionOptionTest.moc"
