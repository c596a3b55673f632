// allocation.cpp -- heap memory for the engine's buffers, with the test seam that
// fails one chosen allocation.
#include "allocation.h"

#include <cstdlib>

namespace {

int allocations_until_failure = -1;  // negative: no failure planned
bool failure_happened = false;

}  // namespace

void* engine_alloc(std::size_t bytes) {
    if (allocations_until_failure >= 0 && allocations_until_failure-- == 0) {
        failure_happened = true;
        return nullptr;
    }
    return std::malloc(bytes);
}

void engine_free(void* block) {
    std::free(block);
}

void fail_allocation_in(int n) {
    allocations_until_failure = n < 0 ? -1 : n;
    failure_happened = false;
}

bool planned_failure_happened() {
    return failure_happened;
}
