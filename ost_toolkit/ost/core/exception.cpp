/*
 * Stores the message, writes it to standard error and flushes at construction, and returns the
 * stored text from what().
 */
#include "ost/core/exception.h"

// STL
#include <iostream>

namespace ost
{
exception::exception(const std::string& message) : message(message)
{
    std::cerr << message << '\n';
    std::cerr.flush();
}

exception::~exception() = default;

const char* exception::what() const noexcept
{
    return message.c_str();
}
}
