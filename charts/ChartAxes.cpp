#include "charts/ChartAxes.h"

#include <algorithm>
#include <cmath>

#include "chart_math/IndexTicks.h"
#include "chart_math/TimeAxis.h"

double TIndexTicker::getTickStep(const QCPRange& range)
{
    return IndexTickStep(range.size(), tickCount());
}

int TIndexTicker::getSubTickCount(double tickStep)
{
    return IndexSubTickCount(tickStep);
}

QString TIndexTicker::getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision)
{
    // An index reads in full ("1048576", not "1.04858e+06"): it names one
    // sample. Digits without group separators, as the value axes and the
    // files write numbers.
    constexpr double kWholeDoubles = 9007199254740992.0;  // 2^53
    if (std::abs(tick) < kWholeDoubles) {
        QLocale plain = locale;
        plain.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
        return plain.toString(static_cast<qlonglong>(tick));
    }
    return QCPAxisTicker::getTickLabel(tick, locale, formatChar, precision);
}

namespace {

// The object that keeps a time axis' label in step with its view; its name
// finds it again when the axis goes back to indices.
constexpr const char* kTimeLabelKeeper = "timeAxisLabel";

void ForgetTimeLabel(QCPAxis* axis)
{
    delete axis->findChild<QObject*>(kTimeLabelKeeper, Qt::FindDirectChildrenOnly);
}

}  // namespace

void UseIndexTicks(QCPAxis* axis)
{
    ForgetTimeLabel(axis);
    axis->setTicker(QSharedPointer<QCPAxisTicker>(new TIndexTicker));
}

QString TTimeTicker::AxisLabel(const QCPRange& keys, double sampleRate)
{
    return QString("time (%1)").arg(QString::fromUtf8(TimeUnitFor(keys.size() / sampleRate).Name));
}

double TTimeTicker::getTickStep(const QCPRange& range)
{
    const double span = range.size() / Rate;
    UnitSeconds = TimeUnitFor(span).Seconds;
    UnitStep = TimeTickStep(span / UnitSeconds, tickCount());
    return UnitStep * UnitSeconds * Rate;
}

int TTimeTicker::getSubTickCount(double)
{
    // Quarters of a step of 1 or 5, halves of halves of a step of 2: every
    // sub-tick at a round time.
    const double mantissa = UnitStep / std::pow(10.0, std::floor(std::log10(UnitStep)));
    return std::lround(mantissa) == 2 ? 3 : 4;
}

QString TTimeTicker::getTickLabel(double tick, const QLocale&, QChar, int)
{
    return QString::fromStdString(TimeText(tick / Rate, {"", UnitSeconds}));
}

void UseTimeTicks(QCPAxis* axis, double sampleRate)
{
    ForgetTimeLabel(axis);
    axis->setTicker(QSharedPointer<QCPAxisTicker>(new TTimeTicker(sampleRate)));
    auto* keeper = new QObject(axis);
    keeper->setObjectName(kTimeLabelKeeper);
    axis->setLabel(TTimeTicker::AxisLabel(axis->range(), sampleRate));
    QObject::connect(
        axis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), keeper,
        [axis, sampleRate](const QCPRange& keys) { axis->setLabel(TTimeTicker::AxisLabel(keys, sampleRate)); });
}

namespace {

// The margin an axis rectangle needs for its axes on one side is computed by
// a protected member; the using-declaration makes it nameable here, and the
// pointer formed through it is a plain pointer to QCPAxisRect's member.
struct TAxisRectMargins : QCPAxisRect {
    using QCPAxisRect::calculateAutoMargin;
};
constexpr int (QCPAxisRect::*kAutoMargin)(QCP::MarginSide) = &TAxisRectMargins::calculateAutoMargin;

QCPAxisRect* PlotArea(QCustomPlot* chart)
{
    return chart->axisRectCount() > 0 ? chart->axisRect(0) : nullptr;
}

}  // namespace

TMarginLink::TMarginLink(QObject* parent) : QObject(parent) {}

void TMarginLink::Join(QCustomPlot* chart)
{
    QCPAxisRect* area = PlotArea(chart);
    if (area == nullptr ||
        std::any_of(Members.begin(), Members.end(), [chart](const TMember& m) { return m.Chart == chart; }))
        return;
    Members.push_back({chart, chart, area->minimumMargins()});
    // Direct connection: the minimums must be in place before this replot lays out.
    connect(chart, &QCustomPlot::beforeReplot, this, [this, chart] { LineUp(chart); });
    connect(chart, &QObject::destroyed, this, &TMarginLink::Forget);
    LineUp(nullptr);
}

void TMarginLink::Leave(QCustomPlot* chart)
{
    const auto member =
        std::find_if(Members.begin(), Members.end(), [chart](const TMember& m) { return m.Chart == chart; });
    if (member == Members.end())
        return;
    disconnect(chart, nullptr, this, nullptr);
    if (QCPAxisRect* area = PlotArea(chart)) {
        area->setMinimumMargins(member->OwnMinimum);
        chart->replot(QCustomPlot::rpQueuedReplot);
    }
    Members.erase(member);
    LineUp(nullptr);
}

void TMarginLink::Forget(QObject* chart)
{
    // `chart` is being destroyed: only its address may be used.
    const auto member =
        std::find_if(Members.begin(), Members.end(), [chart](const TMember& m) { return m.Identity == chart; });
    if (member == Members.end())
        return;
    Members.erase(member);
    LineUp(nullptr);
}

QMargins TMarginLink::NeededMargins(const TMember& member)
{
    QCPAxisRect* area = PlotArea(member.Chart);
    if (area == nullptr)
        return member.OwnMinimum;
    // The tick labels at the current ranges, as the replot's first phase
    // makes them; the margin of a side then follows from its axes' texts.
    area->update(QCPLayoutElement::upPreparation);
    const auto need = [&](QCP::MarginSide side, int own) {
        const int margin = area->autoMargins().testFlag(side) ? (area->*kAutoMargin)(side)
                                                              : QCP::getMarginValue(area->margins(), side);
        return std::max(margin, own);
    };
    return QMargins(need(QCP::msLeft, member.OwnMinimum.left()), 0, need(QCP::msRight, member.OwnMinimum.right()), 0);
}

void TMarginLink::LineUp(const QCustomPlot* replotting)
{
    int left = 0;
    int right = 0;
    for (const TMember& member : Members) {
        const QMargins need = NeededMargins(member);
        left = std::max(left, need.left());
        right = std::max(right, need.right());
    }
    for (const TMember& member : Members) {
        QCPAxisRect* area = PlotArea(member.Chart);
        if (area == nullptr)
            continue;
        QMargins minimum = area->minimumMargins();
        if (minimum.left() == left && minimum.right() == right)
            continue;
        minimum.setLeft(left);
        minimum.setRight(right);
        area->setMinimumMargins(minimum);
        // The chart replotting now lays out with the new minimums already.
        if (member.Chart != replotting)
            member.Chart->replot(QCustomPlot::rpQueuedReplot);
    }
}
