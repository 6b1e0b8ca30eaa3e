#pragma once

// Files dropped on a window: the window and every widget of it that takes
// drops of its own (the line editors of the spin controls) hand a drag that
// carries local files to this filter, which accepts it wherever it lands and
// reports the first file on the drop. Any other drag (text, a web address) is
// left to the widget, so a line editor still takes dropped text and the
// window ignores it.

#include <QObject>

#include <functional>
#include <string>

class QWidget;

class TFileDrop : public QObject {
    Q_OBJECT
public:
    using TOpen = std::function<void(const std::string& path)>;

    // Makes `window` accept drops and watches it and its widgets that accept
    // drops now; `open` receives the first dropped file's local path, as the
    // file system's bytes.
    TFileDrop(QWidget* window, TOpen open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TOpen Open;
};
