// The window's small parts: the names its save dialogs propose, how a
// failure's caption and text are formed, the application's title, the
// status line fed by file reading, and the settings kept between runs.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "chart_math/LevelGeometry.h"
#include "charts/ChartPanels.h"
#include "common/Failure.h"
#include "tests/ui/ReadingLog.h"
#include "ui/FailureDisplay.h"
#include "ui/ProposedFileNames.h"
#include "ui/StatusBarSink.h"
#include "ui/UserSettings.h"
#include "wavelet/WavUtils.h"

class TUiPartsTest : public QObject {
    Q_OBJECT
private slots:
    // The stem is the name without its last extension, in the loaded
    // file's folder; the bytes need not be UTF-8.
    void saveDialogsProposeTheLoadedStem_data()
    {
        QTest::addColumn<QByteArray>("loaded");
        QTest::addColumn<QString>("format");  // none: a text signal
        QTest::addColumn<QByteArray>("rebuilt");
        QTest::addColumn<QByteArray>("coefficients");
        QTest::addColumn<QByteArray>("picture");
        QTest::newRow("text") << QByteArray("/data/ecg.txt") << QString() << QByteArray("/data/ecg-rebuilt.txt")
                              << QByteArray("/data/ecg-coefficients.csv") << QByteArray("/data/ecg.png");
        QTest::newRow("WAV") << QByteArray("/data/a.b/song.wav") << "WAV 16-bit PCM"
                             << QByteArray("/data/a.b/song-rebuilt.wav")
                             << QByteArray("/data/a.b/song-coefficients.csv") << QByteArray("/data/a.b/song.png");
        QTest::newRow("FLAC") << QByteArray("/s/x.flac") << "FLAC 24-bit PCM" << QByteArray("/s/x-rebuilt.flac")
                              << QByteArray("/s/x-coefficients.csv") << QByteArray("/s/x.png");
        QTest::newRow("Ogg: saved as WAV") << QByteArray("/s/x.ogg") << "Ogg Vorbis" << QByteArray("/s/x-rebuilt.wav")
                                           << QByteArray("/s/x-coefficients.csv") << QByteArray("/s/x.png");
        QTest::newRow("no extension, dotted folder")
            << QByteArray("/v1.2/run") << QString() << QByteArray("/v1.2/run-rebuilt.txt")
            << QByteArray("/v1.2/run-coefficients.csv") << QByteArray("/v1.2/run.png");
        QTest::newRow("hidden file") << QByteArray("/h/.signal") << QString() << QByteArray("/h/.signal-rebuilt.txt")
                                     << QByteArray("/h/.signal-coefficients.csv") << QByteArray("/h/.signal.png");
        QTest::newRow("not UTF-8") << QByteArray("/d\xff/s\xfe.txt") << QString()
                                   << QByteArray("/d\xff/s\xfe-rebuilt.txt")
                                   << QByteArray("/d\xff/s\xfe-coefficients.csv") << QByteArray("/d\xff/s\xfe.png");
        QTest::newRow("nothing loaded") << QByteArray() << QString() << QByteArray() << QByteArray() << QByteArray();
    }
    void saveDialogsProposeTheLoadedStem()
    {
        QFETCH(QByteArray, loaded);
        QFETCH(QString, format);
        QFETCH(QByteArray, rebuilt);
        QFETCH(QByteArray, coefficients);
        QFETCH(QByteArray, picture);
        TSignalSource source;
        if (!format.isEmpty())
            source.Audio = TAudioInfo{format.toStdString(), 1, 1, 8000};
        QCOMPARE(ProposedRebuiltName(loaded.toStdString(), source), rebuilt.toStdString());
        QCOMPARE(ProposedCoefficientName(loaded.toStdString()), coefficients.toStdString());
        QCOMPARE(ProposedPictureName(loaded.toStdString()), picture.toStdString());
    }

    void failureTextAppendsFullStopAboveItsCode_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("letter") << "File not found"
                                << "File not found.";
        QTest::newRow("digit") << "I/O error 32"
                               << "I/O error 32.";
        QTest::newRow("question mark") << "Why?"
                                       << "Why?.";
        QTest::newRow("slash is above") << "a/"
                                        << "a/.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("blank") << "Done "
                               << "Done ";
        QTest::newRow("exclamation") << "Stop!"
                                     << "Stop!";
        QTest::newRow("comma") << "a,"
                               << "a,";
        QTest::newRow("minus") << "a-"
                               << "a-";
        QTest::newRow("cyrillic") << QString::fromUtf8("Недопустимый порядок вейвлета")
                                  << QString::fromUtf8("Недопустимый порядок вейвлета.");
        QTest::newRow("outside the basic plane")
            << QString::fromUtf8("x\U0001F600") << QString::fromUtf8("x\U0001F600.");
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
        QTest::newRow("program") << "/usr/local/bin/wavelet-demo"
                                 << "wavelet-demo";
        QTest::newRow("upper case") << "/opt/WAVELET-DEMO"
                                    << "Wavelet-demo";
        QTest::newRow("mixed case") << "/opt/wAVELET-Demo"
                                    << "wavelet-demo";
        QTest::newRow("up to first full stop") << "/x/my.TOOL.v2.bin"
                                               << "my";
        QTest::newRow("full stop in folder only") << "/A.B/Prog"
                                                  << "Prog";
        QTest::newRow("starts with a digit") << "/x/2D-View"
                                             << "2d-view";
        QTest::newRow("cyrillic") << QString::fromUtf8("/x/ВЕЙВЛЕТ.exe") << QString::fromUtf8("Вейвлет");
        QTest::newRow("cyrillic lower case") << QString::fromUtf8("/x/вейвлеТ") << QString::fromUtf8("вейвлет");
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
        const std::chrono::steady_clock::time_point frozen{};
        TStatusBarSink sink(&bar, "Ready", [frozen] { return frozen; });
        QCOMPARE(sink.Text(), "Ready");

        // A load's first progress is shown at once; later ones wait for the
        // next repaint, which a frozen clock never brings.
        sink.Progress("/data/a.txt", 0, 5);
        QCOMPARE(sink.Text(), QString::fromStdString(LoadingProgressText("/data/a.txt", 0, 5)));
        sink.Progress("/data/a.txt", 2, 5);
        QCOMPARE(sink.Text(), QString::fromStdString(LoadingProgressText("/data/a.txt", 0, 5)));
        // A failure leaves the last progress on show.
        sink.Flush();
        QCOMPARE(sink.Text(), QString::fromStdString(LoadingProgressText("/data/a.txt", 2, 5)));

        // The next load starts afresh: its first progress is shown at once.
        sink.Progress("/data/b.txt", 0, 7);
        QCOMPARE(sink.Text(), QString::fromStdString(LoadingProgressText("/data/b.txt", 0, 7)));
        sink.Progress("/data/b.txt", 4, 7);
        sink.Ready();
        QCOMPARE(sink.Text(), "Ready");
        // Progress superseded by Ready is never shown later.
        sink.Flush();
        QCOMPARE(sink.Text(), "Ready");
        QCOMPARE(bar.findChild<QLabel*>()->text(), "Ready");
    }

    void statusRepaintsWhileReadingWithoutHandlingInput()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* edit = new QLineEdit(&window);
        auto* bar = new QStatusBar(&window);
        layout->addWidget(edit);
        layout->addWidget(bar);
        // Every reading of the clock is 30 ms after the one before, so every
        // second reading is due for a repaint.
        std::chrono::steady_clock::time_point fakeNow{};
        TStatusBarSink sink(bar, "Ready", [&fakeNow] { return fakeNow += std::chrono::milliseconds(30); });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit->setFocus();

        QTemporaryDir folder;
        const QString path = folder.filePath("numbers.txt");
        constexpr int kCount = 10 * TStatusBarSink::kCallsPerClockReading;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray text;
            for (int i = 0; i < kCount; ++i)
                text += QByteArray::number(i % 97) + ' ';
            QCOMPARE(file.write(text), text.size());
        }

        TReadingLog log(bar->findChild<QLabel*>());
        QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
        log.Reading = true;
        TVector signal;
        ReadSignalFile(path.toStdString(), signal, sink);
        log.Reading = false;
        QCOMPARE(signal.size(), std::size_t{kCount});

        QCOMPARE(log.InputWhileReading, 0);
        // Five or six progress texts were painted, each further on in the file.
        QVERIFY2(log.PaintedTexts.size() >= 5, qPrintable(log.PaintedTexts.join(" | ")));
        for (qsizetype i = 0; i < log.PaintedTexts.size(); ++i) {
            QVERIFY(log.PaintedTexts[i].startsWith("Loading file "));
            QVERIFY(i == 0 || log.PaintedTexts[i] != log.PaintedTexts[i - 1]);
        }
        // The key press was only held back: it arrives once the loop runs.
        QTRY_COMPARE(edit->text(), "a");
        QCOMPARE(sink.Text(), "Ready");
    }

    // The settings file as earlier versions wrote it is read as it was, and
    // what is written now has the same keys, sections and kinds of values, so
    // a user's stored choices survive an update either way.
    void settingsKeepTheFileEarlierVersionsWrote()
    {
        // The user's own settings are not for a test to write over.
        if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"))
            QSKIP("needs a settings folder of its own (XDG_CONFIG_HOME), as ctest gives it");
        const QString path = qEnvironmentVariable("XDG_CONFIG_HOME") + "/wavelet-demo/wavelet-demo.conf";
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        const auto writeFile = [&path](const QByteArray& text) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        };
        const auto fileText = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        writeFile("[charts]\nalignLevels=true\nlevelComponents=false\nshowResidual=true\n\n"
                  "[dialogs]\nlastFolder=@ByteArray(/data/ecg)\n\n"
                  "[window]\ngeometry=@ByteArray(ABC)\n");
        QVERIFY(RememberedChoice(kAlignLevelsKey));
        QVERIFY(!RememberedChoice(kLevelComponentsKey));
        QVERIFY(RememberedChoice(kShowResidualKey));
        QCOMPARE(RememberedFolder(), std::string("/data/ecg"));
        QCOMPARE(RememberedWindowGeometry(), QByteArray("ABC"));

        RememberChoice(kAlignLevelsKey, false);
        RememberChoice(kLevelComponentsKey, true);
        RememberFolder("/home/u/signals");
        RememberWindowGeometry("XYZ");
        QCOMPARE(fileText(), QByteArray("[charts]\nalignLevels=false\nlevelComponents=true\nshowResidual=true\n\n"
                                        "[dialogs]\nlastFolder=@ByteArray(/home/u/signals)\n\n"
                                        "[window]\ngeometry=@ByteArray(XYZ)\n"));

        // Nothing stored: the choices are off, the folder and the place none.
        QVERIFY(QFile::remove(path));
        QVERIFY(!RememberedChoice(kShowResidualKey));
        QCOMPARE(RememberedFolder(), std::string());
        QVERIFY(RememberedWindowGeometry().isEmpty());
    }

    // A menu choice starts as it was left and is remembered as it changes,
    // except when put back with its signals blocked.
    void menuChoiceIsRememberedAsItChanges()
    {
        RememberChoice(kShowResidualKey, true);
        QAction action;
        action.setCheckable(true);
        KeepChoiceBetweenRuns(&action, kShowResidualKey);
        QVERIFY(action.isChecked());
        action.setChecked(false);
        QVERIFY(!RememberedChoice(kShowResidualKey));
        action.setChecked(true);
        QVERIFY(RememberedChoice(kShowResidualKey));
        {
            const QSignalBlocker quiet(&action);
            action.setChecked(false);
        }
        QVERIFY(RememberedChoice(kShowResidualKey));
    }
};

QTEST_MAIN(TUiPartsTest)
#include "tst_uiparts.moc"
