/*
 * Shows the rebuilt versions as a list of ticked, coloured rows and passes what the user does
 * there on as signals. Show rebuilds every row from the view it is given while the list's signals
 * are blocked, so a refresh is not mistaken for a click. It then sets the list's visibility and
 * lets FitRows size the column to the new rows. Rows are reported by index, which matches the
 * order of the view last shown.
 */
#include "ui/VersionList.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>

#include "charts/ChartSet.h"

namespace {

constexpr int kSwatchSize = 10;
// The rows show at most this many text lines before the list scrolls.
constexpr int kMostVisibleHeight = 360;

QIcon Swatch(const QColor& colour)
{
    QPixmap pixmap(kSwatchSize, kSwatchSize);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    // drawRect's outline reaches one pixel past the given width and height, so 9 puts the border
    // on pixels 0 to 9 of the 10 there are.
    painter.drawRect(0, 0, kSwatchSize - 1, kSwatchSize - 1);
    return QIcon(pixmap);
}

// `text` broken into lines at blanks so that each fits `width` pixels in
// `metrics` (a word longer than that keeps a line of its own): the column is
// narrow, and a list row shows its text lines as given.
QString Wrapped(const QString& text, const QFontMetrics& metrics, int width)
{
    QStringList lines;
    QString line;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + ' ' + word;
        // Only a line that already holds a word is closed, so a too long first word leaves no
        // empty line before it. With room for 8 equal characters, "one two three" gives "one two"
        // (7) and then "three", as all 13 would not fit.
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines.append(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines.join('\n');
}

}  // namespace

TVersionList::TVersionList(QWidget* parent) : QWidget(parent)
{
    setObjectName("VersionList");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    ReferenceButton = new QPushButton("Reference...", this);
    ReferenceButton->setObjectName("ReferenceButton");
    ReferenceButton->setAutoDefault(false);
    ReferenceButton->setToolTip("Load the clean signal to compare the rebuilt versions with (RMSE and SNR)");
    DeleteButton = new QPushButton("Delete", this);
    DeleteButton->setObjectName("DeleteVersion");
    DeleteButton->setAutoDefault(false);
    DeleteButton->setToolTip("Remove the selected version");
    DeleteButton->setEnabled(false);
    buttons->addWidget(ReferenceButton, 3);
    buttons->addWidget(DeleteButton, 2);
    column->addLayout(buttons);
    Rows = new QListWidget(this);
    Rows->setObjectName("VersionRows");
    Rows->setAccessibleName("Rebuilt Versions");
    Rows->setIconSize(QSize(kSwatchSize, kSwatchSize));
    Rows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Rows->setSelectionMode(QAbstractItemView::SingleSelection);
    Rows->hide();
    column->addWidget(Rows);

    connect(ReferenceButton, &QPushButton::clicked, this, &TVersionList::ReferenceWanted);
    connect(DeleteButton, &QPushButton::clicked, this, &TVersionList::DeleteWanted);
    // The current row is -1 when the list has none, which is no selection to report.
    connect(Rows, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            emit SelectionWanted(row);
    });
    connect(Rows, &QListWidget::itemChanged, this, &TVersionList::ItemChanged);
}

void TVersionList::Show(const TVersionsView& view)
{
    // Clearing, filling and selecting below would otherwise emit SelectionWanted and ShownWanted
    // as if the user had acted.
    const QSignalBlocker quiet(Rows);
    Rows->clear();
    // The text's room: the row less the tick, the swatch and their gaps.
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, Rows);
    // The scroll bar's width is always taken off, so the lines still fit once the list is tall
    // enough to scroll. For example, a width of 240, a frame of 1, an indicator of 16 and a scroll
    // bar of 14 leave 240 - 2 - 16 - 10 - 20 - 14 = 178 pixels.
    const int room = width() - 2 * Rows->frameWidth() - indicator - kSwatchSize - 20 -
                     style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Rows);
    for (const TVersionRow& row : view.Rows) {
        const QString words = QString::number(row.Number) + ". " + QString::fromStdString(row.Words);
        const QString figures = QString::fromStdString(row.Figures);
        // Each group of figures on lines of its own: the residual, then the scores.
        QStringList lines{Wrapped(words, Rows->fontMetrics(), room)};
        for (const QString& group : figures.split("; "))
            lines.append(Wrapped(group, Rows->fontMetrics(), room));
        // Giving the list as parent appends the item at once and makes the list its owner, so
        // clear() deletes it on the next call.
        auto* item = new QListWidgetItem(Rows);
        item->setText(lines.join('\n'));
        item->setToolTip(words + '\n' + figures);
        item->setIcon(Swatch(RebuiltLineColour(TRebuiltLine{nullptr, row.Latest, row.ColourSlot, false})));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(row.Shown ? Qt::Checked : Qt::Unchecked);
    }
    // An index past the last row selects nothing.
    if (view.Selected < view.Rows.size())
        Rows->setCurrentRow(static_cast<int>(view.Selected));
    Rows->setVisible(!view.Rows.empty());
    DeleteButton->setEnabled(!view.Rows.empty());
    FitRows();
}

void TVersionList::Clear()
{
    Show({});
}

void TVersionList::SetReferenceName(const QString& name)
{
    ReferenceButton->setToolTip(
        name.isEmpty() ? QString("Load the clean signal to compare the rebuilt versions with (RMSE and SNR)")
                       : "Reference: " + name + "\nLoad another clean signal to compare the versions with");
}

// itemChanged comes for any change to an item, not just its tick; Show's own changes stay out
// because it blocks the list's signals.
void TVersionList::ItemChanged(QListWidgetItem* item)
{
    emit ShownWanted(Rows->row(item), item->checkState() == Qt::Checked);
}

void TVersionList::FitRows()
{
    int height = 2 * Rows->frameWidth();
    for (int row = 0; row < Rows->count(); ++row)
        height += Rows->sizeHintForRow(row);
    // The cap is in pixels: rows of 40 and 55 with a frame of 1 give 97, while fifteen rows of 30
    // give 452 and are held at 360, with the rest reached by scrolling.
    Rows->setFixedHeight(std::min(height, kMostVisibleHeight));
    updateGeometry();
    // Comes last because the size hint it applies depends on the list's new height and on whether
    // Show has just hidden it.
    adjustSize();
}

QSize TVersionList::sizeHint() const
{
    return layout()->sizeHint();
}
