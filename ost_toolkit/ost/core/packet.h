/*
 * A packet holds typed values in one public list per type and converts them to and from a tagged
 * binary form, a hex dump of that form, and readable text; from_bytes replaces everything held.
 */
#pragma once

// STL
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ost
{
// Typed values, one list per type, with a compact tagged binary form.
class packet
{
public:
    packet() = default;
    packet(const char* bytes, std::size_t length);

    void from_bytes(const std::string& bytes);
    // single_values writes every value with its own tag instead of using counted lists.
    std::string to_bytes(bool single_values) const;
    std::string to_hex() const;
    unsigned int size() const;
    std::string to_string(bool skip_long_strings, bool without_hex) const;

    std::vector<std::int8_t> int8s;
    std::vector<std::uint8_t> uint8s;
    std::vector<std::int16_t> int16s;
    std::vector<std::uint16_t> uint16s;
    std::vector<std::int32_t> int32s;
    std::vector<std::uint32_t> uint32s;
    std::vector<std::int64_t> int64s;
    std::vector<std::uint64_t> uint64s;
    std::vector<float> floats;
    std::vector<double> doubles;
    std::vector<std::string> strings;
};
}
