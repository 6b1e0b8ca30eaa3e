#pragma once

// Long tooltips wrap at a readable width on any screen. Qt shows a plain text
// tooltip one line per line of its text, as wide as its longest line, until a
// line is wider than the whole screen, and then breaks it between words only:
// a long path in a tooltip is never broken. A rich text tooltip breaks at
// about 80 characters, between words where it can and anywhere where it must.
// So a plain tooltip with a line longer than that is shown as rich text that
// reads the same: its line breaks and spaces kept, nothing to take as markup.

#include <QObject>
#include <QString>

class QWidget;

// `text` as a tooltip shows it: unchanged when it is rich text already or
// no line of it is longer than kLongestToolTipLine; otherwise as rich text
// that keeps its line breaks and spaces and shows its characters as they are.
inline constexpr int kLongestToolTipLine = 80;
QString WrappingToolTip(const QString& text);

// Shows the tooltips of `window`'s widgets, and of the items of its item
// views, through WrappingToolTip; those it leaves unchanged go on to Qt.
class TToolTipWrapping : public QObject {
    Q_OBJECT
public:
    explicit TToolTipWrapping(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* Window;
};
