#include "ost/filters/filter_scratch.h"

#include <cstdlib>
#include <mutex>
#include <utility>

namespace ost
{
namespace filter_detail
{
namespace
{

struct kept_block
{
    unsigned char* data = nullptr;
    std::size_t capacity = 0;
};

struct scratch_store
{
    std::mutex mutex;
    kept_block kept[2];
};

scratch_store& store()
{
    // Never destroyed: a filter may still run while statics are torn down.
    static scratch_store* const instance = new scratch_store;
    return *instance;
}

const std::size_t alignment = 64;
const std::size_t oversize = 4;

} // namespace

scratch_block::scratch_block(std::size_t bytes)
{
    if (bytes == 0)
        bytes = 1;
    // Blocks far too large for this call are freed, so that what is kept
    // follows the sizes in use.
    kept_block unused[2];
    {
        scratch_store& s = store();
        const std::lock_guard<std::mutex> lock(s.mutex);
        kept_block* best = nullptr;
        for (kept_block& k : s.kept) {
            if (!k.data || k.capacity < bytes)
                continue;
            if (k.capacity / oversize > bytes)
                std::swap(k, unused[&k - s.kept]);
            else if (!best || k.capacity < best->capacity)
                best = &k;
        }
        if (best) {
            data_ = best->data;
            capacity_ = best->capacity;
            *best = kept_block();
        }
    }
    for (const kept_block& k : unused)
        std::free(k.data);
    if (data_)
        return;
    const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    if (rounded < bytes)
        return;
    data_ = static_cast<unsigned char*>(std::aligned_alloc(alignment, rounded));
    capacity_ = data_ ? rounded : 0;
}

scratch_block::~scratch_block()
{
    if (!data_)
        return;
    kept_block given{data_, capacity_};
    {
        scratch_store& s = store();
        const std::lock_guard<std::mutex> lock(s.mutex);
        // The smaller of the three blocks goes.
        for (kept_block& k : s.kept)
            if (!k.data || k.capacity < given.capacity)
                std::swap(k, given);
    }
    std::free(given.data);
}

} // namespace filter_detail
} // namespace ost
