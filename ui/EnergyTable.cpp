#include "ui/EnergyTable.h"

#include <QHeaderView>
#include <QPainter>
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

}  // namespace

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
    horizontalHeader()->hide();
    verticalHeader()->hide();

    // The header's smallest section follows the style and font and may exceed
    // the compact row height, so it is lowered first.
    verticalHeader()->setMinimumSectionSize(kRowHeight);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    // Name and percent as wide as their widest usual texts ("D9*",
    // "100.00 %"; Show widens the percent for larger shares), the bar takes
    // the rest.
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->resizeSection(kComponentColumn, TextColumnWidth(QStringLiteral("D9*")));
    horizontalHeader()->resizeSection(kPercentColumn, TextColumnWidth(QStringLiteral("100.00 %")));
    horizontalHeader()->resizeSection(kBandColumn, 0);
    horizontalHeader()->setStretchLastSection(true);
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
    return rows * kRowHeight + 2 * frameWidth();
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
    // With bands the text columns fit their own texts, so the band has room.
    int percentWidth = bands ? 0 : TextColumnWidth(QStringLiteral("100.00 %"));
    int nameWidth = bands ? 0 : TextColumnWidth(QStringLiteral("D9*"));
    int bandWidth = 0;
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
        percentWidth = std::max(percentWidth, TextColumnWidth(percent));
        const QString name = QString::fromStdString(EnergyComponentText(share));
        nameWidth = std::max(nameWidth, TextColumnWidth(name));
        setItem(row, kComponentColumn, cell(name, Qt::AlignLeft));
        setItem(row, kPercentColumn, cell(percent, Qt::AlignRight));
        const QString band = bands ? QString::fromStdString(BandText(bandOf(row))) : QString();
        bandWidth = std::max(bandWidth, band.isEmpty() ? 0 : TextColumnWidth(band));
        setItem(row, kBandColumn, cell(band, Qt::AlignRight));
        QTableWidgetItem* bar = cell(QString(), Qt::AlignLeft);
        bar->setData(kBarFractionRole, EnergyShareBarFraction(share.Percent));
        bar->setData(kInflatedRole, share.InflatedByPadding());
        setItem(row, kBarColumn, bar);
    }
    horizontalHeader()->resizeSection(kComponentColumn, nameWidth);
    horizontalHeader()->resizeSection(kPercentColumn, percentWidth);
    // The band takes the bar's place: the column has room for one of them,
    // and the percent tells the share already.
    horizontalHeader()->resizeSection(kBandColumn, bandWidth);
    setColumnHidden(kBarColumn, bands);
    setFixedHeight(HeightFor(rowCount()));
    updateGeometry();
    show();
}

void TEnergyTable::Clear()
{
    Shares.clear();
    setRowCount(0);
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
