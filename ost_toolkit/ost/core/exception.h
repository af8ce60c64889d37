#pragma once

// STL
#include <exception>
#include <string>

namespace ost
{
// The toolkit's exception. Constructing one also writes the message to
// standard error, so it shows up in the console and the application log.
class exception : public std::exception
{
public:
    explicit exception(const std::string& message);
    ~exception() override;
    const char* what() const noexcept override;

    std::string message;
};
}
