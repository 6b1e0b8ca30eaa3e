#pragma once

// A whole-number spin control whose text is the truth: `Value` is read from
// the text every time and is not brought into range, so a number typed outside
// the range survives until the focus moves on to another control of the same
// window (or an arrow is used). Only the setter clamps. Every change of the
// text emits `Change`.
//
// Leaving is tracked through the application's focus changes rather than the
// control's own focus-out event, because a window's focus can pass through the
// menu bar: Alt, a menu's accelerator and Escape from an open menu hand the
// keys to the menu bar (Qt::MenuBarFocusReason) while the window's control
// stays the one the menu gives them back to. Neither that, nor a popup menu,
// nor the window losing its activation to a message box, a file dialog or
// another program is leaving; a move from the menu bar to another control of
// the window is.

#include <QAbstractSpinBox>

#include <cstdint>
#include <functional>
#include <optional>

class TSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    // The text as a decimal integer (optional sign, digits, 32-bit); any other
    // text, including empty text, a lone sign or a decimal fraction, reads as
    // MinValue. No clamping.
    std::int32_t Value() const;
    // Clamps to MinValue..MaxValue and shows the result as the text.
    void SetValue(std::int32_t value);

    std::int32_t MinValue = 0;
    std::int32_t MaxValue = 100;

    // Called for every refused key; a test may replace it.
    std::function<void()> Beep;

    // The text parsed as a 32-bit decimal integer, or nothing.
    static std::optional<std::int32_t> ParseInteger(const QString& text);

    void stepBy(int steps) override;

signals:
    void Change();

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // Whether this control holds its window's keyboard focus, also while the
    // window is inactive or the menu bar has the keys for a moment.
    bool HoldsWindowFocus = false;
    void FocusChanged(QWidget* previous, QWidget* current);
};
