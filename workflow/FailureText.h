#pragma once

#include <string>

// A failure's message as the user is shown it: a full stop is appended when
// the message is not empty and the code point of its last character (UTF-8)
// is above that of the full stop (46), so "…!", "… " and "…." stay as they
// are while letters, digits and "?" get one.
std::string FailureText(const std::string& message);
