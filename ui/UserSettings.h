#pragma once

// Where the program keeps the user's choices between runs: the settings of
// organization and application "wavelet-demo", on Linux
// ~/.config/wavelet-demo/wavelet-demo.conf (below $XDG_CONFIG_HOME if set).
// The application itself gets no name (see main.cpp), so every reader and
// writer names them; they all do so here. Each read and write opens the
// settings anew: Qt shares one cache per file among its QSettings objects,
// and one that goes writes what it changed, so nothing is held between them.
// The keys and the kinds of their values are those of every earlier version,
// so the choices a user stored keep working.

#include <QByteArray>

#include <optional>
#include <string>

class QAction;

inline constexpr const char* kSettingsOrganization = "wavelet-demo";
inline constexpr const char* kSettingsApplication = "wavelet-demo";

// Whether level charts are aligned in time.
inline constexpr const char* kAlignLevelsKey = "charts/alignLevels";
// Whether level charts show each level's component instead of its coefficients.
inline constexpr const char* kLevelComponentsKey = "charts/levelComponents";
// Whether the components the level charts show are the undecimated ones.
inline constexpr const char* kUndecimatedComponentsKey = "charts/undecimatedComponents";
// Whether a chart of the residual (signal less rebuilt signal) shows under the signal.
inline constexpr const char* kShowResidualKey = "charts/showResidual";
// The folder the file dialogs start in, as the file system's bytes.
inline constexpr const char* kLastFolderKey = "dialogs/lastFolder";
// The channel last loaded from an audio file of N channels, under this key
// followed by N: from 1, or 0 for the mix (kMixedChannels).
inline constexpr const char* kAudioChannelKeyPrefix = "dialogs/audioChannelOf";
// The main window's size and place (QWidget::saveGeometry), kept on closing.
inline constexpr const char* kWindowGeometryKey = "window/geometry";

// A choice of the chart menu (one of the "charts/" keys above), stored as a
// boolean; off where none is stored.
bool RememberedChoice(const char* key);
void RememberChoice(const char* key, bool on);
// Ticks `action` as the choice under `key` was left and, from then on,
// remembers each change of it; a change made while the action's signals are
// blocked (an action put back after a failure) is not remembered.
void KeepChoiceBetweenRuns(QAction* action, const char* key);

// The folder the file dialogs start in, as the file system's bytes (stored
// as a byte array, so a name that is not UTF-8 keeps them); "" where none is.
std::string RememberedFolder();
void RememberFolder(const std::string& folder);

// The window's size and place as QWidget::saveGeometry gives them; empty
// where none is stored.
QByteArray RememberedWindowGeometry();
void RememberWindowGeometry(const QByteArray& geometry);

// The channel last loaded from a file of `channels` channels; none where
// none is stored.
std::optional<int> RememberedChannel(int channels);
void RememberChannel(int channels, int channel);
