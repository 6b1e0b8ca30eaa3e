// Moving about the chart column: zoom, pan and reset on every chart at once,
// the read-out under the pointer, marks on sparse lines, the charts' axes
// lined up, and charts freed under the pointer.
#include <QScrollBar>
#include <QTableWidget>

#include <cmath>

#include "tests/ui/WindowFixture.h"
#include "wavelet/WavUtils.h"
#include "workflow/EnergyShareText.h"
#include "workflow/LevelEnergy.h"

class TWindowNavigationTest : public TWindowFixture {
    Q_OBJECT

    // The marks a chart's first line draws at its current view and size.
    static bool Marked(QCustomPlot* chart)
    {
        chart->replot();
        const auto* line = qobject_cast<const TChartLine*>(chart->graph(0));
        return line->scatterStyle().shape() != QCPScatterStyle::ssNone && !line->PixelMarks().isEmpty();
    }

private slots:
    void chartsZoomPanAndResetTogether()
    {
        const TVector signal = LoadNumbers("wave.txt", NumbersText(1024, [](int i) {
                                               return std::sin(i * 0.05) * 10 + std::sin(i * 1.3) + i * 0.01;
                                           }));
        LevelEdit()->SetValue(3);
        ClickAnalyze();
        const auto charts = Charts();  // signal, approximation 3, details 3, 2, 1
        const std::vector<int> levels{0, 3, 3, 2, 1};
        QCOMPARE(charts.size(), levels.size());
        const QCPRange full(0, 1023);
        QCOMPARE(charts[0]->xAxis->range(), full);

        // Wheel up over the middle of a detail chart zooms every chart in.
        Wheel(charts[4], 120);
        const QCPRange zoomed = charts[0]->xAxis->range();
        QVERIFY(zoomed.size() < full.size() * 0.9);
        QVERIFY(zoomed.contains(511.5));
        VerifyChartsShowSameStretch(charts, levels);

        // Dragging left over the approximation brings later samples into view,
        // as wide as before.
        Drag(charts[1], 0.6, 0.4);
        const QCPRange panned = charts[0]->xAxis->range();
        QVERIFY(panned.lower > zoomed.lower);
        QCOMPARE(panned.size(), zoomed.size());
        VerifyChartsShowSameStretch(charts, levels);

        // Panning stops at the end of the signal.
        Drag(charts[0], 0.9, 0.0);
        Drag(charts[0], 0.9, 0.0);
        QCOMPARE(charts[0]->xAxis->range().upper, 1023.0);
        QCOMPARE(charts[0]->xAxis->range().size(), zoomed.size());
        VerifyChartsShowSameStretch(charts, levels);

        // Synthesize keeps the view; the value axis fits both lines in it.
        QTest::mouseClick(SynthesizeButton(), Qt::LeftButton);
        QCOMPARE(charts[0]->graphCount(), 2);
        QCOMPARE(charts[0]->xAxis->range().upper, 1023.0);
        VerifyChartsShowSameStretch(charts, levels);

        // A double click on any chart returns every chart to its full view.
        QTest::mouseDClick(charts[2], Qt::LeftButton, Qt::NoModifier, InPlot(charts[2], 0.3));
        QCOMPARE(charts[0]->xAxis->range(), full);
        QCOMPARE(charts[1]->xAxis->range(), QCPRange(0, 127));
        QCOMPARE(charts[4]->xAxis->range(), QCPRange(0, 511));
        for (QCustomPlot* chart : charts)
            QCOMPARE(chart->yAxis->range(), ValuesInView(chart));

        // Zooming out never goes past the full view.
        Wheel(charts[0], 120);
        Wheel(charts[3], -360);
        QCOMPARE(charts[0]->xAxis->range(), full);
        QCOMPARE(charts[1]->xAxis->range(), QCPRange(0, 127));

        // A new analysis of a zoomed signal shows the same stretch at once;
        // loading a file starts again from the full view.
        Wheel(charts[0], 240, Qt::NoModifier, 0.25);
        const QCPRange before = charts[0]->xAxis->range();
        LevelEdit()->SetValue(2);
        ClickAnalyze();
        const auto reanalyzed = Charts();
        QCOMPARE(reanalyzed.size(), std::size_t{4});
        QCOMPARE(reanalyzed[0]->xAxis->range(), before);
        VerifyChartsShowSameStretch(reanalyzed, {0, 2, 2, 1});
        Load(Folder->filePath("wave.txt"));
        QCOMPARE(Charts()[0]->xAxis->range(), full);
        QVERIFY(Failures.empty());
    }

    // Tab reaches the chart column, where + and - zoom every chart as a
    // notch of the wheel does, Left and Right pan, and Home shows them whole.
    void keysZoomPanAndResetTheCharts()
    {
        LoadNumbers("wave.txt", NumbersText(1024, [](int i) { return std::sin(i * 0.05) * 10 + i * 0.01; }));
        LevelEdit()->SetValue(3);
        ClickAnalyze();
        const auto charts = Charts();
        const std::vector<int> levels{0, 3, 3, 2, 1};
        const QCPRange full(0, 1023);
        auto* column = Window->findChild<QWidget*>("ChartColumn");
        // The column scrolls in its box; the focus coming or going leaves it where it is.
        QScrollBar* scroll = ChartBox()->verticalScrollBar();
        QVERIFY(scroll->maximum() > 0);
        scroll->setValue(40);
        OrderEdit()->setFocus();
        for (int presses = 0; presses < 30 && QApplication::focusWidget() != column; ++presses)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), column);
        QCOMPARE(scroll->value(), 40);
        QTest::keyClick(column, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != column);
        QCOMPARE(scroll->value(), 40);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), column);
        QCOMPARE(scroll->value(), 40);

        // key, modifiers, the view's ends after it, from the full view on
        const struct {
            Qt::Key Key;
            Qt::KeyboardModifiers Modifiers;
            double Lower;
            double Upper;
        } steps[] = {
            {Qt::Key_Plus, Qt::ShiftModifier, 511.5 - 511.5 * 0.85, 511.5 + 511.5 * 0.85},
            {Qt::Key_Equal, Qt::NoModifier, 511.5 - 511.5 * 0.85 * 0.85, 511.5 + 511.5 * 0.85 * 0.85},
            {Qt::Key_Right, Qt::NoModifier, 511.5 - 511.5 * 0.7225 + 73.9, 511.5 + 511.5 * 0.7225 + 73.9},
            {Qt::Key_Left, Qt::KeypadModifier, 511.5 - 511.5 * 0.7225, 511.5 + 511.5 * 0.7225},
            {Qt::Key_Minus, Qt::NoModifier, 511.5 - 511.5 * 0.85, 511.5 + 511.5 * 0.85},
            {Qt::Key_Home, Qt::NoModifier, 0, 1023},
            {Qt::Key_Left, Qt::NoModifier, 0, 1023},  // the full view stays
            {Qt::Key_Minus, Qt::NoModifier, 0, 1023},
        };
        for (const auto& step : steps) {
            QTest::keyClick(column, step.Key, step.Modifiers);
            const QCPRange view = charts[0]->xAxis->range();
            QVERIFY2(std::abs(view.lower - step.Lower) < 0.1 && std::abs(view.upper - step.Upper) < 0.1,
                     qPrintable(QString("%1: %2 .. %3").arg(step.Key).arg(view.lower).arg(view.upper)));
            if (view != full)
                VerifyChartsShowSameStretch(charts, levels);
        }

        // With the read-out's cursor on a chart, + zooms around its sample
        // as the wheel does around the pointer.
        Wheel(charts[3], 120, Qt::NoModifier, 0.25);
        const QCPRange wheeled = charts[0]->xAxis->range();
        QTest::keyClick(column, Qt::Key_Home);
        MoveMouse(charts[3], InPlot(charts[3], 0.25));
        QVERIFY(CursorItems(charts[3]).first->visible());
        const double sample = CursorItems(charts[0]).first->point1->key();
        QTest::keyClick(column, Qt::Key_Plus, Qt::ShiftModifier);
        const QCPRange keyed = charts[0]->xAxis->range();
        // The wheel zooms a level chart's own keys, whose full view is a
        // little narrower than the signal's: the same step within 1 %.
        QCOMPARE(keyed.size(), full.size() * 0.85);
        QVERIFY2(std::abs(keyed.size() / wheeled.size() - 1) < 0.01 && std::abs(keyed.lower - wheeled.lower) < 10,
                 qPrintable(QString("%1 .. %2 for %3 .. %4")
                                .arg(keyed.lower)
                                .arg(keyed.upper)
                                .arg(wheeled.lower)
                                .arg(wheeled.upper)));
        QCOMPARE((sample - keyed.lower) / keyed.size(), (sample - full.lower) / full.size());
        VerifyChartsShowSameStretch(charts, levels);

        // With Ctrl the keys are not the charts'; Tab goes on to the next control.
        const QCPRange before = charts[0]->xAxis->range();
        QTest::keyClick(column, Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(column, Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(charts[0]->xAxis->range(), before);
        QTest::keyClick(column, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != column);
        QVERIFY(Failures.empty());
    }

    void readoutFollowsThePointerOnEveryChart()
    {
        const TVector signal = LoadNumbers("wave.txt", NumbersText(1000, [](int i) { return std::sin(i * 0.07) * 3; }));
        SetText(OrderEdit(), "2");
        SetText(LevelEdit(), "3");
        ClickAnalyze();
        TDecomposition expected;
        Decompose(signal, 2, 3, expected);
        const auto charts = Charts();  // signal, approximation 3, details 3, 2, 1
        const int middle = InPlot(charts[3], 0.5).y();
        for (QCustomPlot* chart : charts) {
            chart->replot();
            QVERIFY(!CursorItems(chart).first->visible());
        }
        // Drawing has settled: from here only the cursor layer may redraw.
        // The counting connections end with `counting`, before the count
        // they write to: the charts go on drawing until the window closes.
        int fullReplots = 0;
        QObject counting;
        for (QCustomPlot* chart : charts)
            connect(chart, &QCustomPlot::beforeReplot, &counting, [&fullReplots] { ++fullReplots; });

        // Over the details of level 2, at the coefficient key 60.
        QCustomPlot* pointed = charts[3];
        MoveMouse(pointed, QPointF(pointed->xAxis->coordToPixel(60), middle));
        const auto placement = TLevelPlacement::Aligned(2, 2, TLevelComponent::Details, 1000);
        const auto sample = static_cast<std::size_t>(std::round(placement.Position(60)));
        for (std::size_t c = 0; c < charts.size(); ++c) {
            const auto [line, label] = CursorItems(charts[c]);
            QVERIFY(line->visible());
            QCOMPARE(label->visible(), charts[c] == pointed);
            // The same sample on every chart, through each chart's relation.
            const std::int32_t level = c == 0 ? 0 : c == 1 ? 3 : 5 - static_cast<std::int32_t>(c);
            const auto there =
                level == 0 ? TLevelPlacement::Unaligned(0, 1000)
                           : TLevelPlacement::Aligned(
                                 2, level, c == 1 ? TLevelComponent::Approximation : TLevelComponent::Details, 1000);
            QCOMPARE(line->point1->key(), there.IndexAt(double(sample)));
        }
        const std::size_t coefficient = placement.NearestIndex(double(sample), expected.Details[1].size());
        QCOMPARE(coefficient, std::size_t{60});
        const auto number = [](double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); };
        // Both numbers named: the coefficient as drawn, at level 2's scale,
        // which the value axis reads, and the coefficient itself.
        QCOMPARE(CursorItems(pointed).second->text(),
                 "sample " + QString::number(sample) + "\ndrawn " + number(expected.Details[1][60] * 0.5) +
                     QString::fromUtf8(" (\u00d7 2^-1)\ncoefficient 60 = ") + number(expected.Details[1][60]));
        QVERIFY(pointed->axisRect()->rect().contains(CursorItems(pointed).second->position->pixelPosition().toPoint()));

        // Over the signal chart near its right edge the label turns to the
        // left of the cursor and stays inside the plot area.
        MoveMouse(charts[0], QPointF(charts[0]->xAxis->coordToPixel(998), middle));
        const auto [signalLine, signalLabel] = CursorItems(charts[0]);
        QCOMPARE(signalLine->point1->key(), 998.0);
        QCOMPARE(signalLabel->text(), "sample 998\nvalue " + number(signal[998]));
        QVERIFY(signalLabel->position->pixelPosition().x() < charts[0]->xAxis->coordToPixel(998));
        QVERIFY(!CursorItems(pointed).second->visible());
        QCOMPARE(fullReplots, 0);

        // A zoom under a still pointer: the cursor and the label follow the
        // sample now under it, as a move would take them (only the cursor
        // layer redraws for that; the zoom itself redraws the charts).
        const double still = charts[0]->xAxis->coordToPixel(900);
        MoveMouse(charts[0], QPointF(still, middle));
        QCOMPARE(CursorItems(charts[0]).second->text(), "sample 900\nvalue " + number(signal[900]));
        Wheel(charts[0], 480, Qt::NoModifier, (still - charts[0]->axisRect()->left()) / charts[0]->axisRect()->width());
        Wheel(charts[0], 480, Qt::NoModifier, 0.1);
        const auto under =
            static_cast<std::size_t>(std::round(charts[0]->xAxis->pixelToCoord(InPlot(charts[0], 0.1).x())));
        QVERIFY(under != 900);
        QTRY_COMPARE(CursorItems(charts[0]).second->text(),
                     "sample " + QString::number(under) + "\nvalue " + number(signal[under]));
        QCOMPARE(CursorItems(charts[0]).first->point1->key(), double(under));

        // Leaving the charts hides everything.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(charts[0], &leave);
        for (QCustomPlot* chart : charts)
            QVERIFY(!CursorItems(chart).first->visible() && !CursorItems(chart).second->visible());
        QCOMPARE(StatusText(), "Ready");
    }

    void columnLinesUpAndEnergyTableFollowsTheAnalysis()
    {
        // Values of very different sizes per level: their tick labels differ.
        const TVector signal =
            LoadNumbers("steps.txt", NumbersText(1000, [](int i) { return (i / 100) * 1000.0 + (i % 2) * 0.01; }));
        QVERIFY(!Window->findChild<QWidget*>("EnergyTable")->isVisible());
        SetText(LevelEdit(), "3");
        ClickAnalyze();
        const auto charts = Charts();
        QCOMPARE(charts.size(), std::size_t{5});
        const auto verifyLinedUp = [&] {
            for (QCustomPlot* chart : charts)
                chart->replot();
            for (QCustomPlot* chart : charts) {
                QCOMPARE(chart->axisRect()->rect().left(), charts[0]->axisRect()->rect().left());
                QCOMPARE(chart->axisRect()->rect().right(), charts[0]->axisRect()->rect().right());
            }
        };
        verifyLinedUp();
        // Zoomed in to a few samples, index axes still tick at whole numbers only.
        for (int turn = 0; turn < 30; ++turn)
            Wheel(charts[4], 120);
        verifyLinedUp();
        for (QCustomPlot* chart : {charts[0], charts[4]}) {
            QVERIFY(chart->xAxis->range().size() < 20);
            for (double tick : chart->xAxis->tickVector())
                QCOMPARE(tick, std::round(tick));
        }

        // The energy table lists A3, D3, D2, D1 with their shares.
        auto* table = Window->findChild<QTableWidget*>("EnergyTable");
        QVERIFY(table->isVisible());
        TDecomposition expected;
        Decompose(signal, 3, 3, expected);
        const auto shares = EnergyShares(signal, expected);
        QCOMPARE(table->rowCount(), 4);
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(table->item(row, 0)->text(), QString::fromStdString(shares[std::size_t(row)].Component));
            QCOMPARE(table->item(row, 1)->text(),
                     QString::fromStdString(EnergyShareText(shares[std::size_t(row)].Percent)));
        }
        QVERIFY(!table->toolTip().isEmpty());
        // Under the buttons, inside the controls without scrolling.
        QVERIFY(table->geometry().top() > AnalyzeButton()->geometry().bottom());
        QVERIFY(table->geometry().bottom() < Window->findChild<QWidget*>("ControlPanel")->height());

        // Cleared with the analysis, back with the next one.
        SetText(LevelEdit(), "2");
        QTest::keyClick(LevelEdit(), Qt::Key_Tab);
        QCOMPARE(Charts().size(), std::size_t{1});
        QVERIFY(!table->isVisible());
        ClickAnalyze();
        QVERIFY(table->isVisible());
        QCOMPARE(table->rowCount(), 3);
    }

    // Charts of one point, or of a few points in view, mark each point; the
    // marks come and go as the user zooms, and dense lines stay bare.
    void sparseLinesMarkTheirPointsAsTheUserZooms()
    {
        // Order 1, level 9 of 16 samples: the deepest charts hold one point.
        LoadNumbers("sixteen.txt", NumbersText(16, [](int i) { return double(i % 5); }));
        SetText(OrderEdit(), "1");
        SetText(LevelEdit(), "9");
        ClickAnalyze();
        QVERIFY(Failures.empty());
        auto charts = Charts();
        QCOMPARE(charts.size(), std::size_t{11});
        QCOMPARE(charts[1]->graph(0)->dataCount(), 1);
        for (QCustomPlot* chart : charts)
            QVERIFY2(Marked(chart), qPrintable(ChartTitle(chart)));

        // 1024 samples at level 5: 32 coefficients on the deepest charts are
        // sparse in the full view, the 64 or more of the others dense; far
        // zoomed in every level chart is sparse, the signal still dense.
        LoadNumbers("wave.txt", NumbersText(1024, [](int i) { return std::sin(i * 0.05); }));
        SetText(OrderEdit(), "3");
        SetText(LevelEdit(), "5");
        ClickAnalyze();
        charts = Charts();  // signal, approximation 5, details 5 .. 1
        QCOMPARE(charts.size(), std::size_t{7});
        const std::vector<bool> fullView{false, true, true, false, false, false, false};
        for (std::size_t c = 0; c < charts.size(); ++c) {
            QCOMPARE(Marked(charts[c]), bool(fullView[c]));
            QCOMPARE(charts[c]->graph(0)->pen(), QPen(QColor(Qt::red), 1));
        }
        Wheel(charts[0], 120 * 16);
        const std::vector<bool> zoomedIn{false, true, true, true, true, true, true};
        for (std::size_t c = 0; c < charts.size(); ++c)
            QCOMPARE(Marked(charts[c]), bool(zoomedIn[c]));
        QTest::mouseDClick(charts[0], Qt::LeftButton, Qt::NoModifier, InPlot(charts[0], 0.5));
        for (std::size_t c = 0; c < charts.size(); ++c)
            QCOMPARE(Marked(charts[c]), bool(fullView[c]));
        QVERIFY(Failures.empty());
    }

    // Charts freed while the pointer rests on them (a new analysis from the
    // keyboard, the window closed) leave the read-out without a trace.
    void chartsUnderThePointerCanBeFreed()
    {
        LoadNumbers("wave.txt", NumbersText(600, [](int i) { return std::sin(i * 0.05); }));
        SetText(LevelEdit(), "1");
        ClickAnalyze();
        QCursor::setPos(Window->findChild<QWidget*>("ControlBox")->mapToGlobal(QPoint(80, 300)));
        QCursor::setPos(Charts()[1]->mapToGlobal(QPoint(60, 40)));
        QTRY_VERIFY(Charts()[1]->underMouse());
        SetText(LevelEdit(), "2");
        QTest::keyClick(LevelEdit(), Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(Charts().size(), std::size_t{4});
        QCursor::setPos(Charts()[0]->mapToGlobal(QPoint(60, 40)));
        QTRY_VERIFY(Charts()[0]->underMouse());
        Window.reset();
    }
};

QTEST_MAIN(TWindowNavigationTest)
#include "tst_window_navigation.moc"
