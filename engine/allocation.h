// allocation.h -- the engine's one way to take heap memory and give it back.
//
// Every buffer of an operation comes from engine_alloc, so that a failed allocation
// can be made on purpose: a test fails the nth allocation from now and checks that
// the operation answers its out-of-memory code (RESULT_COMPRESS_OUT_OF_MEMORY,
// RESULT_DECOMPRESS_OUT_OF_MEMORY) and leaves the output path as every failure must.
// The seam lives here, behind the engine's internal headers; engine.h never shows it.
#ifndef EON_ALLOCATION_H
#define EON_ALLOCATION_H

#include <cstddef>

// bytes of uninitialised memory, or nullptr when there is not enough (or when the
// failure planned by fail_allocation_in is due).
void* engine_alloc(std::size_t bytes);

// Gives back what engine_alloc handed out; nullptr is ignored.
void engine_free(void* block);

// Test seam: the nth allocation from now (0: the very next one) answers nullptr, once;
// a negative n cancels a planned failure. Not for concurrent operations: one plan is
// shared by the whole process.
void fail_allocation_in(int n);

// True once the failure planned by the last fail_allocation_in has happened; an
// operation that made fewer allocations than planned leaves it false.
bool planned_failure_happened();

#endif  // EON_ALLOCATION_H
