#pragma once

// Qt
#include <QString>

// STL
#include <iostream>
#include <sstream>

// Collects what is written to std::cout while it lives.
class cout_capture
{
public:
    cout_capture() : previous(std::cout.rdbuf(buffer.rdbuf())) {}
    ~cout_capture() { std::cout.rdbuf(previous); }
    QString text() const { return QString::fromStdString(buffer.str()); }

private:
    std::ostringstream buffer;
    std::streambuf* previous;
};
