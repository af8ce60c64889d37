#pragma once

// STL
#include <cstddef>

namespace ost
{
namespace rotate_kernels
{
// One rotation: the source and destination pixel memory (rows top-down,
// `*_stride` bytes apart, both width x height pixels of bytes_per_pixel 1, 3
// or 4), the angle in radians and the sampling mode. Plain data, so the AVX2
// unit shares nothing compiled for AVX2 with the rest of the program.
struct job
{
    const unsigned char* source = nullptr;
    std::ptrdiff_t source_stride = 0;
    unsigned char* destination = nullptr;
    std::ptrdiff_t destination_stride = 0;
    int width = 0;
    int height = 0;
    int bytes_per_pixel = 4;
    float radians = 0.0f;
    bool bilinear = false;
    // Bytes readable after the last source pixel; the 1-byte AVX2 gathers
    // read a 32-bit word at every neighbour and need at least 3.
    std::ptrdiff_t source_spare_bytes = 0;
};

// Write destination rows first_row to last_row (inclusive). Both bodies give
// the same bytes for every job: nearest mode rounds positions to the nearest
// pixel with exact halves to even, bilinear mode rounds channel values the
// same way, and neither uses fused multiply-add.
void band_sse2(const job& rotation, int first_row, int last_row);
// Only when instruction_sets reports AVX2.
void band_avx2(const job& rotation, int first_row, int last_row);
}
}
