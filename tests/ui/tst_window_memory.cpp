// The window's Analyze with "Show Levels as Components" ticked under a sweep
// of address-space limits, from the window's size just before the click up
// to what the analysis needs, both measured at run time by a run without a
// limit. Each run is window_step_under_limit in a process of its own, so that
// a run that ends by a signal ends only itself. Every run ends in success or
// in the "Out of memory." box, with the window showing what it draws: the
// signal alone as before, or the analysis with the menu ticked as its level
// charts draw, and never "Ready" over charts that could not be drawn.
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include "tests/ui/WindowTesting.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// One run's report: the helper's "key value" lines, failures gathered.
struct TReport {
    bool Ended = false;  // exited by itself, not by a signal or the timeout
    int ExitCode = -1;
    QMap<QString, QString> Values;
    QStringList Failures;
    QString Said;  // what it wrote, for a message
};

TReport RunStep(const QString& signalFile, long limitKb, const QString& settingsFolder)
{
    QProcess step;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", settingsFolder);
    step.setProcessEnvironment(environment);
    step.start(WINDOW_STEP_PROGRAM, {signalFile, "10", "9", QString::number(limitKb)});
    TReport report;
    if (!step.waitForFinished(120000)) {
        step.kill();
        step.waitForFinished();
        return report;
    }
    report.Ended = step.exitStatus() == QProcess::NormalExit;
    report.ExitCode = step.exitCode();
    report.Said = QString::fromUtf8(step.readAllStandardOutput() + step.readAllStandardError());
    for (const QString& line : report.Said.split('\n', Qt::SkipEmptyParts)) {
        const QString key = line.section(' ', 0, 0);
        const QString value = line.section(' ', 1);
        if (key == "failure")
            report.Failures << value;
        else
            report.Values[key] = value;
    }
    return report;
}

}  // namespace

class TWindowMemoryTest : public QObject {
    Q_OBJECT

private slots:
    void analyzeWithComponentsEndsInSuccessOrTheOutOfMemoryBox()
    {
        if (kSanitized)
            QSKIP("a sanitizer's shadow memory leaves no address-space limit meaningful");
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Long enough that the analysis and its components, not the window,
        // decide what the step needs; odd, so that levels pad.
        const QString signal =
            WriteTestFile(folder, "signal.txt",
                          NumbersText(300001, [](int i) { return std::sin(i * 0.01) + (i % 7) * 0.01; }).toUtf8());

        const TReport unlimited = RunStep(signal, 0, folder.path());
        QVERIFY2(unlimited.Ended && unlimited.ExitCode == 0, qPrintable(unlimited.Said));
        QVERIFY2(unlimited.Failures.isEmpty(), qPrintable(unlimited.Said));
        QCOMPARE(unlimited.Values["levels"], "components");
        const long start = unlimited.Values["start"].toLong();
        const long need = unlimited.Values["peak"].toLong();
        QVERIFY2(start > 0 && start < need, qPrintable(unlimited.Said));

        constexpr int kLimits = 6;
        for (int i = 1; i <= kLimits; ++i) {
            const long limit = start + (need - start) * i / kLimits;
            const TReport run = RunStep(signal, limit, folder.path());
            const QByteArray context = QByteArray::number(qlonglong(limit)) + " kB:\n" + run.Said.toUtf8();
            qInfo("%ld kB: %s", limit,
                  !run.Ended                    ? "ended by a signal"
                  : run.Failures.isEmpty()      ? "analysis shown"
                  : run.Values["charts"] == "1" ? "Out of memory, the signal as before"
                                                : "Out of memory, the coefficients in place of the components");
            QVERIFY2(run.Ended && run.ExitCode == 0, context.constData());
            QVERIFY2(run.Failures.isEmpty() || run.Failures == QStringList{"Out of memory."}, context.constData());
            const bool analysisShown = run.Values["charts"] != "1";
            if (!analysisShown) {
                // Analyze failed: the signal alone, as before, and the choice as it was.
                QVERIFY2(!run.Failures.isEmpty(), context.constData());
                QCOMPARE(run.Values["buttons"], "A-");
                QCOMPARE(run.Values["ticked"], "1");
            } else {
                QCOMPARE(run.Values["charts"], "11");
                QCOMPARE(run.Values["buttons"], "AS");
                // The menu says what the level charts draw.
                QCOMPARE(run.Values["ticked"], run.Values["levels"] == "components" ? "1" : "0");
                QCOMPARE(run.Failures.isEmpty(), run.Values["levels"] == "components");
            }
            if (run.Values["blank"] != "0")
                QVERIFY2(run.Values["status"] != "Ready", context.constData());
        }
    }
};

QTEST_MAIN(TWindowMemoryTest)
#include "tst_window_memory.moc"
