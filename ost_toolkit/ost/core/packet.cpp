/*
 * Serialises a packet's typed lists as tagged records and reads them back. Tags 1 to 10 mark one
 * value of a type, 17 to 26 the same types as a counted list, and 11 and 12 a string with an
 * 8-byte or 4-byte length; values are stored in memory byte order. from_bytes walks records
 * through the reader, which never reads past the end: a cut record ends parsing and drops the
 * rest. to_hex and to_string format what to_bytes would write.
 */
#include "ost/core/packet.h"

// STL
#include <cstring>
#include <sstream>
#include <type_traits>

namespace ost
{
namespace
{
template <class T>
void put(std::string& bytes, T value)
{
    // Little-endian on x86-64: the memory bytes are the stored form.
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.append(raw, sizeof(T));
}

template <class T>
void write_list(std::string& bytes, const std::vector<T>& values, unsigned char tag, bool single_values)
{
    if (values.empty())
        return;
    // Lists of 2 to 255 values share one tag and a count byte. For example int16s {5, -1} becomes
    // 13 02 05 00 FF FF; with single_values it becomes 03 05 00 03 FF FF.
    if (!single_values && values.size() >= 2 && values.size() <= 255) {
        bytes += static_cast<char>(tag + 16);
        bytes += static_cast<char>(values.size());
        for (const T& value : values)
            put(bytes, value);
        return;
    }
    for (const T& value : values) {
        bytes += static_cast<char>(tag);
        put(bytes, value);
    }
}

// Reads from bytes at position; false (and nothing consumed) when the
// record would reach past the end.
class reader
{
public:
    explicit reader(const std::string& bytes) : bytes(bytes) {}

    bool at_end() const { return position >= bytes.size(); }
    // Callers check at_end() first; this consumes the tag byte.
    unsigned char tag() { return static_cast<unsigned char>(bytes[position++]); }
    std::size_t left() const { return bytes.size() - position; }

    template <class T>
    bool value(T& result)
    {
        if (left() < sizeof(T))
            return false;
        std::memcpy(&result, bytes.data() + position, sizeof(T));
        position += sizeof(T);
        return true;
    }

    template <class T>
    bool list(std::vector<T>& result)
    {
        if (left() < 1)
            return false;
        // A count of 0 or 1 is also accepted and read as such, though the writer never produces
        // it.
        const std::size_t count = static_cast<unsigned char>(bytes[position]);
        if (left() < 1 + count * sizeof(T))
            return false;
        ++position;
        result.assign(count, T());
        for (T& element : result)
            value(element);
        return true;
    }

    template <class Length>
    bool string(std::vector<std::string>& strings)
    {
        Length length;
        if (left() < sizeof(Length))
            return false;
        std::memcpy(&length, bytes.data() + position, sizeof(Length));
        // The length is compared with what is left after the length field, so no sum of position
        // and a 64-bit length can overflow.
        if (left() - sizeof(Length) < length)
            return false;
        position += sizeof(Length);
        // Copies length bytes starting at position out of the buffer.
        strings.emplace_back(bytes, position, static_cast<std::size_t>(length));
        position += static_cast<std::size_t>(length);
        return true;
    }

    void skip_rest() { position = bytes.size(); }

private:
    const std::string& bytes;
    std::size_t position = 0;
};

template <class T>
void read_one(reader& input, std::vector<T>& values)
{
    T value;
    // A value that does not fit ends the parse, since later bytes can no longer be told apart from
    // the cut record.
    if (input.value(value))
        values.push_back(value);
    else
        input.skip_rest();
}

template <class T>
void read_list(reader& input, std::vector<T>& values)
{
    if (!input.list(values))
        input.skip_rest();
}

template <class T>
void print_list(std::ostringstream& out, const char* heading, const std::vector<T>& values)
{
    out << heading << values.size() << "): ";
    for (const T& value : values) {
        out << ' ';
        // int8 and uint8 are printed as numbers; streamed as they are, they would print as
        // characters.
        if (std::is_same<T, std::int8_t>::value || std::is_same<T, std::uint8_t>::value)
            out << static_cast<int>(value);
        else
            out << value;
    }
}
}

packet::packet(const char* bytes, std::size_t length)
{
    from_bytes(std::string(bytes, length));
}

void packet::from_bytes(const std::string& bytes)
{
    // Every list is emptied first, so the result holds only what these bytes encode.
    int8s.clear();
    uint8s.clear();
    int16s.clear();
    uint16s.clear();
    int32s.clear();
    uint32s.clear();
    int64s.clear();
    uint64s.clear();
    floats.clear();
    doubles.clear();
    strings.clear();
    // A record cut short by the end of the bytes is dropped.
    reader input(bytes);
    while (!input.at_end()) {
        // An unknown tag is skipped as a single byte and parsing goes on with the next.
        switch (input.tag()) {
        case 1:
            read_one(input, int8s);
            break;
        case 2:
            read_one(input, uint8s);
            break;
        case 3:
            read_one(input, int16s);
            break;
        case 4:
            read_one(input, uint16s);
            break;
        case 5:
            read_one(input, int32s);
            break;
        case 6:
            read_one(input, uint32s);
            break;
        case 7:
            read_one(input, int64s);
            break;
        case 8:
            read_one(input, uint64s);
            break;
        case 9:
            read_one(input, floats);
            break;
        case 10:
            read_one(input, doubles);
            break;
        case 11:
        // Tag 27 is read like 11, as a string with an 8-byte length.
        case 27:
            if (!input.string<std::uint64_t>(strings))
                input.skip_rest();
            break;
        case 12:
            if (!input.string<std::uint32_t>(strings))
                input.skip_rest();
            break;
        case 17:
            read_list(input, int8s);
            break;
        case 18:
            read_list(input, uint8s);
            break;
        case 19:
            read_list(input, int16s);
            break;
        case 20:
            read_list(input, uint16s);
            break;
        case 21:
            read_list(input, int32s);
            break;
        case 22:
            read_list(input, uint32s);
            break;
        case 23:
            read_list(input, int64s);
            break;
        case 24:
            read_list(input, uint64s);
            break;
        case 25:
            read_list(input, floats);
            break;
        case 26:
            read_list(input, doubles);
            break;
        default:
            break;
        }
    }
}

std::string packet::to_bytes(bool single_values) const
{
    std::string bytes;
    write_list(bytes, int8s, 1, single_values);
    write_list(bytes, uint8s, 2, single_values);
    write_list(bytes, int16s, 3, single_values);
    write_list(bytes, uint16s, 4, single_values);
    write_list(bytes, int32s, 5, single_values);
    write_list(bytes, uint32s, 6, single_values);
    write_list(bytes, int64s, 7, single_values);
    write_list(bytes, uint64s, 8, single_values);
    write_list(bytes, floats, 9, single_values);
    write_list(bytes, doubles, 10, single_values);
    for (const std::string& text : strings) {
        // Strings of 4 GiB or more would not fit the 4-byte length: they
        // go out with the 8-byte length record the reader also takes.
        if (text.size() > 0xFFFFFFFFu) {
            bytes += static_cast<char>(11);
            put(bytes, static_cast<std::uint64_t>(text.size()));
        } else {
            bytes += static_cast<char>(12);
            put(bytes, static_cast<std::uint32_t>(text.size()));
        }
        bytes += text;
    }
    return bytes;
}

std::string packet::to_hex() const
{
    static const char digits[] = "0123456789ABCDEF";
    // Always the counted-list form. For example uint8s {7} gives "02 07 ", three characters per
    // byte.
    const std::string bytes = to_bytes(false);
    std::string text;
    text.reserve(bytes.size() * 3);
    for (char byte : bytes) {
        const unsigned char value = static_cast<unsigned char>(byte);
        text += digits[value >> 4];
        text += digits[value & 0xF];
        text += ' ';
    }
    return text;
}

unsigned int packet::size() const
{
    // The total count of values across all lists, strings included.
    return static_cast<unsigned int>(int8s.size() + uint8s.size() + int16s.size() + uint16s.size() + int32s.size() +
                                     uint32s.size() + int64s.size() + uint64s.size() + floats.size() + doubles.size() +
                                     strings.size());
}

std::string packet::to_string(bool skip_long_strings, bool without_hex) const
{
    std::ostringstream out;
    if (without_hex)
        out << "packet data:\n";
    else
        out << "packet data: " << to_hex() << "\n";
    print_list(out, "8-Bit ints (", int8s);
    print_list(out, "\n8-Bit unsigned ints (", uint8s);
    print_list(out, "\n16-Bit ints (", int16s);
    print_list(out, "\n16-Bit unsigned ints (", uint16s);
    print_list(out, "\n32-Bit ints (", int32s);
    print_list(out, "\n32-Bit unsigned ints (", uint32s);
    print_list(out, "\n64-Bit ints (", int64s);
    print_list(out, "\n64-Bit unsigned ints (", uint64s);
    print_list(out, "\nfloats (", floats);
    print_list(out, "\ndoubles (", doubles);
    out << "\nstrings (" << strings.size() << "): ";
    for (const std::string& text : strings) {
        // Strings over 100 bytes are replaced by their size when skip_long_strings is set.
        if (skip_long_strings && text.size() > 100)
            out << " [string with " << text.size() << " bytes skipped]";
        else
            out << " \"" << text << "\"";
    }
    return out.str();
}
}
