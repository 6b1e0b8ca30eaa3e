#pragma once

// A name or a word of the user's inside a one-line English message.

#include <string>

// `text` in single quotes for one line of a message. A file name or an
// argument is bytes, not always UTF-8, and may hold a line end: its valid
// UTF-8 (Cyrillic included) shows as it is, while a control byte, a byte
// that is not part of valid UTF-8 and the backslash show as \xHH (\\ for
// the backslash), so the line stays one line and tells the bytes apart.
std::string MessageQuoted(const std::string& text);
