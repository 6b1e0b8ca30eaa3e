#pragma once

// Watches the application while a file is read: records the texts a status
// label paints and counts the input events that reach any object. Reading must
// paint its progress without running the event loop, so the count stays 0.

#include <QCoreApplication>
#include <QEvent>
#include <QInputEvent>
#include <QLabel>
#include <QStringList>

class TReadingLog : public QObject {
public:
    explicit TReadingLog(QLabel* label) : Label(label) { QCoreApplication::instance()->installEventFilter(this); }
    ~TReadingLog() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool Reading = false;
    int InputWhileReading = 0;
    QStringList PaintedTexts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (Reading && event->type() == QEvent::Paint && watched == Label)
            PaintedTexts << Label->text();
        if (Reading && dynamic_cast<QInputEvent*>(event) != nullptr)
            ++InputWhileReading;
        return false;
    }

private:
    QLabel* Label;
};
