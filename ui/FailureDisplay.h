#pragma once

// How a failure that ends an event handler is put before the user.

#include <QString>

// The caption of failure messages: the executable's file name without folder
// and without everything from its first full stop, its first letter in upper
// case and every later letter in lower case ("wavelet-demo" -> "Wavelet-demo").
QString ApplicationTitle(const QString& executablePath);

// The message as shown: a full stop is appended when the message is not empty
// and the code point of its last character is above that of the full stop (46),
// so "…!", "… " and "…." stay as they are while letters, digits and "?" get one.
QString FailureText(const QString& message);
