#pragma once

// Fixtures shared by the FreeImage suites: capture of std::cout and the bytes
// of a FreeImage memory stream.

// FreeImage
#include <FreeImage.h>

// Qt
#include <QByteArray>
#include <QString>

// STL
#include <iostream>
#include <sstream>

// Captures what the code under test writes to std::cout.
class cout_capture
{
public:
    cout_capture() : old(std::cout.rdbuf(text.rdbuf())) {}
    ~cout_capture() { std::cout.rdbuf(old); }
    QString str() const { return QString::fromStdString(text.str()); }

private:
    std::stringstream text;
    std::streambuf* old;
};

// A copy of what was written to the memory stream; closes the stream.
inline QByteArray take_memory_bytes(FIMEMORY* memory)
{
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &data, &size);
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    FreeImage_CloseMemory(memory);
    return bytes;
}
