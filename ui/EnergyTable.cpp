#include "ui/EnergyTable.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

#include "workflow/EnergyShareText.h"
#include "workflow/SampleRateText.h"

namespace {

// Room around the bar, so bars of neighbouring rows do not touch.
constexpr int kBarInsetX = 2;
constexpr int kBarInsetY = 3;
// Room beside a text column's widest text.
constexpr int kTextPadding = 8;

// Paints the bar column: the bar over the cell's background, no text.
class TShareBarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect bar = ShareBarRect(option.rect, index.data(TEnergyTable::kBarFractionRole).toDouble());
        if (bar.width() <= 0)
            return;
        const QColor colour = option.palette.color(QPalette::Highlight);
        if (!index.data(TEnergyTable::kInflatedRole).toBool()) {
            painter->fillRect(bar, colour);
            return;
        }
        // Hatched and outlined: a share that is no part of the signal's energy.
        painter->fillRect(bar, QBrush(colour, Qt::BDiagPattern));
        painter->setPen(colour);
        painter->drawRect(bar.adjusted(0, 0, -1, -1));
    }
};

// Paints the share and, while the row has a band, the band on a second line
// under it, each as the view paints a cell's text.
class TShareAndBandDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QModelIndex band = index.siblingAtColumn(TEnergyTable::kBandColumn);
        if (band.data().toString().isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const auto [shareLine, bandLine] = ShareAndBandRects(option.rect);
        QStyleOptionViewItem line = option;
        line.rect = shareLine;
        QStyledItemDelegate::paint(painter, line, index);
        line.rect = bandLine;
        QStyledItemDelegate::paint(painter, line, band);
    }
};

}  // namespace

std::pair<QRect, QRect> ShareAndBandRects(const QRect& cell)
{
    const int half = cell.height() / 2;
    return {QRect(cell.left(), cell.top(), cell.width(), half),
            QRect(cell.left(), cell.top() + half, cell.width(), cell.height() - half)};
}

QRect ShareBarRect(const QRect& cell, double fraction)
{
    const QRect inner = cell.adjusted(kBarInsetX, kBarInsetY, -kBarInsetX, -kBarInsetY);
    const double clamped = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
    return QRect(inner.left(), inner.top(), static_cast<int>(std::lround(clamped * std::max(inner.width(), 0))),
                 inner.height());
}

TEnergyTable::TEnergyTable(QWidget* parent) : QTableWidget(0, kColumnCount, parent)
{
    setObjectName("EnergyTable");
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setTabKeyNavigation(false);
    setShowGrid(false);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Sideways by the pixel: a column wider than the view shows all of itself.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    horizontalHeader()->hide();
    verticalHeader()->hide();

    // The header's smallest section follows the style and font and may exceed
    // the compact row height, so it is lowered first.
    verticalHeader()->setMinimumSectionSize(kRowHeight);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    // Show sizes every column itself: the header is hidden, and a hidden
    // header follows no resize of the table.
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setColumnHidden(kBandColumn, true);
    setItemDelegateForColumn(kPercentColumn, new TShareAndBandDelegate(this));
    setItemDelegateForColumn(kBarColumn, new TShareBarDelegate(this));

    setFixedHeight(HeightFor(0));
    hide();
}

int TEnergyTable::TextColumnWidth(const QString& text) const
{
    return QFontMetrics(font()).horizontalAdvance(text) + kTextPadding;
}

int TEnergyTable::HeightFor(int rows) const
{
    const bool scrolls = horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    return rows * verticalHeader()->defaultSectionSize() + 2 * frameWidth() +
           (scrolls ? horizontalScrollBar()->sizeHint().height() : 0);
}

void TEnergyTable::SetSampleRate(double sampleRate)
{
    if (!Shares.empty())
        Show(std::vector<TEnergyShare>(Shares), sampleRate, std::string(Wavelet));
}

void TEnergyTable::Show(const std::vector<TEnergyShare>& shares, double sampleRate, const std::string& wavelet)
{
    if (shares.empty()) {
        Clear();
        return;
    }
    Shares = shares;
    Wavelet = wavelet;
    const std::string head = wavelet.empty() ? std::string() : "Wavelet " + wavelet + ".\n\n";
    // Rows run A<L>, D<L>, ..., D1.
    const auto levels = static_cast<std::int32_t>(shares.size()) - 1;
    const auto bandOf = [levels, sampleRate](int row) {
        return row == 0 ? ApproximationBand(levels, sampleRate) : DetailBand(levels - row + 1, sampleRate);
    };
    const bool bands = sampleRate > 0;
    setToolTip(QString::fromStdString(head + EnergySharesToolTip(shares)));
    setRowCount(static_cast<int>(shares.size()));
    // The text columns fit their texts; without bands at least the usual
    // widest ones ("D9*", "100.00 %"), so the bar, which takes the rest,
    // keeps its length from one analysis to the next.
    int percentWidth = bands ? 0 : TextColumnWidth(QStringLiteral("100.00 %"));
    int nameWidth = bands ? 0 : TextColumnWidth(QStringLiteral("D9*"));
    for (int row = 0; row < rowCount(); ++row) {
        const TEnergyShare& share = shares[static_cast<std::size_t>(row)];
        // The view shows an item's own tooltip, not the table's, over a row.
        QString tip = QString::fromStdString(head + EnergyShareToolTip(share, shares));
        if (bands)
            tip = QString::fromStdString("Band " + BandText(bandOf(row), 6) + " at " + SampleRateText(sampleRate) +
                                         ".\n\n") +
                  tip;
        const auto cell = [&tip](const QString& text, Qt::Alignment alignment) {
            auto* item = new QTableWidgetItem(text);
            item->setFlags(Qt::ItemIsEnabled);
            item->setTextAlignment(alignment | Qt::AlignVCenter);
            item->setToolTip(tip);
            return item;
        };
        const QString percent = QString::fromStdString(EnergyShareText(share.Percent));
        const QString band = bands ? QString::fromStdString(EnergyBandText(bandOf(row))) : QString();
        percentWidth = std::max({percentWidth, TextColumnWidth(percent), TextColumnWidth(band)});
        const QString name = QString::fromStdString(EnergyComponentText(share));
        nameWidth = std::max(nameWidth, TextColumnWidth(name));
        setItem(row, kComponentColumn, cell(name, Qt::AlignLeft));
        setItem(row, kPercentColumn, cell(percent, Qt::AlignRight));
        setItem(row, kBandColumn, cell(band, Qt::AlignRight));
        QTableWidgetItem* bar = cell(QString(), Qt::AlignLeft);
        bar->setData(kBarFractionRole, EnergyShareBarFraction(share.Percent));
        bar->setData(kInflatedRole, share.InflatedByPadding());
        setItem(row, kBarColumn, bar);
    }
    // A band takes the bar's place, on a line of its own under the share
    // (the narrow column has no room for both on one line), the two as wide
    // as the row. A font too large even for that scrolls sideways.
    const int room = width() - 2 * frameWidth() - nameWidth;
    setColumnHidden(kBarColumn, bands);
    horizontalHeader()->resizeSection(kComponentColumn, nameWidth);
    horizontalHeader()->resizeSection(kPercentColumn, bands ? std::max(percentWidth, room) : percentWidth);
    horizontalHeader()->resizeSection(kBarColumn, bands ? 0 : std::max(0, room - percentWidth));
    const int lineHeight = std::max(kRowHeight, fontMetrics().lineSpacing() + 3);
    verticalHeader()->setDefaultSectionSize(bands ? 2 * lineHeight : kRowHeight);
    setHorizontalScrollBarPolicy(bands && percentWidth > room ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setFixedHeight(HeightFor(rowCount()));
    updateGeometry();
    show();
}

void TEnergyTable::Clear()
{
    Shares.clear();
    setRowCount(0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setToolTip(QString());
    setFixedHeight(HeightFor(0));
    hide();
}

bool TEnergyTable::IsShown() const
{
    return !isHidden() && rowCount() > 0;
}

QSize TEnergyTable::sizeHint() const
{
    return QSize(kPreferredWidth, HeightFor(rowCount()));
}

QSize TEnergyTable::minimumSizeHint() const
{
    return sizeHint();
}
