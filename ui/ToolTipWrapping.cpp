#include "ui/ToolTipWrapping.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStringList>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

QString WrappingToolTip(const QString& text)
{
    const QStringList lines = text.split(u'\n');
    const bool hasLongLine =
        std::any_of(lines.begin(), lines.end(), [](const QString& line) { return line.size() > kLongestToolTipLine; });
    if (!hasLongLine || Qt::mightBeRichText(text))
        return text;
    // pre-wrap: the text's own breaks and runs of spaces stay, and lines
    // wrap where they are too long.
    return "<p style='white-space:pre-wrap'>" + text.toHtmlEscaped() + "</p>";
}

TToolTipWrapping::TToolTipWrapping(QWidget* window) : QObject(window), Window(window)
{
    // Before the widget's own handling (an item view's delegate included).
    QCoreApplication::instance()->installEventFilter(this);
}

bool TToolTipWrapping::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != Window)
        return QObject::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    // An item view's items have tooltips of their own, asked for on its
    // viewport; over no item, the view itself is asked next.
    QString text = widget->toolTip();
    QRect area;
    if (auto* view = qobject_cast<QAbstractItemView*>(widget->parentWidget()); view && view->viewport() == widget) {
        const QModelIndex index = view->indexAt(help->pos());
        text = index.data(Qt::ToolTipRole).toString();
        area = view->visualRect(index);
    }
    const QString wrapping = WrappingToolTip(text);
    if (wrapping == text)
        return QObject::eventFilter(watched, event);
    QToolTip::showText(help->globalPos(), wrapping, widget, area, widget->toolTipDuration());
    return true;
}
