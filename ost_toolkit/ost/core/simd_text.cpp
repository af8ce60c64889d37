/*
 * Formats a 128-bit or 256-bit SIMD register as its 4-byte elements, first as hex in memory byte
 * order, then as unsigned decimals, and the print functions write that text to standard output.
 * The labelled forms put the label and a colon in front.
 */
#include "ost/core/simd_text.h"

// STL
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace ost
{
namespace
{
std::string elements_text(const unsigned char* bytes, int element_count)
{
    std::string text;
    char digits[16];
    for (int element = 0; element < element_count; ++element) {
        // Each element's bytes appear in memory order, so an element holding 1 on x86 shows as
        // 0x01000000 here and as 1 in the decimal part.
        text += element == 0 ? "0x" : ",0x";
        for (int byte = 0; byte < 4; ++byte) {
            std::snprintf(digits, sizeof digits, "%02X", bytes[element * 4 + byte]);
            text += digits;
        }
    }
    text += ' ';
    for (int element = 0; element < element_count; ++element) {
        std::uint32_t value;
        // memcpy reads the element without alignment or aliasing concerns.
        std::memcpy(&value, bytes + element * 4, 4);
        if (element > 0)
            text += ',';
        text += std::to_string(value);
    }
    return text;
}
}

std::string simd_text(__m128i vector)
{
    unsigned char bytes[16];
    std::memcpy(bytes, &vector, sizeof bytes);
    return elements_text(bytes, 4);
}

std::string simd_text(const __m256i& vector)
{
    unsigned char bytes[32];
    std::memcpy(bytes, &vector, sizeof bytes);
    return elements_text(bytes, 8);
}

std::string simd_labelled_text(const char* label, __m128i vector)
{
    return std::string(label) + ": " + simd_text(vector) + " ";
}

std::string simd_labelled_text(const char* label, const __m256i& vector)
{
    return std::string(label) + ": " + simd_text(vector) + " ";
}

void simd_print(__m128i vector)
{
    std::cout << simd_text(vector) << std::endl;
}

void simd_print(const __m256i& vector)
{
    std::cout << simd_text(vector) << std::endl;
}
}
