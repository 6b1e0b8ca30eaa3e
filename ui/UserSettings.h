#pragma once

// Where the program keeps the user's choices between runs: the settings of
// organization and application "wavelet-demo", on Linux
// ~/.config/wavelet-demo/wavelet-demo.conf (below $XDG_CONFIG_HOME if set).
// The application itself gets no name (see main.cpp), so every reader and
// writer names them.

inline constexpr const char* kSettingsOrganization = "wavelet-demo";
inline constexpr const char* kSettingsApplication = "wavelet-demo";

// Whether level charts are aligned in time.
inline constexpr const char* kAlignLevelsKey = "charts/alignLevels";
// Whether level charts show each level's component instead of its coefficients.
inline constexpr const char* kLevelComponentsKey = "charts/levelComponents";
// Whether a chart of the residual (signal less rebuilt signal) shows under the signal.
inline constexpr const char* kShowResidualKey = "charts/showResidual";
// The folder the file dialogs start in, as the file system's bytes.
inline constexpr const char* kLastFolderKey = "dialogs/lastFolder";
// The main window's size and place (QWidget::saveGeometry), kept on closing.
inline constexpr const char* kWindowGeometryKey = "window/geometry";
