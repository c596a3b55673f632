// fuzz_support.h -- what the fuzz targets share: a check that stops the run with a
// message, and a private scratch folder per process for the targets that go through
// real files (kept on a memory file system where there is one).
#ifndef EON_FUZZ_SUPPORT_H
#define EON_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "decoder.h"

// Stops the process (libFuzzer then saves the input as a crash) when cond is false.
#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

// Path of name inside this process's scratch folder (made on first use, removed
// with its files when the process exits).
std::string fuzz_path(const char* name);

// Writes length bytes to path (replacing it); aborts when that fails.
void fuzz_write_file(const std::string& path, const std::uint8_t* data, std::size_t length);

// The whole file at path; *exists tells whether it could be opened.
std::vector<std::uint8_t> fuzz_read_file(const std::string& path, bool* exists);

// Names of every entry in the scratch folder, sorted (temporaries left behind show here).
std::vector<std::string> fuzz_folder_listing();

// What decode_bits answered, the bytes it wrote, and what its byte-count check
// counted of each byte value (which must be what bytes holds, whatever the stream).
struct decoded {
    int status;
    std::vector<std::uint8_t> bytes;
    std::vector<std::int64_t> counted;
};

// Decodes the stream in data[0..size) by the tree at root into memory (fmemopen in,
// open_memstream out), fast or by the plain walk, counting the bytes as the check of
// a file without the trailer does.
decoded decode_in_memory(const std::uint8_t* data, std::size_t size, const decode_node* root,
                         std::int32_t count, bool plain_only);

// The sum of the input's bytes, mod 256. The targets with slow cases choose them by
// it rather than by one byte, so that a mutation of a slow input is slow again only
// as often as any other input: the slow cases keep their small share of a run
// whatever the corpus holds.
// Measured: a minute of fuzz_blocks from its seeds spent 82% of its time on the slow
// cases with one byte choosing them, 14% with the sum.
unsigned fuzz_selector(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

#endif  // EON_FUZZ_SUPPORT_H
