#include "ui/SpinEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>

#include <algorithm>
#include <limits>

TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent), Beep([] { QApplication::beep(); })
{
    // The base class keeps no value of its own (no value type), so it never
    // rewrites the text behind our back; the text alone carries the value.
    connect(lineEdit(), &QLineEdit::textChanged, this, &TSpinEdit::Change);
    connect(qApp, &QApplication::focusChanged, this, &TSpinEdit::FocusChanged);
}

std::optional<std::int32_t> TSpinEdit::ParseInteger(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulate as a negative number so that the full 32-bit range, including
    // its lowest value, is accepted without overflow.
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::int32_t TSpinEdit::Value() const
{
    return ParseInteger(text()).value_or(MinValue);
}

void TSpinEdit::SetValue(std::int32_t value)
{
    lineEdit()->setText(QString::number(std::clamp(value, MinValue, MaxValue)));
}

void TSpinEdit::stepBy(int steps)
{
    const std::int64_t target = std::int64_t{Value()} + steps;
    SetValue(static_cast<std::int32_t>(std::clamp<std::int64_t>(target, MinValue, MaxValue)));
    selectAll();
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const
{
    // The arrows always work; the setter keeps them inside the range.
    return StepUpEnabled | StepDownEnabled;
}

void TSpinEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Beep();
        event->accept();
        return;
    }
    const QString typed = event->text();
    if (!typed.isEmpty() && typed[0].unicode() >= 32 && typed[0].unicode() != 127) {
        const QString decimalSeparator = locale().decimalPoint();
        const bool allowed = std::all_of(typed.begin(), typed.end(), [&](QChar c) {
            return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || decimalSeparator.contains(c);
        });
        if (!allowed) {
            Beep();
            event->accept();
            return;
        }
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void TSpinEdit::focusInEvent(QFocusEvent* event)
{
    HoldsWindowFocus = true;
    QAbstractSpinBox::focusInEvent(event);
}

void TSpinEdit::FocusChanged(QWidget* previous, QWidget* current)
{
    if (!HoldsWindowFocus || current == nullptr || current == this || isAncestorOf(current) ||
        current->window() != window() || qobject_cast<QMenuBar*>(current) != nullptr)
        return;
    HoldsWindowFocus = false;
    // With no previous widget the window has just been activated and found its
    // focus moved while it was inactive (a click into it without a window
    // manager): the click has already used the text as it stands, and clamping
    // now would only discard what it did.
    if (previous == nullptr)
        return;
    const std::int32_t value = Value();
    if (value < MinValue || value > MaxValue)
        SetValue(value);
}
