#include "FailureDisplay.h"

#include <QFileInfo>

#include <new>
#include <stdexcept>

#include "Failure.h"

QString ApplicationTitle(const QString& executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    const qsizetype fullStop = name.indexOf(u'.');
    if (fullStop >= 0)
        name.truncate(fullStop);
    if (name.isEmpty())
        return name;
    // The first character as the file name has it (a surrogate pair counts once).
    const qsizetype first = name.front().isHighSurrogate() && name.size() >= 2 ? 2 : 1;
    return name.left(first) + name.mid(first).toLower();
}

QString FailureText(const QString& message)
{
    if (message.isEmpty())
        return message;
    // The last code point, not the last UTF-16 unit: a surrogate pair counts once.
    const char32_t last = message.back().isLowSurrogate() && message.size() >= 2
                              ? QChar::surrogateToUcs4(message[message.size() - 2], message.back())
                              : message.back().unicode();
    return last > U'.' ? message + u'.' : message;
}

QString FailureMessage(const std::exception& failure)
{
    if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr ||
        dynamic_cast<const std::length_error*>(&failure) != nullptr)
        return QString::fromUtf8(kOutOfMemory);
    return QString::fromUtf8(failure.what());
}
