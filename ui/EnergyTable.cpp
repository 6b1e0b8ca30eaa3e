#include "EnergyTable.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

#include "EnergyShareText.h"

namespace {

// Room around the bar, so bars of neighbouring rows do not touch.
constexpr int kBarInsetX = 2;
constexpr int kBarInsetY = 3;

// Paints the bar column: the bar over the cell's background, no text.
class TShareBarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect bar = ShareBarRect(option.rect, index.data(TEnergyTable::kBarFractionRole).toDouble());
        if (bar.width() <= 0)
            return;
        painter->fillRect(bar, option.palette.color(QPalette::Highlight));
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

QString EnergyTableToolTip()
{
    return QStringLiteral(
        "Each component's share of the signal's energy (the sum of the squares of its values). "
        "The transform keeps energy, so the shares add up to 100 % (up to rounding) when the "
        "length stays even at every level. Where a level's input has an odd length, one sample "
        "(the mean of its last and first values) is added before it is split; that sample's "
        "energy goes into the components of that level and the deeper ones, so the shares may "
        "add up to slightly more than 100 %.");
}

TEnergyTable::TEnergyTable(QWidget* parent) : QTableWidget(0, kColumnCount, parent)
{
    setObjectName("EnergyTable");
    setToolTip(EnergyTableToolTip());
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

    // Name and percent as wide as their widest texts ("D9", "100.00 %"), the
    // bar takes the rest.
    const QFontMetrics metrics(font());
    constexpr int kTextPadding = 8;
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->resizeSection(kComponentColumn, metrics.horizontalAdvance("D9") + kTextPadding);
    horizontalHeader()->resizeSection(kPercentColumn, metrics.horizontalAdvance("100.00 %") + kTextPadding);
    horizontalHeader()->setStretchLastSection(true);
    setItemDelegateForColumn(kBarColumn, new TShareBarDelegate(this));

    setFixedHeight(HeightFor(0));
    hide();
}

int TEnergyTable::HeightFor(int rows) const
{
    return rows * kRowHeight + 2 * frameWidth();
}

void TEnergyTable::Show(const std::vector<TEnergyShare>& shares)
{
    if (shares.empty()) {
        Clear();
        return;
    }
    const QString tip = EnergyTableToolTip();
    const auto cell = [&tip](const QString& text, Qt::Alignment alignment) {
        auto* item = new QTableWidgetItem(text);
        item->setFlags(Qt::ItemIsEnabled);
        item->setTextAlignment(alignment | Qt::AlignVCenter);
        // The view shows an item's own tooltip, not the table's, over a row.
        item->setToolTip(tip);
        return item;
    };
    setRowCount(static_cast<int>(shares.size()));
    for (int row = 0; row < rowCount(); ++row) {
        const TEnergyShare& share = shares[static_cast<std::size_t>(row)];
        setItem(row, kComponentColumn, cell(QString::fromStdString(share.Component), Qt::AlignLeft));
        setItem(row, kPercentColumn, cell(QString::fromStdString(EnergyShareText(share.Percent)), Qt::AlignRight));
        QTableWidgetItem* bar = cell(QString(), Qt::AlignLeft);
        bar->setData(kBarFractionRole, EnergyShareBarFraction(share.Percent));
        setItem(row, kBarColumn, bar);
    }
    setFixedHeight(HeightFor(rowCount()));
    updateGeometry();
    show();
}

void TEnergyTable::Clear()
{
    setRowCount(0);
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
