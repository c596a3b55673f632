// allocation.cpp -- heap memory for the engine's buffers, with the test seam that
// fails one chosen allocation.
#include "allocation.h"

#include <new>

namespace {

// Every block starts on a 64-byte boundary: records that hold an XXH3 state
// (check_hasher, alignas(64)) and the count tables beside it may then be
// vectorised with aligned loads. malloc promises only 8 bytes on 32-bit Windows,
// where such a load of a block at 8 mod 16 faults.
constexpr std::align_val_t BLOCK_ALIGNMENT = std::align_val_t(64);

int allocations_until_failure = -1;  // negative: no failure planned
bool failure_happened = false;

}  // namespace

void* engine_alloc(std::size_t bytes) {
    if (allocations_until_failure >= 0 && allocations_until_failure-- == 0) {
        failure_happened = true;
        return nullptr;
    }
    return ::operator new(bytes, BLOCK_ALIGNMENT, std::nothrow);
}

void engine_free(void* block) {
    if (block != nullptr) ::operator delete(block, BLOCK_ALIGNMENT);
}

void fail_allocation_in(int n) {
    allocations_until_failure = n < 0 ? -1 : n;
    failure_happened = false;
}

bool planned_failure_happened() {
    return failure_happened;
}
