#include "workflow/FailureText.h"

#include <new>
#include <stdexcept>

#include "common/Failure.h"

std::string FailureText(const std::string& message)
{
    if (message.empty())
        return message;
    // The last code point starts at the last byte that is not a UTF-8
    // continuation byte (10xxxxxx); every such lead byte, and every ASCII
    // character above '.', is above 46.
    std::size_t start = message.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(message[start]) & 0xC0) == 0x80)
        --start;
    const auto lead = static_cast<unsigned char>(message[start]);
    return lead > '.' ? message + '.' : message;
}

std::string FailureMessage(const std::exception& failure)
{
    if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr ||
        dynamic_cast<const std::length_error*>(&failure) != nullptr)
        return kOutOfMemory;
    return failure.what();
}
