// Tables and audio channels in the window: the read choice dialog the
// window asks before loading, what it proposes and remembers, a cancel, the
// reload of a text file as a table; and the dialog itself driven from the
// keyboard.

#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>
#include <QTimer>

#include <sndfile.h>

#include <cmath>
#include <vector>

#include "tests/ui/WindowFixture.h"
#include "ui/ReadChoiceDialog.h"

namespace {

// The column a choice names, as text: its name, or "#N" by number, or "-".
QString Named(const std::optional<TColumnRef>& column)
{
    if (!column)
        return "-";
    return column->Number != 0 ? "#" + QString::number(column->Number) : QString::fromStdString(column->Name);
}

// An ECG table as a logger writes it: quoted names, a units row, time at 4 Hz.
QByteArray EcgTable(int rows)
{
    QByteArray text = "\"time\",\"MLII\",\"V5\"\r\n\"s\",\"mV\",\"mV\"\r\n";
    for (int i = 0; i < rows; ++i)
        text += QByteArray::number(i * 0.25) + "," + QByteArray::number(i % 7) + "," + QByteArray::number(-i) + "\r\n";
    return text;
}

std::vector<double> LineValues(const QCPGraph* line)
{
    std::vector<double> values;
    for (int i = 0; i < line->dataCount(); ++i)
        values.push_back(line->dataMainValue(i));
    return values;
}

TSignalFileOutline EcgOutline()
{
    TTableOutline table;
    table.ColumnCount = 3;
    table.ColumnNames = {"time", "MLII", "V5"};
    table.UnitsRows = {{"s", "mV", "mV"}};
    table.FirstRows = {{"0", "1", "5"}, {"0.25", "2", "6"}, {"0.5", "3", "7"}};
    table.LikelyTimeColumn = 1;
    TSignalFileOutline outline;
    outline.Shape = TSignalFileShape::Table;
    outline.Table = table;
    return outline;
}

}  // namespace

class TTablesTest : public TWindowFixture {
    Q_OBJECT

    QString WriteStereoWav(const QString& name, int frames) const
    {
        const QString path = Folder->filePath(name);
        std::vector<short> samples;
        for (int i = 0; i < frames; ++i) {
            samples.push_back(static_cast<short>(100 * (i % 50)));
            samples.push_back(static_cast<short>(-300));
        }
        SF_INFO info{};
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        info.channels = 2;
        info.samplerate = 8000;
        SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
        if (file == nullptr || sf_writef_short(file, samples.data(), frames) != frames || sf_close(file) != 0)
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Whether the chart menu offers Reload as Table: its state is set as the menu opens.
    bool ReloadOffered()
    {
        QCustomPlot* chart = Charts().front();
        auto* menu = Window->findChild<QMenu*>("ChartMenu");
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), chart->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(chart, &click);
        const bool offered = Window->findChild<QAction*>("mniReloadAsTable")->isEnabled();
        menu->hide();
        return offered;
    }

private slots:
    void tableAsksAndLoadsTheChosenColumn()
    {
        const QString path = WriteFile("ecg.csv", EcgTable(64));
        Load(path);
        QVERIFY2(Failures.empty(), qPrintable(FailureTexts().join("; ")));
        QCOMPARE(ReadChoicesAsked.size(), std::size_t{1});
        const TAskedReadChoice& asked = ReadChoicesAsked.front();
        QCOMPARE(asked.FileName, FileName(path));
        QVERIFY(asked.Outline.Table);
        QCOMPARE(asked.Outline.Table->ColumnNames, std::vector<std::string>({"time", "MLII", "V5"}));
        QCOMPARE(Named(asked.Proposed.Column), "MLII");
        QCOMPARE(Named(asked.Proposed.TimeColumn), "time");
        // Taken as proposed: MLII, at the time column's 4 Hz.
        QCOMPARE(Charts().size(), std::size_t{1});
        const std::vector<double> values = LineValues(Charts().front()->graph(0));
        QCOMPARE(values.size(), std::size_t{64});
        for (std::size_t i = 0; i < values.size(); ++i)
            QCOMPARE(values[i], double(i % 7));
        QVERIFY(Charts().front()->xAxis->label().startsWith("time ("));
        QVERIFY(AnalyzeButton()->isEnabled());

        // The command reproduces the choice.
        ClickAnalyze();
        Trigger("mniCopyAsCommand");
        const QString command = QGuiApplication::clipboard()->text();
        QVERIFY2(command.contains(" --column 'MLII' --time-column 'time' "), qPrintable(command));

        // Another column and no time column: V5 by sample numbers.
        ReadChoiceAnswers.push_back([](const TReadChoice& proposed) {
            TReadChoice choice = proposed;
            choice.Column = TColumnRef::ByName("V5");
            choice.TimeColumn.reset();
            return std::optional<TReadChoice>(choice);
        });
        Load(path);
        QVERIFY2(Failures.empty(), qPrintable(FailureTexts().join("; ")));
        QCOMPARE(LineValues(Charts().front()->graph(0)).back(), -63.0);
        QCOMPARE(Charts().front()->xAxis->label(), "sample");
    }

    void cancelLoadsNothing()
    {
        LoadNumbers("wave.txt", NumbersText(64, [](int i) { return std::sin(i * 0.3); }));
        ClickAnalyze();
        const QString status = StatusText();
        ReadChoiceAnswers.push_back([](const TReadChoice&) { return std::optional<TReadChoice>(); });
        Load(WriteFile("ecg.csv", EcgTable(64)));
        QCOMPARE(ReadChoicesAsked.size(), std::size_t{1});
        QVERIFY(Failures.empty());
        // As after a cancelled Load dialog: empty, both buttons off, the
        // status line as it was.
        QVERIFY(Charts().empty());
        QVERIFY(!AnalyzeButton()->isEnabled());
        QVERIFY(!SynthesizeButton()->isEnabled());
        QCOMPARE(StatusText(), status);
    }

    void aBadCellFailsAndLoadsNothing()
    {
        QByteArray text = EcgTable(10);
        text += "2.5,,9\r\n";
        Load(WriteFile("ecg.csv", text));
        QCOMPARE(Failures.size(), std::size_t{1});
        QVERIFY2(Failures.front().Text.contains("line 13") && Failures.front().Text.contains("MLII"),
                 qPrintable(Failures.front().Text));
        QVERIFY(Charts().empty());
        QVERIFY(!AnalyzeButton()->isEnabled());
    }

    void textFileWithAHeaderReloadsAsTable()
    {
        const QString path = WriteFile("ecg.txt", EcgTable(32));
        Load(path);
        // The text reading stays as it was: nothing asked, 0 numbers, Ready.
        QVERIFY(ReadChoicesAsked.empty());
        QVERIFY(Failures.empty());
        QCOMPARE(StatusText(), "Ready");
        QVERIFY(ReloadOffered());
        Trigger("mniReloadAsTable");
        QCOMPARE(ReadChoicesAsked.size(), std::size_t{1});
        QVERIFY(ReadChoicesAsked.front().Proposed.AsTable);
        QVERIFY2(Failures.empty(), qPrintable(FailureTexts().join("; ")));
        QCOMPARE(LineValues(Charts().front()->graph(0)).size(), std::size_t{32});
        // A table is no text file that stopped.
        QVERIFY(!ReloadOffered());

        // Nor is a text file read to its end.
        LoadNumbers("wave.txt", NumbersText(64, [](int i) { return std::sin(i * 0.3); }));
        QVERIFY(!ReloadOffered());
    }

    void severalChannelsAskAndTheChoiceIsRemembered()
    {
        const QString stereo = WriteStereoWav("stereo.wav", 200);
        ReadChoiceAnswers.push_back([](const TReadChoice& proposed) {
            TReadChoice choice = proposed;
            choice.Channel = 2;
            return std::optional<TReadChoice>(choice);
        });
        Load(stereo);
        QVERIFY2(Failures.empty(), qPrintable(FailureTexts().join("; ")));
        QCOMPARE(ReadChoicesAsked.size(), std::size_t{1});
        QCOMPARE(ReadChoicesAsked.back().Proposed.Channel, 1);
        QCOMPARE(ReadChoicesAsked.back().Outline.Audio->Channels, 2);
        QCOMPARE(LineValues(Charts().front()->graph(0)).front(), -300 / 32768.0);

        // The next file of two channels starts at the second; the mix is the mean.
        ReadChoiceAnswers.push_back([](const TReadChoice& proposed) {
            TReadChoice choice = proposed;
            choice.Channel = kMixedChannels;
            return std::optional<TReadChoice>(choice);
        });
        Load(WriteStereoWav("other.wav", 100));
        QCOMPARE(ReadChoicesAsked.back().Proposed.Channel, 2);
        QCOMPARE(LineValues(Charts().front()->graph(0))[5], (500 - 300) / 2.0 / 32768.0);
        Load(stereo);
        QCOMPARE(ReadChoicesAsked.back().Proposed.Channel, kMixedChannels);
        ClickAnalyze();
        Trigger("mniCopyAsCommand");
        QVERIFY2(QGuiApplication::clipboard()->text().contains(" --channel mix "),
                 qPrintable(QGuiApplication::clipboard()->text()));
    }

    // The dialog itself, driven as a user drives it with the keyboard.
    void dialogAnswersFromTheKeyboard_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("time");
        QTest::newRow("Enter takes the proposal") << QList<int>{Qt::Key_Return} << true << "MLII"
                                                  << "time";
        QTest::newRow("Escape cancels") << QList<int>{Qt::Key_Down, Qt::Key_Escape} << false << ""
                                        << "";
        QTest::newRow("the signal list has the focus first") << QList<int>{Qt::Key_Down, Qt::Key_Return} << true << "V5"
                                                             << "time";
        QTest::newRow("Tab reaches the time column")
            << QList<int>{Qt::Key_Tab, Qt::Key_Home, Qt::Key_Return} << true << "MLII"
            << "-";
    }

    void dialogAnswersFromTheKeyboard()
    {
        QFETCH(QList<int>, keys);
        QFETCH(bool, accepted);
        QFETCH(QString, column);
        QFETCH(QString, time);
        const TSignalFileOutline outline = EcgOutline();
        TReadChoice proposed;
        proposed.Column = TColumnRef::ByName("MLII");
        proposed.TimeColumn = TColumnRef::ByName("time");
        TReadChoiceDialog dialog(Window.get(), "/data/ecg.csv", outline, proposed);
        QCOMPARE(dialog.windowTitle(), "Columns of ecg.csv");
        auto* rate = dialog.findChild<QLabel*>("RateLabel");
        QCOMPARE(rate->text(), "Rate: 4 Hz, from the first rows' times");
        auto* preview = dialog.findChild<QTableWidget*>("PreviewTable");
        QCOMPARE(preview->horizontalHeaderItem(1)->text(), "2 'MLII' (mV)");
        QCOMPARE(preview->item(2, 0)->text(), "0.5");
        // Each key goes where the dialog has its focus: the offscreen
        // platform does not move the application's focus into a new window.
        QTimer::singleShot(0, &dialog, [&dialog, keys] {
            for (int key : keys)
                QTest::keyClick(dialog.focusWidget() != nullptr ? dialog.focusWidget() : &dialog,
                                static_cast<Qt::Key>(key));
            // Keys that closed nothing fail the test rather than hang it.
            if (dialog.isVisible())
                dialog.done(-1);
        });
        QCOMPARE(dialog.exec(), int(accepted ? QDialog::Accepted : QDialog::Rejected));
        if (!accepted)
            return;
        QCOMPARE(Named(dialog.Choice().Column), column);
        QCOMPARE(Named(dialog.Choice().TimeColumn), time);
    }

    void dialogNamesItsListsAndRefusesTheSameColumnTwice()
    {
        TReadChoiceDialog dialog(Window.get(), "ecg.csv", EcgOutline(), {});
        auto* time = dialog.findChild<QComboBox*>("TimeColumnBox");
        QStringList mnemonics;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            if (label->buddy() != nullptr)
                mnemonics << label->text() + " " + label->buddy()->objectName();
        QCOMPARE(mnemonics, QStringList({"&Signal column: SignalColumnBox", "&Time column: TimeColumnBox"}));
        // The signal's column as the time column too: OK goes off and says why.
        time->setCurrentIndex(1);
        auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QVERIFY(!ok->isEnabled());
        QCOMPARE(dialog.findChild<QLabel*>("RateLabel")->text(), "The time column cannot be the signal column");
        time->setCurrentIndex(0);
        QVERIFY(ok->isEnabled());
        QCOMPARE(dialog.findChild<QLabel*>("RateLabel")->text(), "No time column: sample numbers");
    }

    void channelDialogOffersTheMix()
    {
        TSignalFileOutline outline;
        outline.Shape = TSignalFileShape::Audio;
        outline.Audio = TAudioInfo{"WAV 16-bit PCM", 3, 1, 8000};
        TReadChoice proposed;
        proposed.Channel = 2;
        TReadChoiceDialog dialog(Window.get(), "three.wav", outline, proposed);
        auto* list = dialog.findChild<QListWidget*>("ChannelList");
        QCOMPARE(list->count(), 4);
        QCOMPARE(list->item(3)->text(), "Mix");
        QCOMPARE(list->currentRow(), 1);
        QTimer::singleShot(0, &dialog, [&dialog, list] {
            QTest::keyClick(list, Qt::Key_End);
            QTest::keyClick(list, Qt::Key_Return);
            if (dialog.isVisible())
                dialog.done(-1);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(dialog.Choice().Channel, kMixedChannels);
    }
};

QTEST_MAIN(TTablesTest)
#include "tst_tables.moc"
