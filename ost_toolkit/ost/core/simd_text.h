#pragma once

// STL
#include <immintrin.h>
#include <string>

namespace ost
{
// Diagnostic text of an integer vector: its 32-bit elements in hex (bytes
// in memory order), a blank, then the elements as unsigned decimals.
// 256-bit vectors are taken by reference so callers without AVX keep
// their ABI.
std::string simd_text(__m128i vector);
std::string simd_text(const __m256i& vector);
std::string simd_labelled_text(const char* label, __m128i vector);
std::string simd_labelled_text(const char* label, const __m256i& vector);
void simd_print(__m128i vector);
void simd_print(const __m256i& vector);
}
