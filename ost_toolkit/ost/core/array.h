#pragma once

// STL
#include <cstdint>

namespace ost
{
template <class T>
class array;

// A span of bytes: pointer, 64-bit byte count and an owned flag. An owned
// buffer must come from new char[]; it is released with delete[] when the
// array is destroyed.
// Move-only, so an owned buffer is never freed twice.
template <>
class array<char>
{
public:
    array() = default;
    array(char* data, std::uint64_t size, bool owned = false) : data(data), size(size), owned(owned) {}
    array(const array&) = delete;
    array& operator=(const array&) = delete;
    array(array&& other) noexcept : data(other.data), size(other.size), owned(other.owned)
    {
        other.data = nullptr;
        other.size = 0;
        other.owned = false;
    }
    array& operator=(array&& other) noexcept
    {
        if (this != &other) {
            release();
            data = other.data;
            size = other.size;
            owned = other.owned;
            other.data = nullptr;
            other.size = 0;
            other.owned = false;
        }
        return *this;
    }
    ~array() { release(); }

    bool empty() const { return size == 0; }

    char* data = nullptr;
    std::uint64_t size = 0;
    bool owned = false;

private:
    void release()
    {
        if (owned)
            delete[] data;
        data = nullptr;
        size = 0;
        owned = false;
    }
};
}
