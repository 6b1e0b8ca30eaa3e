#include "FailureDisplay.h"

#include <QFileInfo>

QString ApplicationTitle(const QString& executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    const qsizetype fullStop = name.indexOf(u'.');
    if (fullStop >= 0)
        name.truncate(fullStop);
    if (name.isEmpty())
        return name;
    return name.left(1).toUpper() + name.mid(1).toLower();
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
