// make_corpus.cpp -- writes the generated corpora of bench/compare: seeded uniform
// random bytes, geometric (skewed) bytes and Fibonacci frequencies (long codes).
// Usage: eon_make_corpus KIND SIZE_BYTES PATH   (KIND: uniform, skewed, long-codes;
// long-codes makes the Fibonacci input whose size is nearest SIZE_BYTES from above
// or just below: 102 MB for 100000000).
#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: eon_make_corpus uniform|skewed|long-codes SIZE PATH\n");
        return 64;
    }
    std::size_t size = std::strtoull(argv[2], nullptr, 10);
    bytes content;
    if (std::strcmp(argv[1], "uniform") == 0) {
        content = random_bytes(size, 1);
    } else if (std::strcmp(argv[1], "skewed") == 0) {
        content = skewed_bytes(size, 2);
    } else if (std::strcmp(argv[1], "long-codes") == 0) {
        // Value i occurs Fibonacci(i + 1) times; values 0..n-1 total Fibonacci(n + 2) - 1.
        int values = 2;
        std::uint64_t a = 1, b = 2;  // Fibonacci(2), Fibonacci(3)
        while (b + a - 1 <= size) {  // the total of one value more
            std::uint64_t next = a + b;
            a = b;
            b = next;
            ++values;
        }
        content = fibonacci_bytes(values, 3);
    } else {
        std::fprintf(stderr, "eon_make_corpus: unknown kind %s\n", argv[1]);
        return 64;
    }
    write_file(argv[3], content);
    return 0;
}
