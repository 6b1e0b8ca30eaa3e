// Files and the window: audio loaded by content and saved at its own rate,
// the coefficients exported as `wavelet-cli decompose` writes them, a file
// opened by name or by a drop, and the file dialogs' filters and folder.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <qcustomplot.h>
#include <sndfile.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "charts/ChartPanels.h"
#include "signal_io/SignalFiles.h"
#include "tests/ui/WindowFixture.h"
#include "ui/ProposedFileNames.h"
#include "ui/unMain.h"

namespace {

// Reads a saved file back through ReadSignal, with a status object of its own so that the window
// under test is not involved. A caller that also wants the sample rate and channels passes
// `source`; left null, the description is dropped.
TVector ReadBack(const QString& path, TSignalSource* source = nullptr)
{
    TVector signal;
    TQuietStatus quiet;
    const TSignalSource read = ReadSignal(path.toStdString(), signal, quiet);
    if (source != nullptr)
        *source = read;
    return signal;
}

// Gives a slow wave with a quicker, smaller one on top, so that both coarse and fine levels get
// something to hold. The first number is 0 + 0.25 = 0.25.
QString WaveText(int count)
{
    return NumbersText(count, [](int i) { return std::sin(i * 0.05) + 0.25 * std::cos(i * 1.3); });
}

}  // namespace

class TFilesTest : public TWindowFixture {
    Q_OBJECT

    // Two channels of 16-bit PCM at 48 kHz, the second the first negated,
    // written by libsndfile itself rather than by the code under test.
    QString WriteStereoWav(const QString& name, int frames) const
    {
        const QString path = Folder->filePath(name);
        std::vector<short> samples;
        for (int i = 0; i < frames; ++i) {
            // A peak of 12000 is well inside the range of a short, so neither the value nor its
            // negation overflows.
            const auto value = static_cast<short>(std::lround(12000 * std::sin(i * 0.05)));
            // Samples of one frame lie side by side, first channel then second, as libsndfile
            // expects them.
            samples.push_back(value);
            samples.push_back(static_cast<short>(-value));
        }
        SF_INFO info{};
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        info.channels = 2;
        info.samplerate = 48000;
        // For writing, libsndfile takes the format, channels and rate from `info`, so these are
        // filled in before the file is opened.
        SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
        // The conditions run from left to right, so a file that failed to open is neither written
        // nor closed. sf_writef_short counts frames, not samples: 1000 frames here are 2000
        // shorts. qFatal ends the whole program, as a test without its input would prove nothing.
        if (file == nullptr || sf_writef_short(file, samples.data(), frames) != frames || sf_close(file) != 0)
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // A mono sound of `frames` frames in libsndfile's `format`, written by
    // libsndfile itself.
    QString WriteSound(const QString& name, int format, int frames) const
    {
        const QString path = Folder->filePath(name);
        std::vector<float> samples;
        // libsndfile takes floats between -1 and 1 as full scale, so a peak of 0.5 is not clipped
        // in any of the formats, integer ones included.
        for (int i = 0; i < frames; ++i)
            samples.push_back(0.5f * static_cast<float>(std::sin(i * 0.05)));
        SF_INFO info{};
        info.format = format;
        info.channels = 1;
        info.samplerate = 8000;
        // The handle is opened with the path in the file system's own encoding, and `info` must
        // already hold a combination of container and sample type that libsndfile can write.
        SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
        if (file == nullptr || sf_writef_float(file, samples.data(), frames) != frames || sf_close(file) != 0)
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Sends a drag of `data` over `widget` and drops it there, to whichever
    // widget takes drops at that point, as the platform's drag handling does.
    static void DragAndDrop(QWidget* widget, const QMimeData& data)
    {
        // Climbs from the widget to the nearest one that accepts drops, possibly the window
        // itself. An enabled editor that takes drops is found before the window is.
        QWidget* target = widget;
        while (target != nullptr && !target->acceptDrops())
            target = target->parentWidget();
        // A failed check returns from this helper alone: the test is marked as failed, but its
        // caller carries on.
        QVERIFY(target != nullptr);
        // The point is the middle of the original widget, not of the target. It goes through
        // window coordinates because the target may be an ancestor, and drag events carry
        // positions in the target's own coordinates.
        const QPoint at = widget->mapTo(target->window(), widget->rect().center());
        const QPoint local = target->mapFrom(target->window(), at);
        QDragEnterEvent enter(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // A target that refuses the drag gets no drop. That is no failure here; the caller sees it
        // from the charts, which stay as they were.
        if (!enter.isAccepted())
            return;
        QDropEvent drop(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QCoreApplication::processEvents();  // the load follows the drop
    }

private slots:
    // The second channel is the first negated, so reading the wrong one, or a mix of both, shows
    // up in the chart's values at once.
    void stereoWavLoadsItsFirstChannelAndSavesAtItsRate()
    {
        const QString input = WriteStereoWav("stereo.wav", 1000);
        Load(input);
        QVERIFY2(Failures.empty(), qPrintable(FailureTexts().join("; ")));
        auto charts = Charts();
        QCOMPARE(charts.size(), std::size_t{1});
        QCOMPARE(ChartTitle(charts[0]), input);
        QCOMPARE(charts[0]->toolTip(), input + "\nWAV 16-bit PCM, channel 1 of 2, 48000 Hz\n1000 samples read");
        const QCPGraph* line = charts[0]->graph(0);
        QCOMPARE(line->dataCount(), 1000);
        // 16-bit samples are scaled by 32768. At index 31 the sine of 1.55 gives 11997, which
        // shows as about 0.366; indexes 0 and 999 are the two ends of the signal.
        for (int i : {0, 31, 999})
            QCOMPARE(line->dataMainValue(i), std::lround(12000 * std::sin(i * 0.05)) / 32768.0);

        ClickAnalyze();
        ClickSynthesize();
        // The lambda saves first and returns the name afterwards, so the file exists when ReadBack
        // opens it. The text version then serves as the reference for both audio files.
        const TVector rebuilt = ReadBack([&] {
            Save(Folder->filePath("rebuilt.txt"));
            return Folder->filePath("rebuilt.txt");
        }());
        QCOMPARE(rebuilt.size(), std::size_t{1000});
        // The suffix in capitals checks that the type is chosen whatever the case of the name.
        for (const QString name : {"rebuilt.wav", "rebuilt.FLAC"}) {
            Save(Folder->filePath(name));
            // A fresh description for each file, so the rate found for the WAV cannot pass for
            // that of the FLAC.
            TSignalSource source;
            const TVector saved = ReadBack(Folder->filePath(name), &source);
            QVERIFY(source.Audio);
            QCOMPARE(source.Audio->SampleRate, 48000);
            QCOMPARE(source.Audio->Channels, 1);
            QCOMPARE(saved.size(), rebuilt.size());
            // Float samples, or 24-bit ones: 2^-23 covers either.
            for (std::size_t i = 0; i < saved.size(); ++i)
                QVERIFY2(std::abs(saved[i] - rebuilt[i]) <= 0x1p-23, qPrintable(QString::number(i)));
        }

        // A text signal tells its name and count only, and saves audio at the text rate.
        const QString plain = WriteFile("plain.txt", WaveText(64).toUtf8());
        // Loading a text signal after an audio one also checks that the 48000 Hz of the earlier
        // file are forgotten.
        Load(plain);
        charts = Charts();
        QCOMPARE(charts.size(), std::size_t{1});
        QCOMPARE(charts[0]->toolTip(), plain + "\n64 numbers read");
        ClickAnalyze();
        ClickSynthesize();
        Save(Folder->filePath("plain.wav"));
        TSignalSource source;
        ReadBack(Folder->filePath("plain.wav"), &source);
        QVERIFY(source.Audio);
        // Text carries no sample rate, so the saved file must get the constant.
        QCOMPARE(source.Audio->SampleRate, kTextSignalSampleRate);
        QVERIFY2(Failures.empty(), qPrintable(FailureTexts().join("; ")));
    }

    void truncatedAudioFailsAsAFailedTextLoadDoes()
    {
        const QString path = Folder->filePath("cut.wav");
        TVector tone(4000);
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.5 * std::sin(0.01 * static_cast<double>(i));
        // The file is first written whole, so that the cut below is all that is wrong with it.
        WriteSignal(path.toStdString(), tone, 8000);
        const QByteArray whole = ReadFile(path);
        // The header still announces the full length while the last 1001 bytes are gone. 1001 is a
        // multiple of neither 3 nor 4, the sizes of 24-bit and float samples.
        WriteFile("cut.wav", whole.left(whole.size() - 1001));

        // A good signal is loaded and analyzed first, so that there are charts and enabled buttons
        // for the failed load to take away.
        Load(WriteFile("first.txt", WaveText(64).toUtf8()));
        ClickAnalyze();
        Load(path);
        // One bad file must give one message, not a second one from a later step.
        QCOMPARE(Failures.size(), std::size_t{1});
        QVERIFY2(Failures[0].Text.startsWith("Invalid audio file: "), qPrintable(Failures[0].Text));
        // The earlier signal must not stay on show under the failed load, and nothing may be left
        // to analyze or synthesize.
        QVERIFY(Charts().empty());
        QVERIFY(!AnalyzeButton()->isEnabled());
        QVERIFY(!SynthesizeButton()->isEnabled());
    }

    void exportedCoefficientsAreTheCliTable_data()
    {
        QTest::addColumn<bool>("aligned");
        QTest::addColumn<bool>("synthesizedFirst");
        QTest::newRow("by index") << false << false;
        QTest::newRow("aligned") << true << false;
        QTest::newRow("after an approximation-only synthesis") << false << true;
    }
    void exportedCoefficientsAreTheCliTable()
    {
        QFETCH(bool, aligned);
        // The arguments given to the command-line tool do not depend on this flag: a synthesis
        // that drops details must leave the exported coefficients as the analysis made them.
        QFETCH(bool, synthesizedFirst);
        const QString input = WriteFile("wave.txt", WaveText(300).toUtf8());
        const QString table = Folder->filePath("table.csv");
        auto* exportAction = Window->findChild<QAction*>("mniExportCoefficients");
        auto* menu = Window->findChild<QMenu*>("ChartMenu");
        // Opens the chart's menu as a right click would, since the export action is enabled or
        // disabled when the menu opens. The menu is hidden again before returning, so that it does
        // not stay over the window. False means that the menu did not open or that the action was
        // disabled.
        const auto menuOffersExport = [&] {
            QCustomPlot* chart = Charts().front();
            QContextMenuEvent click(QContextMenuEvent::Mouse, chart->rect().center(),
                                    chart->mapToGlobal(chart->rect().center()));
            QApplication::sendEvent(chart, &click);
            const bool enabled = menu->isVisible() && exportAction->isEnabled();
            menu->hide();
            return enabled;
        };

        Load(input);
        QVERIFY(!menuOffersExport());
        // An answer is queued although no question may come. If it is still in the queue after the
        // trigger, no dialog was asked for.
        TableAnswers.push_back(table);
        exportAction->trigger();  // nothing to export: no question, no file
        QCOMPARE(TableAnswers.size(), std::size_t{1});
        QVERIFY(!QFile::exists(table));
        // The unused answer is removed, so that the export below takes the one queued for it.
        TableAnswers.clear();

        // The alignment is chosen before the analysis, so the analysis and the export both run
        // with it.
        Window->findChild<QAction*>("mniAlignLevels")->setChecked(aligned);
        Window->findChild<QAbstractSpinBox*>("OrderEdit")->setFocus();
        ClickAnalyze();
        if (synthesizedFirst)
            ClickSynthesize();
        QVERIFY(menuOffersExport());
        TableAnswers.push_back(table);
        exportAction->trigger();
        QVERIFY2(Failures.empty(), qPrintable(FailureTexts().join("; ")));

        QProcess cli;
        // The test sets neither order nor level in the window, so these two must match the
        // window's starting values. Changing those defaults means changing the 3s here.
        QStringList arguments = {"decompose", "--order", "3", "--level", "3"};
        if (aligned)
            arguments << "--aligned";
        cli.start(QString(WAVELET_CLI_DIR) + "/wavelet-cli", arguments << input);
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        const QByteArray expected = cli.readAllStandardOutput();
        // Checking the heading first shows that the tool really printed a table, so that two empty
        // outputs could not pass as equal.
        QVERIFY(expected.startsWith("level,kind,index,position,value\r\n"));
        // The comparison is byte for byte, line endings and number formatting included.
        QCOMPARE(ReadFile(table), expected);

        // A new load takes the analysis, and the export, away.
        Load(input);
        QVERIFY(!menuOffersExport());
    }

    void fileOpensByNameFromTheCurrentFolder()
    {
        // The current folder belongs to the whole process, so the old one is kept to be put back
        // for the tests that follow.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(Folder->path()));
        WriteFile("here.txt", "1 2 3 4 5 6 7 8");
        Window->LoadFile("here.txt");
        Window->LoadFile(FileName(Folder->filePath("here.txt")));  // as the File menu hands it over
        // The folder is restored before the checks, because a failing check leaves the function at
        // once and would skip this line.
        QDir::setCurrent(previous);
        QVERIFY2(Failures.empty(), qPrintable(FailureTexts().join("; ")));
        // Two loads in a row leave one chart, as the second replaces the first.
        QCOMPARE(Charts().size(), std::size_t{1});
        QCOMPARE(ChartTitle(Charts()[0]), Folder->filePath("here.txt"));
        QVERIFY(AnalyzeButton()->isEnabled());

        // A missing file must report itself once and also clear the chart of the file loaded
        // before it.
        Window->LoadFile(FileName(Folder->filePath("missing.txt")));
        QCOMPARE(FailureTexts(), QStringList({"File not found."}));
        QVERIFY(Charts().empty());
    }

    // An empty `files` means that plain text is dropped, and an empty `loaded` means that nothing
    // may be loaded by the drop.
    void droppedFileLoadsWhereverItLands_data()
    {
        QTest::addColumn<QString>("over");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("loaded");
        const QStringList one = {"one.txt"};
        // The names are out of alphabetical order on purpose of the check: "two.txt" must load
        // because it comes first in the list, not because of sorting.
        const QStringList two = {"two.txt", "one.txt"};
        QTest::newRow("on the signal chart") << "chart" << one << "one.txt";
        QTest::newRow("on the threshold value's editor") << "ThresholdValue" << one << "one.txt";
        QTest::newRow("on the control panel") << "ControlPanel" << one << "one.txt";
        QTest::newRow("on the order control") << "OrderEdit" << one << "one.txt";
        QTest::newRow("several files: the first") << "chart" << two << "two.txt";
        QTest::newRow("several files on the editor") << "ThresholdValue" << two << "two.txt";
        QTest::newRow("text: ignored") << "chart" << QStringList() << "";
        QTest::newRow("text on the editor: the editor's") << "ThresholdValue" << QStringList() << "";
    }
    void droppedFileLoadsWhereverItLands()
    {
        QFETCH(QString, over);
        QFETCH(QStringList, files);
        QFETCH(QString, loaded);
        WriteFile("one.txt", "1 2 3 4");
        WriteFile("two.txt", "5 6 7 8 9");
        const QString shown = WriteFile("shown.txt", WaveText(64).toUtf8());
        Load(shown);
        // The analysis gives the drop something to replace, so a load can be told from an ignored
        // drop by the number of charts.
        ClickAnalyze();
        // The threshold value's editor takes drops of its own once enabled.
        QTest::mouseClick(Window->findChild<QAbstractButton*>("KeepAll"), Qt::LeftButton);
        Window->findChild<QComboBox*>("ThresholdKind")->setCurrentIndex(1);
        Window->findChild<QComboBox*>("ThresholdRule")->setCurrentIndex(2);
        // A disabled editor would let the drop pass to a widget behind it, and the rows for the
        // editor would then test nothing of their own.
        QVERIFY(Window->findChild<QLineEdit*>("ThresholdValue")->isEnabled());

        // A file manager offers the files' addresses and their text.
        QMimeData data;
        QList<QUrl> urls;
        QStringList text;
        for (const QString& file : files) {
            urls << QUrl::fromLocalFile(Folder->filePath(file));
            text << urls.back().toString();
        }
        // Without files the text is "3", a number the editor can accept, so the drop is a
        // plausible one for it.
        data.setText(urls.isEmpty() ? "3" : text.join("\n"));
        if (!urls.isEmpty())
            data.setUrls(urls);
        // The chart is taken from the list of charts, while the other names are object names to
        // look up. The cast gives both branches of the conditional the same type.
        QWidget* widget = over == "chart" ? static_cast<QWidget*>(Charts().front()) : Window->findChild<QWidget*>(over);
        QVERIFY(widget != nullptr);
        DragAndDrop(widget, data);

        QVERIFY2(Failures.empty(), qPrintable(FailureTexts().join("; ")));
        if (loaded.isEmpty()) {
            // Five charts are those of the analysis; a load would have left a single one, as the
            // other branch expects.
            QCOMPARE(Charts().size(), std::size_t{5});  // the analysis stays
            QCOMPARE(ChartTitle(Charts()[0]), shown);
        } else {
            QCOMPARE(Charts().size(), std::size_t{1});
            QCOMPARE(ChartTitle(Charts()[0]), Folder->filePath(loaded));
        }
    }

    // A suffix is added with the text and CSV filters. With the audio or the all-files filter the
    // typed name comes back unchanged, even without a suffix, as "song" does.
    void signalDialogsAddTxtOnlyWithTheTextFilter_data()
    {
        QTest::addColumn<bool>("coefficients");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("returned");
        QTest::newRow("text filter") << false << "Text files (*.txt)"
                                     << "song"
                                     << "song.txt";
        QTest::newRow("audio filter") << false << "Audio files (*.wav *.flac)"
                                      << "song"
                                      << "song";
        QTest::newRow("audio filter, audio name") << false << "Audio files (*.wav *.flac)"
                                                  << "song.flac"
                                                  << "song.flac";
        QTest::newRow("all files") << false << "All files (*)"
                                   << "song"
                                   << "song";
        QTest::newRow("coefficients") << true << "CSV files (*.csv)"
                                      << "table"
                                      << "table.csv";
    }
    void signalDialogsAddTxtOnlyWithTheTextFilter()
    {
        QFETCH(bool, coefficients);
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QString, returned);
        const TUserDialogs dialogs = StandardUserDialogs();
        // AnswerFileDialog runs the question, picks the filter and types the name in the open
        // dialog. It gives back the filters on offer and the answer, which is empty if no name was
        // chosen.
        const auto [filters, chosen] = AnswerFileDialog(
            [&] {
                return coefficients ? dialogs.AskCoefficientFileName(Window.get(), "")
                                    : dialogs.AskSaveFileName(Window.get(), "");
            },
            filter, typed);
        // Save offers only the audio types it writes.
        QCOMPARE(filters, coefficients
                              ? QStringList({"CSV files (*.csv)"})
                              : QStringList({"Text files (*.txt)", "Audio files (*.wav *.flac)", "All files (*)"}));
        QVERIFY(chosen.has_value());
        // The answer must be the full path inside the test's folder, in the byte form that
        // FileName gives.
        QCOMPARE(*chosen, FileName(Folder->filePath(returned)));
    }

    void dialogsStartInTheFolderUsedLast()
    {
        QVERIFY(QDir(Folder->path()).mkdir("sub"));
        const QString sub = Folder->filePath("sub");
        QStringList startedIn;
        const auto answerIn = [&](const QString& folder) {
            // The answer is scheduled before the question is asked, because the dialog blocks its
            // caller and the timer fires inside the dialog's own event loop. `folder` is captured
            // by value, since the parameter is gone by then.
            QTimer::singleShot(0, [&, folder] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (dialog == nullptr)
                    return;
                // The starting folder is noted before the next line changes it.
                startedIn << dialog->directory().absolutePath();
                dialog->setDirectory(folder);
                dialog->selectFile("any.txt");
                // QFileDialog makes accept() protected, so it is called through QDialog, where it
                // is public; being virtual, it still runs the file dialog's version.
                static_cast<QDialog*>(dialog)->accept();
            });
        };
        const TUserDialogs dialogs = StandardUserDialogs();
        answerIn(sub);
        QVERIFY(dialogs.AskOpenFileName(Window.get()));
        answerIn(Folder->path());
        QVERIFY(dialogs.AskSaveFileName(Window.get(), ""));
        answerIn(sub);
        QVERIFY(dialogs.AskCoefficientFileName(Window.get(), ""));
        // The first folder is left out, as it depends on what was stored before this test. Open
        // ends in "sub", so Save starts there; Save ends in the main folder, so the coefficient
        // dialog starts there. The three dialogs thus share one memory.
        QCOMPARE(startedIn.mid(1), QStringList({sub, Folder->path()}));
        // Kept for the next run.
        QCOMPARE(QSettings("wavelet-demo", "wavelet-demo").value("dialogs/lastFolder").toString(), sub);
    }

    // A name that is not UTF-8 keeps its bytes whichever way it comes in or
    // goes out; text would turn them into U+FFFD and name another file.
    void namesThatAreNotUtf8KeepTheirBytes_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("loaded by name, as from the command line") << "name";
        QTest::newRow("dropped on the window") << "drop";
        QTest::newRow("saved through the dialog") << "save";
        QTest::newRow("coefficients exported through the dialog") << "coefficients";
    }
    void namesThatAreNotUtf8KeepTheirBytes()
    {
        QFETCH(QString, way);
        const std::string folder = FileName(Folder->path());
        // The bytes FF and FE occur in no valid UTF-8 text, so any trip through decoded text would
        // damage this name.
        const std::string input = folder + "/signal \xff\xfe.txt";
        // E9 would begin a sequence of three bytes in UTF-8, but the full stop after it cannot
        // continue one, so this name is invalid as well.
        const std::string output = folder + "/out \xe9.txt";  // Latin-1
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before the window reads it.
        std::ofstream(input, std::ios::binary) << WaveText(64).toStdString();
        std::vector<std::string> proposed;
        TUserDialogs dialogs = AnsweredDialogs();
        dialogs.AskOpenFileName = [&](QWidget*) { return std::optional<std::string>(input); };
        // Records the name the window proposes and answers with the output path, whose bytes are
        // checked on disk at the end.
        dialogs.AskSaveFileName = [&](QWidget*, const std::string& name) {
            proposed.push_back(name);
            return std::optional<std::string>(output);
        };
        // The copy still refers to the same `proposed` list, so either question is recorded there
        // and gets the same answer.
        dialogs.AskCoefficientFileName = dialogs.AskSaveFileName;
        // The dialogs are handed over when the window is built, so the fixture's window is
        // replaced by one that has these.
        Window = std::make_unique<TfmMain>(dialogs);
        Window->show();
        QVERIFY(QTest::qWaitForWindowActive(Window.get()));

        if (way == "drop") {
            QMimeData data;
            // Percent-encoding carries the raw bytes in an address made of plain ASCII: FF becomes
            // %FF. Slashes are exempted so that the path keeps its folders.
            data.setUrls({QUrl::fromEncoded("file://" + QByteArray::fromStdString(input).toPercentEncoding("/"))});
            DragAndDrop(Window.get(), data);
        } else {
            Window->LoadFile(input);
        }
        QVERIFY2(Failures.empty(), qPrintable(FailureTexts().join("; ")));
        QCOMPARE(Charts().size(), std::size_t{1});
        // The first two ways end with the load; the other two go on to check the names on the way
        // out.
        if (way != "save" && way != "coefficients")
            return;

        ClickAnalyze();
        ClickSynthesize();
        if (way == "save") {
            Trigger("mniSave");
        } else {
            QCustomPlot* chart = Charts().front();
            QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), chart->mapToGlobal(QPoint(10, 10)));
            QApplication::sendEvent(chart, &click);  // the menu enables the export as it opens
            Window->findChild<QMenu*>("ChartMenu")->hide();
            Trigger("mniExportCoefficients");
        }
        QVERIFY2(Failures.empty(), qPrintable(FailureTexts().join("; ")));
        const std::string ending = way == "save" ? "-rebuilt.txt" : "-coefficients.csv";
        // One question was asked, and the proposal keeps the odd bytes of the stem, with the
        // ending in place of ".txt".
        QCOMPARE(proposed, std::vector<std::string>({folder + "/signal \xff\xfe" + ending}));
        // The file is looked up by the same bytes that the dialog answered; a converted name would
        // have created a different file.
        QVERIFY(std::filesystem::exists(output));
        QVERIFY(std::filesystem::file_size(output) > 0);
    }

    // Save and Export Coefficients start beside the loaded file, with its
    // stem; Save with the type it was loaded as, if Save writes that type.
    void saveDialogsProposeNamesBesideTheLoadedFile_data()
    {
        // A format of 0 marks the text row; the others combine a libsndfile container with a
        // sample type. The Ogg row expects a WAV name.
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("rebuilt");
        QTest::newRow("text") << "wave.txt" << 0 << "wave-rebuilt.txt";
        QTest::newRow("WAV") << "song.wav" << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << "song-rebuilt.wav";
        QTest::newRow("FLAC") << "song.flac" << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << "song-rebuilt.flac";
        QTest::newRow("Ogg, which Save does not write")
            << "song.ogg" << (SF_FORMAT_OGG | SF_FORMAT_VORBIS) << "song-rebuilt.wav";
    }
    void saveDialogsProposeNamesBesideTheLoadedFile()
    {
        QFETCH(QString, loaded);
        QFETCH(int, format);
        QFETCH(QString, rebuilt);
        // Nothing loaded: nothing proposed, the dialog starts in the last folder.
        Trigger("mniSave");
        // The question is still asked with nothing loaded, and its proposed name is empty. The
        // list is cleared afterwards so that the final comparison holds just the two later
        // proposals.
        QCOMPARE(Proposed, std::vector<std::string>({""}));
        Proposed.clear();

        const QString path = format == 0 ? WriteFile(loaded, WaveText(300).toUtf8()) : WriteSound(loaded, format, 4000);
        Load(path);
        QVERIFY2(Failures.empty(), qPrintable(FailureTexts().join("; ")));
        ClickAnalyze();
        Trigger("mniSave");
        QCustomPlot* chart = Charts().front();
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), chart->mapToGlobal(QPoint(10, 10)));
        // Opening the menu enables the export action, so this must come before the trigger below.
        QApplication::sendEvent(chart, &click);
        Window->findChild<QMenu*>("ChartMenu")->hide();
        Trigger("mniExportCoefficients");
        // The stem ends at the last dot: "song.flac" gives "song", and from it
        // "song-coefficients.csv".
        const QString stem = loaded.left(loaded.lastIndexOf('.'));
        // The order in the list is the order of the triggers, Save first and the export second.
        // The names are compared as full paths, so a proposal in another folder fails too.
        QCOMPARE(Proposed, std::vector<std::string>({FileName(Folder->filePath(rebuilt)),
                                                     FileName(Folder->filePath(stem + "-coefficients.csv"))}));
    }
};

QTEST_MAIN(TFilesTest)
#include "tst_files.moc"
