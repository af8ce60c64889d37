#pragma once

// Memory for the temporary image of the separable filters, kept between
// calls. The allocator maps a block as large as a photo afresh at every call
// and unmaps it when it is freed, and the first pass then takes a page fault
// for every page it writes; a block given back here goes to the next call
// that fits into it instead. At most two blocks wait here (the drop shadow
// blurs two images at once); a waiting block more than four times larger
// than a call needs is freed instead of used, so what is kept follows the
// sizes in use. Kept blocks live until the process ends.

#include <cstddef>

namespace ost
{
namespace filter_detail
{

class scratch_block
{
public:
    // At least bytes bytes, 64-byte aligned, of undefined contents; data() is
    // null when they cannot be had.
    explicit scratch_block(std::size_t bytes);
    ~scratch_block();
    scratch_block(const scratch_block&) = delete;
    scratch_block& operator=(const scratch_block&) = delete;

    unsigned char* data() const { return data_; }

private:
    unsigned char* data_ = nullptr;
    std::size_t capacity_ = 0;
};

} // namespace filter_detail
} // namespace ost
