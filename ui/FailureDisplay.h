#pragma once

// How a failure that ends an event handler is put before the user.

#include <QString>

#include <exception>

// The caption of failure messages: the executable's file name without folder
// and without everything from its first full stop, its first character as the
// file name has it and every later letter in lower case ("wavelet-demo" stays
// "wavelet-demo", "WAVELET-DEMO" -> "Wavelet-demo").
QString ApplicationTitle(const QString& executablePath);

// The message as shown: a full stop is appended when the message is not empty
// and the code point of its last character is above that of the full stop (46),
// so "…!", "… " and "…." stay as they are while letters, digits and "?" get one.
QString FailureText(const QString& message);

// The message of a failure that ended an event handler: the text a `Failure`
// (or any other standard exception) carries, in UTF-8; "Out of memory" for a
// request the machine cannot meet (std::bad_alloc) and for one that no machine
// can, a container asked to grow beyond its max_size (std::length_error),
// whose own text names a library routine rather than the cause.
QString FailureMessage(const std::exception& failure);
