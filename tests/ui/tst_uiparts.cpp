// The window's small parts: the display scale of a level, how a failure's
// caption and text are formed, and the status line fed by file reading.
#include <QLabel>
#include <QStatusBar>
#include <QTest>

#include <cmath>
#include <cstring>

#include "ChartPanels.h"
#include "FailureDisplay.h"
#include "StatusBarSink.h"

class TUiPartsTest : public QObject {
    Q_OBJECT
private slots:
    void levelScaleIsNearestDouble_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("scale");
        QTest::newRow("negative level unscaled") << -3 << 1.0;
        QTest::newRow("level 0 unscaled") << 0 << 1.0;
        QTest::newRow("level 1") << 1 << 0.7071067811865476;
        QTest::newRow("level 2 exact") << 2 << 0.5;
        QTest::newRow("level 3") << 3 << 0.3535533905932738;
        QTest::newRow("level 8 exact") << 8 << 0.0625;
        QTest::newRow("level 9") << 9 << 0.04419417382415922;
    }
    void levelScaleIsNearestDouble()
    {
        QFETCH(int, level);
        QFETCH(double, scale);
        // Bit-exact: the scale must be the nearest double, not within a tolerance.
        const double actual = LevelScale(level);
        QCOMPARE(std::memcmp(&scale, &actual, sizeof(double)), 0);
    }

    void levelScaleMatchesExtendedPrecisionForEveryUsableLevel()
    {
        for (int level = 1; level <= 60; ++level) {
            const long double exact = std::pow(2.0L, -level / 2.0L);
            QCOMPARE(LevelScale(level), static_cast<double>(exact));
        }
    }

    void failureTextAppendsFullStopAboveItsCode_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("letter") << "File not found" << "File not found.";
        QTest::newRow("digit") << "I/O error 32" << "I/O error 32.";
        QTest::newRow("question mark") << "Why?" << "Why?.";
        QTest::newRow("slash is above") << "a/" << "a/.";
        QTest::newRow("full stop") << "Done." << "Done.";
        QTest::newRow("blank") << "Done " << "Done ";
        QTest::newRow("exclamation") << "Stop!" << "Stop!";
        QTest::newRow("comma") << "a," << "a,";
        QTest::newRow("minus") << "a-" << "a-";
        QTest::newRow("cyrillic") << QString::fromUtf8("Недопустимый порядок вейвлета")
                                  << QString::fromUtf8("Недопустимый порядок вейвлета.");
        QTest::newRow("outside the basic plane") << QString::fromUtf8("x\U0001F600")
                                                 << QString::fromUtf8("x\U0001F600.");
    }
    void failureTextAppendsFullStopAboveItsCode()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(FailureText(message), shown);
    }

    void applicationTitleFromExecutable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("program") << "/usr/local/bin/wavelet-demo" << "Wavelet-demo";
        QTest::newRow("upper case") << "/opt/WAVELET-DEMO" << "Wavelet-demo";
        QTest::newRow("up to first full stop") << "/x/my.tool.v2.bin" << "My";
        QTest::newRow("full stop in folder only") << "/a.b/prog" << "Prog";
        QTest::newRow("cyrillic") << QString::fromUtf8("/x/ВЕЙВЛЕТ.exe") << QString::fromUtf8("Вейвлет");
    }
    void applicationTitleFromExecutable()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(ApplicationTitle(path), title);
    }

    void statusLineShowsWhatReadingReportedLast()
    {
        QStatusBar bar;
        TStatusBarSink sink(&bar, "Ready");
        QCOMPARE(sink.Text(), "Ready");

        // Progress alone is not shown: reading does not repaint.
        sink.Progress("/data/a.txt", 0, 5);
        sink.Progress("/data/a.txt", 2, 5);
        QCOMPARE(sink.Text(), "Ready");
        // A failure leaves the last progress on show.
        sink.Flush();
        QCOMPARE(sink.Text(), QString::fromStdString(LoadingProgressText("/data/a.txt", 2, 5)));
        // Nothing new to show: the text stays.
        sink.Flush();
        QCOMPARE(sink.Text(), QString::fromStdString(LoadingProgressText("/data/a.txt", 2, 5)));

        sink.Progress("/data/b.txt", 4, 7);
        sink.Ready();
        QCOMPARE(sink.Text(), "Ready");
        // Progress superseded by Ready is never shown later.
        sink.Flush();
        QCOMPARE(sink.Text(), "Ready");
        QCOMPARE(bar.findChild<QLabel*>()->text(), "Ready");
    }
};

QTEST_MAIN(TUiPartsTest)
#include "tst_uiparts.moc"
