#pragma once

#include <exception>
#include <string>

// A failure's message as the user is shown it: a full stop is appended when
// the message is not empty and the code point of its last character (UTF-8)
// is above that of the full stop (46), so "…!", "… " and "…." stay as they
// are while letters, digits and "?" get one.
std::string FailureText(const std::string& message);

// The message of a failure that ended an action: the text a `Failure` (or any
// other standard exception) carries, in UTF-8; "Out of memory" for a request
// the machine cannot meet (std::bad_alloc) and for one that no machine can, a
// container asked to grow beyond its max_size (std::length_error), whose own
// text names a library routine rather than the cause.
std::string FailureMessage(const std::exception& failure);
