#pragma once

// How a failure that ends an event handler is put before the user.

#include <QString>

// The caption of failure messages: the executable's file name without folder
// and without everything from its first full stop, its first character as the
// file name has it and every later letter in lower case ("wavelet-demo" stays
// "wavelet-demo", "WAVELET-DEMO" -> "Wavelet-demo").
QString ApplicationTitle(const QString& executablePath);

// FailureText of FailureText.h, for the window's strings.
QString FailureText(const QString& message);
