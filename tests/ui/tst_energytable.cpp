// The table of energy per component beside the charts: its marks, tooltips,
// rows and share bars.
#include <QFontMetrics>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "charts/AnalysisCharts.h"
#include "ui/EnergyTable.h"
#include "wavelet/WavUtils.h"
#include "workflow/EnergyShareText.h"
#include "workflow/LevelEnergy.h"

// Drives a TEnergyTable inside a 172-pixel panel and checks what it draws from a list of
// TEnergyShare values. Two tests build their shares by hand and one takes them from a real
// decomposition; Show() fills the table in all three, and Clear() empties it in two of them. The
// expected texts come from the same helpers the table is checked against, EnergyShareText,
// EnergyShareToolTip and EnergySharesToolTip, so these tests pin the layout and the wiring rather
// than the wording. The last test needs no widget and checks ShareBarRect alone.
class TEnergyTableTest : public QObject {
    Q_OBJECT
private slots:
    void energyTableMarksSharesInflatedByPadding()
    {
        // 16 samples at order 1, level 9: A9 and D9 .. D5 hold a padded sample
        // doubled again and again (A9 reads hundreds of per cent).
        TVector signal(16);
        // The samples cycle through 1, 2, 3, 4, 5, so none is zero and each level has energy to
        // share out.
        for (std::size_t i = 0; i < signal.size(); ++i)
            signal[i] = 1 + double(i % 5);
        TDecomposition d;
        Decompose(signal, 1, 9, d);
        // Row order follows this list: index 0 is A9, then D9 down to D1 at index 9. The loop
        // below relies on table rows and shares having the same index.
        const std::vector<TEnergyShare> shares = EnergyShares(signal, d);

        QWidget controls;
        controls.resize(172, 400);
        auto* table = new TEnergyTable(&controls);
        table->setGeometry(8, 100, 156, table->sizeHint().height());
        controls.show();
        QVERIFY(QTest::qWaitForWindowExposed(&controls));
        table->Show(shares);

        QCOMPARE(table->toolTip(), QString::fromStdString(EnergySharesToolTip(shares)));
        const QFontMetrics metrics(table->font());
        for (int row = 0; row < table->rowCount(); ++row) {
            const TEnergyShare& share = shares[std::size_t(row)];
            // 16 samples halve evenly four times, so padding starts at level 5. Rows 0 to 5 are
            // A9, D9, D8, D7, D6 and D5; rows 6 to 9 are D4 to D1 and must carry no mark.
            const bool inflated = row <= 5;
            QCOMPARE(share.InflatedByPadding(), inflated);
            QCOMPARE(table->item(row, TEnergyTable::kComponentColumn)->text(),
                     QString::fromStdString(share.Component) + (inflated ? "*" : ""));
            // The bar cell holds no text to mark, so it carries the same flag as item data under
            // its own role.
            QCOMPARE(table->item(row, TEnergyTable::kBarColumn)->data(TEnergyTable::kInflatedRole).toBool(), inflated);
            for (int column = 0; column < TEnergyTable::kColumnCount; ++column)
                QCOMPARE(table->item(row, column)->toolTip(),
                         QString::fromStdString(EnergyShareToolTip(share, shares)));
            // A share of hundreds of per cent is shown in full.
            const QString percent = table->item(row, TEnergyTable::kPercentColumn)->text();
            // The comparison is strict, so the text must leave at least one pixel of its column
            // free. The text itself is the failure message.
            QVERIFY2(metrics.horizontalAdvance(percent) < table->columnWidth(TEnergyTable::kPercentColumn),
                     qPrintable(percent));
        }
        QVERIFY(table->item(1, 0)->toolTip().startsWith("D9* holds energy of samples added by padding"));

        // The tooltip belongs to the shares on show, so it has to go away with them.
        table->Clear();
        QVERIFY(table->toolTip().isEmpty());
    }

    void energyTableShowsEveryShareWithoutScrolling_data()
    {
        QTest::addColumn<int>("levels");
        QTest::newRow("one level") << 1;
        QTest::newRow("four levels") << 4;
        QTest::newRow("nine levels") << 9;
    }
    void energyTableShowsEveryShareWithoutScrolling()
    {
        QFETCH(int, levels);
        // Shares halving from level to level; the approximation holds the rest.
        const auto name = [](char kind, int level) { return QString("%1%2").arg(kind).arg(level).toStdString(); };
        // The approximation goes first, as the table lists it, with 0 as a placeholder until the
        // details have been subtracted from 100.
        std::vector<TEnergyShare> shares{{name('A', levels), 0}};
        double rest = 100;
        for (int k = levels; k >= 1; --k) {
            // With four levels D4 to D1 get 50, 25, 12.5 and 6.25, which leaves 6.25 for A4. With
            // nine levels D1 gets 50 / 256, about 0.2 per cent, a bar of almost no width. Halving
            // is exact in binary, so the shares add up to 100 without rounding error.
            const double share = 50.0 / (1 << (levels - k));
            shares.push_back({name('D', k), share});
            rest -= share;
        }
        shares[0].Percent = rest;

        QWidget controls;
        controls.resize(172, 400);
        auto* table = new TEnergyTable(&controls);
        table->setGeometry(8, 100, 156, table->sizeHint().height());
        controls.show();
        QVERIFY(QTest::qWaitForWindowExposed(&controls));
        // Showing the parent must not bring up the empty table: it stays hidden until Show() is
        // given shares.
        QVERIFY(!table->IsShown());
        QVERIFY(!table->isVisible());

        table->Show(shares);
        QVERIFY(table->IsShown());
        QVERIFY(table->isVisible());
        QCOMPARE(table->objectName(), QString("EnergyTable"));
        const int rows = levels + 1;
        QCOMPARE(table->rowCount(), rows);
        // Every row in full view, nothing to scroll, and no empty band below the last row.
        QVERIFY(!table->verticalScrollBar()->isVisible());
        QVERIFY(!table->horizontalScrollBar()->isVisible());
        // The bottom of the last row has to meet the bottom of the viewport exactly. A larger sum
        // would mean a row cut off, a smaller one an empty band.
        QCOMPARE(table->rowViewportPosition(rows - 1) + table->rowHeight(rows - 1), table->viewport()->height());
        const int barCellWidth = table->visualRect(table->model()->index(0, TEnergyTable::kBarColumn)).width();
        QVERIFY2(barCellWidth >= 40, qPrintable(QString::number(barCellWidth)));

        for (int row = 0; row < rows; ++row) {
            const TEnergyShare& share = shares[std::size_t(row)];
            QCOMPARE(table->rowHeight(row), TEnergyTable::kRowHeight);
            QCOMPARE(table->item(row, TEnergyTable::kComponentColumn)->text(), QString::fromStdString(share.Component));
            QCOMPARE(table->item(row, TEnergyTable::kPercentColumn)->text(),
                     QString::fromStdString(EnergyShareText(share.Percent)));
            // The cell is taken from the view and passed to ShareBarRect twice, once for a full
            // bar and once with the fraction stored in the item. The stored value runs from 0 to 1
            // while Percent runs from 0 to 100, hence the division below.
            const QRect cell = table->visualRect(table->model()->index(row, TEnergyTable::kBarColumn));
            const QRect full = ShareBarRect(cell, 1.0);
            const QRect bar = ShareBarRect(
                cell, table->item(row, TEnergyTable::kBarColumn)->data(TEnergyTable::kBarFractionRole).toDouble());
            QVERIFY(cell.contains(full));
            QCOMPARE(bar.left(), full.left());
            // A bar has whole pixels, so it may miss the exact width by half a pixel at most: 12.5
            // per cent of 70 pixels is 8.75, drawn as 9.
            QVERIFY2(std::abs(bar.width() - share.Percent / 100 * full.width()) <= 0.5,
                     qPrintable(QString("row %1: %2 of %3").arg(row).arg(bar.width()).arg(full.width())));
        }
        // Read only: no editing, no selection, never the focus.
        QCOMPARE(table->focusPolicy(), Qt::NoFocus);
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(table->selectionMode(), QAbstractItemView::NoSelection);
        QVERIFY(table->toolTip().contains("100 %"));

        table->Clear();
        QVERIFY(!table->IsShown());
        QVERIFY(!table->isVisible());
        QCOMPARE(table->rowCount(), 0);
        // An empty list counts as nothing to show and must leave the table hidden.
        table->Show({});
        QVERIFY(!table->IsShown());
    }

    // Every text of the table shows whole in the width the window gives it,
    // the widest bands included: no cell narrower than its text (the view
    // elides what does not fit), no row lower than its lines, and a column
    // past the table's edge only with a scroll bar that reaches it.
    void energyTableShowsEveryTextWhole_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("pointSize");
        QTest::newRow("no rate") << 0.0 << kFormFontPointSize;
        QTest::newRow("360 Hz") << 360.0 << kFormFontPointSize;
        QTest::newRow("44100 Hz") << 44100.0 << kFormFontPointSize;
        QTest::newRow("22222 Hz") << 22222.0 << kFormFontPointSize;
        QTest::newRow("a large font") << 44100.0 << 14;
    }
    void energyTableShowsEveryTextWhole()
    {
        QFETCH(double, rate);
        QFETCH(int, pointSize);
        // These shares add up to 400 per cent, since only the width of the texts matters here. A
        // third of 100 has no finite decimal form, so its text depends on rounding.
        std::vector<TEnergyShare> shares{{"A9", 100.0, 9}};
        for (int k = 9; k >= 1; --k)
            shares.push_back({"D" + std::to_string(k), 100.0 / 3, k == 9 ? 9 : 0});
        QWidget controls;
        QFont font = FormFont(controls.font());
        font.setPointSize(pointSize);
        // The font is set on the parent before the table is created, so the table inherits it and
        // measures its columns with it.
        controls.setFont(font);
        controls.resize(172, 600);
        auto* table = new TEnergyTable(&controls);
        table->setFixedWidth(145);
        table->move(12, 10);
        controls.show();
        QVERIFY(QTest::qWaitForWindowExposed(&controls));
        table->Show(shares, rate);
        // The height depends on the rows, so it is adjusted after Show(). The fixed width keeps
        // adjustSize() from widening the table to fit its texts.
        table->adjustSize();
        QTest::qWait(100);

        const QFontMetrics metrics(table->font());
        // The view's text stays this far inside its cell on either side.
        const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
        int rightmost = 0;
        for (int row = 0; row < table->rowCount(); ++row) {
            const QRect shareCell = table->visualRect(table->model()->index(row, TEnergyTable::kPercentColumn));
            const QString band = table->item(row, TEnergyTable::kBandColumn)->text();
            // A rate of 0 means that no frequencies are known, and then no row has a band; with a
            // rate each row must have one.
            QCOMPARE(band.isEmpty(), rate == 0);
            // A band shows under its share, in the same column.
            const auto [shareLine, bandLine] = ShareAndBandRects(shareCell);
            const std::pair<QString, QRect> texts[] = {
                {table->item(row, TEnergyTable::kComponentColumn)->text(),
                 table->visualRect(table->model()->index(row, TEnergyTable::kComponentColumn))},
                {table->item(row, TEnergyTable::kPercentColumn)->text(), band.isEmpty() ? shareCell : shareLine},
                {band, bandLine},
            };
            // A bar drawn past the edge would show a share too small.
            if (!table->isColumnHidden(TEnergyTable::kBarColumn))
                rightmost = std::max(
                    rightmost, table->visualRect(table->model()->index(row, TEnergyTable::kBarColumn)).right() + 1);
            for (const auto& [text, place] : texts) {
                if (text.isEmpty())
                    continue;
                // Measured with alignment flags, a text containing line breaks gets the height of
                // all its lines.
                const QRect needed = metrics.boundingRect(QRect(), Qt::AlignLeft, text);
                QVERIFY2(needed.width() + 2 * margin <= place.width(),
                         qPrintable(QString("%1 in %2 px").arg(text).arg(place.width())));
                QVERIFY2(needed.height() <= place.height(),
                         qPrintable(QString("%1 in %2 px high").arg(text).arg(place.height())));
                // QRect::right() is the last pixel inside, so 1 is added for the edge.
                // visualRect() moves with scrolling, and adding the scroll bar's value restores
                // the unscrolled position.
                rightmost = std::max(rightmost, place.right() + 1 + table->horizontalScrollBar()->value());
            }
        }
        // A right edge at 160 in a viewport of 145 pixels gives 15, and the scroll bar's range
        // must be those 15 pixels, enough to reach the edge and no more.
        const int overflow = rightmost - table->viewport()->width();
        if (overflow > 0) {
            QVERIFY(table->horizontalScrollBar()->isVisible());
            QCOMPARE(table->horizontalScrollBar()->maximum(), overflow);
        }
        // Every row in view, the scroll bar below them.
        QCOMPARE(table->rowViewportPosition(table->rowCount() - 1) + table->rowHeight(table->rowCount() - 1),
                 table->viewport()->height());
        QCOMPARE(table->width(), 145);
        // In the window's own font nothing needs the scroll bar.
        QVERIFY2(pointSize != kFormFontPointSize || overflow <= 0, qPrintable(QString::number(overflow)));
    }

    void shareBarsFillTheirShareOfTheCell()
    {
        const QRect cell(10, 20, 84, 16);
        const QRect full = ShareBarRect(cell, 1.0);
        QVERIFY(cell.contains(full));
        // The bar may give up 6 of the cell's 84 pixels as margin, so a full bar is at least 78
        // wide.
        QVERIFY(full.width() >= cell.width() - 6);
        QCOMPARE(ShareBarRect(cell, 0.0).width(), 0);
        QCOMPARE(ShareBarRect(cell, 0.25).width(), int(std::lround(0.25 * full.width())));
        // A fraction above 1 is cut to the full bar, as shares inflated by padding can pass 100
        // per cent.
        QCOMPARE(ShareBarRect(cell, 1.2), full);
        // NaN compares false with any number, so a plain clamp may let it through; the bar must
        // come out empty instead.
        QCOMPARE(ShareBarRect(cell, std::nan("")).width(), 0);
    }
};

QTEST_MAIN(TEnergyTableTest)
#include "tst_energytable.moc"
