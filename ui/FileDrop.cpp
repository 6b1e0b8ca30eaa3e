#include "ui/FileDrop.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <optional>
#include <string>
#include <utility>

namespace {

// The first local file a drag carries, as bytes; nothing for text and
// remote addresses. The path is taken percent-encoded and decoded to bytes:
// decoded to text, a name that is not UTF-8 would lose its bytes.
std::optional<std::string> FirstLocalFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls())
        return std::nullopt;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        if (!url.host().isEmpty())  // a share: //host/path
            return QFile::encodeName(url.toLocalFile()).toStdString();
        return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
    }
    return std::nullopt;
}

}  // namespace

TFileDrop::TFileDrop(QWidget* window, TOpen open) : QObject(window), Open(std::move(open))
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    for (QWidget* widget : window->findChildren<QWidget*>())
        if (widget->acceptDrops())
            widget->installEventFilter(this);
}

bool TFileDrop::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!FirstLocalFile(drag->mimeData()))
            break;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::optional<std::string> path = FirstLocalFile(drop->mimeData());
        if (!path)
            break;
        drop->acceptProposedAction();
        // After the drop has ended: a failure box must not open inside the
        // drag-and-drop's own event handling.
        QMetaObject::invokeMethod(
            this, [this, file = *path] { Open(file); }, Qt::QueuedConnection);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
