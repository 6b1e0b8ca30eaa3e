#include "ChartPanels.h"

#include <qcustomplot.h>

#include <array>
#include <cmath>

double LevelScale(std::int32_t level)
{
    if (level <= 0)
        return 1.0;
    // 0.7071067811865476 is the double nearest to 1/sqrt(2); ldexp is exact.
    constexpr double kHalfSqrt2 = 0.70710678118654752440;
    return level % 2 == 0 ? std::ldexp(1.0, -(level / 2)) : std::ldexp(kHalfSqrt2, -(level / 2));
}

QCustomPlot* MakeChartPanel(QWidget* parent, const QString& title)
{
    auto* chart = new QCustomPlot(parent);
    chart->resize(chart->width(), 200);
    chart->legend->setVisible(false);
    chart->plotLayout()->insertRow(0);
    auto* titleElement = new QCPTextElement(chart, title, QFont(chart->font().family(), chart->font().pointSize(), QFont::Bold));
    chart->plotLayout()->addElement(0, 0, titleElement);
    return chart;
}

QString ChartTitle(const QCustomPlot* chart)
{
    auto* title = qobject_cast<QCPTextElement*>(chart->plotLayout()->element(0, 0));
    return title != nullptr ? title->text() : QString();
}

QCPGraph* AddLine(QCustomPlot* chart, const TVector& values, std::int32_t level)
{
    static const std::array<QColor, 4> palette{QColor(255, 0, 0), QColor(0, 128, 0), QColor(255, 255, 0),
                                               QColor(0, 0, 255)};
    QColor colour = palette.back();
    for (const QColor& candidate : palette) {
        bool used = false;
        for (int i = 0; i < chart->graphCount(); ++i)
            used = used || chart->graph(i)->pen().color() == candidate;
        if (!used) {
            colour = candidate;
            break;
        }
    }

    const double factor = LevelScale(level);
    QVector<double> keys(static_cast<qsizetype>(values.size()));
    QVector<double> scaled(static_cast<qsizetype>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        keys[static_cast<qsizetype>(i)] = static_cast<double>(i);
        scaled[static_cast<qsizetype>(i)] = values[i] * factor;
    }

    QCPGraph* line = chart->addGraph();
    line->setPen(QPen(colour, 1));
    line->setAdaptiveSampling(true);
    line->setData(keys, scaled, true);
    chart->rescaleAxes();
    chart->replot(QCustomPlot::rpQueuedReplot);
    return line;
}

void RemoveLine(QCPGraph* line)
{
    QCustomPlot* chart = line->parentPlot();
    chart->removeGraph(line);
    chart->rescaleAxes();
    chart->replot(QCustomPlot::rpQueuedReplot);
}
