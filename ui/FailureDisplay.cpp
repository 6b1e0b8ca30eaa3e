#include "ui/FailureDisplay.h"

#include <QFileInfo>

#include "workflow/FailureText.h"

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
    return QString::fromStdString(::FailureText(message.toStdString()));
}
