/*
 * Turns each remembered choice into the type its callers work with and back into a stored value.
 * Every function goes through StoredSettings, so one place decides which store is used, and the
 * object it returns lasts only for that one statement.
 */
#include "ui/UserSettings.h"

#include <QAction>
#include <QSettings>

namespace {

QSettings StoredSettings()
{
    return QSettings(kSettingsOrganization, kSettingsApplication);
}

}  // namespace

bool RememberedChoice(const char* key)
{
    return StoredSettings().value(key, false).toBool();
}

void RememberChoice(const char* key, bool on)
{
    StoredSettings().setValue(key, on);
}

void KeepChoiceBetweenRuns(QAction* action, const char* key)
{
    // Ticked before the connection is made, so restoring the choice does not write it back.
    action->setChecked(RememberedChoice(key));
    QObject::connect(action, &QAction::toggled, action, [key](bool on) { RememberChoice(key, on); });
}

std::string RememberedFolder()
{
    // With nothing stored, the invalid value converts to an empty byte array and so to "".
    return StoredSettings().value(kLastFolderKey).toByteArray().toStdString();
}

void RememberFolder(const std::string& folder)
{
    StoredSettings().setValue(kLastFolderKey, QByteArray::fromStdString(folder));
}

QByteArray RememberedWindowGeometry()
{
    return StoredSettings().value(kWindowGeometryKey).toByteArray();
}

void RememberWindowGeometry(const QByteArray& geometry)
{
    StoredSettings().setValue(kWindowGeometryKey, geometry);
}

std::optional<int> RememberedChannel(int channels)
{
    bool valid = false;
    // `valid` tells a stored 0 from no stored number, since toInt gives 0 for both.
    const int channel =
        StoredSettings().value(QString(kAudioChannelKeyPrefix) + QString::number(channels)).toInt(&valid);
    return valid ? std::optional<int>(channel) : std::nullopt;
}

void RememberChannel(int channels, int channel)
{
    StoredSettings().setValue(QString(kAudioChannelKeyPrefix) + QString::number(channels), channel);
}
