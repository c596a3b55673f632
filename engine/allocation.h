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

// The compiler is told what it knows of malloc: a new block aliases nothing else.
// Why: without it gcc must assume that the restore's output block may overlap its
//   byte map and input block, and the byte translation loses its speed.
// Measured: eon_throughput's decode column, uniform input, six runs in turn against a
//   build calling malloc: 577..1105 MB/s without the attribute (malloc 1113..1350),
//   1124..1354 with it (malloc 1140..1374).
#if defined(__GNUC__)
#define EON_ALLOCATES __attribute__((malloc, alloc_size(1)))
#else
#define EON_ALLOCATES
#endif

// bytes of uninitialised memory aligned to 64 bytes, or nullptr when there is not
// enough (or when the failure planned by fail_allocation_in is due).
EON_ALLOCATES void* engine_alloc(std::size_t bytes);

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
