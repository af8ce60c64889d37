#pragma once

// STL
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ost
{
struct directory_entry
{
    std::string name;
    std::string path;
    bool is_directory = false;
};

struct utf16_units
{
    std::uint16_t units[2] = {0, 0};
    std::uint16_t terminator = 0;
    bool valid = true;
};

// A process-wide sequence number, from 0.
class unique_id
{
public:
    unique_id();
    bool operator==(int other) const { return id == other; }
    bool operator!=(int other) const { return id != other; }
    int id;
};

template <class T>
using pointer_vector = std::vector<T*>;

template <class T>
pointer_vector<T> make_pointer_vector(T* pointer)
{
    return pointer_vector<T>{pointer};
}

template <class T>
pointer_vector<T> make_pointer_vector(T* pointer, pointer_vector<T>&& list)
{
    pointer_vector<T> result = std::move(list);
    result.push_back(pointer);
    return result;
}

// Sleeps the whole seconds of the value; resumes after signals.
void sleep(double seconds);
utf16_units encode_utf16(std::uint32_t code_point);
// The UTF-8 bytes, first byte in the lowest 8 bits; 0 above U+10FFFF.
std::uint32_t encode_utf8(std::uint32_t code_point);
// 0 and the cursor unchanged for an invalid or truncated sequence.
std::uint32_t decode_utf8(const unsigned char*& cursor, std::size_t remaining);
std::uint32_t utf16_to_unicode_character(wchar_t*& ptr, std::size_t remaining);
std::uint32_t murmur_hash3_x86_32(const void* key, std::size_t length, std::uint32_t seed);
// printf into a string; capacity is only a first guess, longer texts are
// never cut or overrun.
std::string string_printf(std::size_t capacity, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Local time through strftime; 0 means now. Empty when the time cannot be
// converted or the text does not fit 100 bytes.
std::string time_string(const std::int64_t& seconds, const std::string& format);
std::string current_directory();
std::vector<directory_entry> list_directory(std::string path);
// Seconds since 1970 of the date at 01:00 local time.
std::int64_t parse_date(std::string text);
}
