/*
 * Gathers small helpers: process-wide ids, whole-second sleeping, UTF-8 and UTF-16 encoding and
 * decoding, a seeded 32-bit hash, printf into std::string, local time formatting, date parsing and
 * a one-level directory listing. The helpers share no state apart from the id counter.
 */
#include "ost/core/misc.h"

// Local
#include "ost/core/assertion.h"
#include "ost/core/working_directory.h"

// STL
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

// POSIX
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

namespace ost
{
namespace
{
// Next id to hand out, starting at 0.
std::atomic<int> id_counter{0};

// Rotates x left by r bits. The callers pass 13 or 15, so both shifts stay within 1..31.
std::uint32_t rotl32(std::uint32_t x, int r)
{
    return (x << r) | (x >> (32 - r));
}

std::uint32_t fmix32(std::uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    h ^= h >> 16;
    return h;
}
}

// Each construction takes the next counter value: 0, 1, 2 and so on. fetch_add keeps the ids
// distinct across threads.
unique_id::unique_id() : id(id_counter.fetch_add(1)) {}

void sleep(double seconds)
{
    // Values below one second return at once, and so does NaN, because the comparison is false.
    // Otherwise the sleep lasts the whole-second part of seconds.
    if (!(seconds >= 1.0))
        return;
    timespec wanted{static_cast<time_t>(seconds), 0};
    timespec remaining{0, 0};
    // A nanosleep interrupted by a signal fails with EINTR and fills remaining, and the loop
    // resumes with that rest. Any other error ends the sleep.
    while (nanosleep(&wanted, &remaining) != 0) {
        if (errno != EINTR)
            return;
        wanted = remaining;
    }
}

utf16_units encode_utf16(std::uint32_t c)
{
    utf16_units result;
    // A code point below 0xD800, or from 0xE000 to 0xFFFF, is one unit. A supplementary code point
    // is split after subtracting 0x10000: U+1F600 gives 0xF600, so 0xD800 + 0x3D = 0xD83D and
    // 0xDC00 + 0x200 = 0xDE00. Surrogate code points and values above 0x10FFFF leave result as
    // constructed.
    if (c < 0xD800 || (c >= 0xE000 && c <= 0xFFFF)) {
        result.units[0] = static_cast<std::uint16_t>(c);
    } else if (c >= 0x10000 && c <= 0x10FFFF) {
        result.units[0] = static_cast<std::uint16_t>(0xD800 + ((c - 0x10000) >> 10));
        result.units[1] = static_cast<std::uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    return result;
}

// Packs the UTF-8 bytes into the result with the first byte in the lowest 8 bits. For U+00E9 the
// bytes are 0xC3 and 0xA9, giving 0xA9C3. Values above 0x10FFFF give 0.
std::uint32_t encode_utf8(std::uint32_t c)
{
    if (c < 0x80)
        return c;
    if (c < 0x800)
        return (0xC0 | (c >> 6)) | ((0x80 | (c & 0x3F)) << 8);
    if (c < 0x10000)
        return (0xE0 | (c >> 12)) | ((0x80 | ((c >> 6) & 0x3F)) << 8) | ((0x80 | (c & 0x3F)) << 16);
    if (c <= 0x10FFFF)
        return (0xF0 | (c >> 18)) | ((0x80 | ((c >> 12) & 0x3F)) << 8) | ((0x80 | ((c >> 6) & 0x3F)) << 16) |
            ((0x80u | (c & 0x3F)) << 24);
    return 0;
}

// On success, moves cursor past the sequence: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, and cursor
// moves 2. Any error returns 0 with cursor unchanged. Lead bytes 0x80 to 0xBF and above 0xF7 count
// as errors.
std::uint32_t decode_utf8(const unsigned char*& cursor, std::size_t remaining)
{
    if (remaining == 0 || cursor == nullptr)
        return 0;
    const unsigned char lead = cursor[0];
    std::size_t length;
    std::uint32_t code_point;
    if (lead < 0x80) {
        length = 1;
        code_point = lead;
    } else if (lead >= 0xC0 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        length = 4;
        code_point = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the buffer returns 0.
    if (remaining < length)
        return 0;
    for (std::size_t index = 1; index < length; ++index) {
        // A following byte that is no continuation byte makes the sequence invalid.
        if ((cursor[index] & 0xC0) != 0x80)
            return 0;
        code_point = (code_point << 6) | (cursor[index] & 0x3F);
    }
    cursor += length;
    return code_point;
}

// A unit outside 0xD800 to 0xDBFF is returned as it is and ptr moves by one. A high surrogate
// needs a following unit, and with remaining < 2 the result is 0 and ptr stays put. D83D DE00
// gives (0x3D << 10 | 0x200) + 0x10000 = 0x1F600.
std::uint32_t utf16_to_unicode_character(wchar_t*& ptr, std::size_t remaining)
{
    const std::uint32_t unit = static_cast<std::uint32_t>(ptr[0]);
    if (unit < 0xD800 || unit > 0xDBFF) {
        ++ptr;
        return unit;
    }
    if (remaining < 2)
        return 0;
    const std::uint32_t low = static_cast<std::uint32_t>(ptr[1]);
    ost::assertion(0xDC00 <= low && low <= 0xDFFF, __FILE__, __LINE__,
                   "uint32_t ost::utf16_to_unicode_character(wchar_t*&, size_t)", "0xDC00<=ptr[1]&&ptr[1]<=0xDFFF");
    ptr += 2;
    return (((unit & 0x3FF) << 10) | (low & 0x3FF)) + 0x10000;
}

// Reads 4-byte blocks as little-endian whatever the host byte order, so the same bytes hash alike
// on any machine. The one to three tail bytes are mixed in through the fallthrough, and length is
// XORed in before the final mix. An empty input hashes only the seed and length 0.
std::uint32_t murmur_hash3_x86_32(const void* key, std::size_t length, std::uint32_t seed)
{
    const unsigned char* data = static_cast<const unsigned char*>(key);
    const std::size_t block_count = length / 4;
    std::uint32_t h1 = seed;
    const std::uint32_t c1 = 0xcc9e2d51;
    const std::uint32_t c2 = 0x1b873593;
    for (std::size_t block = 0; block < block_count; ++block) {
        const unsigned char* p = data + block * 4;
        std::uint32_t k1 = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
            (std::uint32_t(p[3]) << 24);
        k1 *= c1;
        k1 = rotl32(k1, 15);
        k1 *= c2;
        h1 ^= k1;
        h1 = rotl32(h1, 13);
        h1 = h1 * 5 + 0xe6546b64;
    }
    const unsigned char* tail = data + block_count * 4;
    std::uint32_t k1 = 0;
    switch (length & 3) {
    case 3:
        k1 ^= std::uint32_t(tail[2]) << 16;
        [[fallthrough]];
    case 2:
        k1 ^= std::uint32_t(tail[1]) << 8;
        [[fallthrough]];
    case 1:
        k1 ^= tail[0];
        k1 *= c1;
        k1 = rotl32(k1, 15);
        k1 *= c2;
        h1 ^= k1;
    }
    h1 ^= static_cast<std::uint32_t>(length);
    return fmix32(h1);
}

// Formats into a buffer of capacity characters, and if that is too small, formats again at the
// exact size. capacity + 1 counts the terminator slot that std::string keeps after its characters.
// With capacity 4 and "hello", the first pass writes "hell" and returns 5, so the text is resized
// to 5 and written again. The va_copy is needed because the first vsnprintf uses up arguments. A
// negative result gives an empty string.
std::string string_printf(std::size_t capacity, const char* format, ...)
{
    std::string text(capacity, '\0');
    va_list arguments;
    va_start(arguments, format);
    va_list second_pass;
    va_copy(second_pass, arguments);
    const int length = std::vsnprintf(&text[0], capacity + 1, format, arguments);
    va_end(arguments);
    if (length < 0) {
        va_end(second_pass);
        return std::string();
    }
    if (static_cast<std::size_t>(length) > capacity) {
        text.assign(static_cast<std::size_t>(length), '\0');
        std::vsnprintf(&text[0], static_cast<std::size_t>(length) + 1, format, second_pass);
    }
    va_end(second_pass);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::string time_string(const std::int64_t& seconds, const std::string& format)
{
    // seconds == 0 means the current time.
    const time_t when = seconds == 0 ? std::time(nullptr) : static_cast<time_t>(seconds);
    tm local;
    if (localtime_r(&when, &local) == nullptr)
        return std::string();
    char buffer[100];
    // strftime returns 0 when the output plus terminator does not fit in 100 bytes, and the result
    // is then an empty string.
    const std::size_t length = std::strftime(buffer, sizeof buffer, format.c_str(), &local);
    return std::string(buffer, length);
}

std::string current_directory()
{
    return ost::working_directory_utf8();
}

// Lists direct children in readdir order, unsorted and without "." and "..". path is taken by
// value so one trailing slash can be dropped before joining. A directory that cannot be opened
// gives an empty vector.
std::vector<directory_entry> list_directory(std::string path)
{
    std::vector<directory_entry> entries;
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    DIR* directory = opendir(path.c_str());
    if (directory == nullptr)
        return entries;
    while (dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        directory_entry listed;
        listed.name = name;
        listed.path = path + "/" + name;
        struct stat status;
        // stat follows symbolic links, so a link to a directory counts as a directory. On failure
        // perror prints the message with the errno text, and the entry is still added with
        // is_directory as constructed.
        if (stat(listed.path.c_str(), &status) == 0) {
            listed.is_directory = S_ISDIR(status.st_mode);
        } else {
            const std::string message = "The following error occurred with " + listed.path;
            std::perror(message.c_str());
        }
        entries.push_back(std::move(listed));
    }
    closedir(directory);
    return entries;
}

namespace
{
// Keeps digits and '-' and blanks every other character, so stoi skips the leading spaces: ".5"
// becomes " 5" and parses to 5. A field with neither digits nor '-' gives 0.
int date_field(const std::string& text, std::size_t position, std::size_t length)
{
    std::string field = text.substr(position, length);
    bool has_content = false;
    for (char& character : field) {
        if ((character >= '0' && character <= '9') || character == '-')
            has_content = true;
        else
            character = ' ';
    }
    return has_content ? std::stoi(field) : 0;
}
}

// Accepts six shapes by length and separator positions: yy-mm-dd, dd.mm.yy and mm/dd/yy in 8
// characters, and yyyy-mm-dd, dd.mm.yyyy and mm/dd/yyyy in 10. A two-digit year below 70 maps to
// 20xx and any other to 19xx, so "03.05.24" is 3 May 2024 and "12/31/99" is 31 December 1999.
std::int64_t parse_date(std::string text)
{
    tm calendar;
    std::memset(&calendar, 0, sizeof calendar);
    calendar.tm_hour = 1;
    calendar.tm_isdst = 0;
    int day = 0, month = 0, year = text.size() == 8 ? 2000 : 0;
    bool known = false;
    auto separators = [&](char separator, std::size_t first, std::size_t second) {
        return text[first] == separator && text[second] == separator;
    };
    auto two_digit_year = [](int value) { return value < 70 ? 2000 + value : 1900 + value; };
    if (text.size() == 8) {
        if (separators('-', 2, 5)) {
            day = date_field(text, 6, 2);
            month = date_field(text, 3, 2);
            year = two_digit_year(date_field(text, 0, 2));
            known = true;
        } else if (separators('.', 2, 5)) {
            day = date_field(text, 0, 2);
            month = date_field(text, 3, 2);
            year = two_digit_year(date_field(text, 6, 2));
            known = true;
        } else if (separators('/', 2, 5)) {
            day = date_field(text, 3, 2);
            month = date_field(text, 0, 2);
            year = two_digit_year(date_field(text, 6, 2));
            known = true;
        }
    } else if (text.size() == 10) {
        if (separators('-', 4, 7)) {
            day = date_field(text, 8, 2);
            month = date_field(text, 5, 2);
            year = date_field(text, 0, 4);
            known = true;
        } else if (separators('.', 2, 5)) {
            day = date_field(text, 0, 2);
            month = date_field(text, 3, 2);
            year = date_field(text, 6, 4);
            known = true;
        } else if (separators('/', 2, 5)) {
            day = date_field(text, 3, 2);
            month = date_field(text, 0, 2);
            year = date_field(text, 6, 4);
            known = true;
        }
    }
    calendar.tm_mday = day;
    // For an unknown shape, day is 0, month is -1 and year is 0, or 2000 for 8 characters. mktime
    // then normalises these out-of-range fields rather than rejecting them.
    calendar.tm_mon = known ? month - 1 : -1;
    calendar.tm_year = year - 1900;
    // Returns seconds since the epoch for that local time. tm_isdst 0 tells mktime the fields are
    // standard time. The result is -1 when mktime cannot represent the time.
    return static_cast<std::int64_t>(std::mktime(&calendar));
}
}
