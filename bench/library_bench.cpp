// library_bench.cpp -- the library's calls in memory: eon_compress and eon_decompress
// (one-shot, caller's buffer to caller's buffer) and the streaming compressor and
// decompressor (pieces of 64 KiB in, output taken 64 KiB at a time), on one thread
// and on every processor, on the given files read into memory first. Prints the
// median MB/s of uncompressed data over REPS runs of each, with the check trailer.
// Usage: eon_library_bench [--reps N] FILE...
#include "eon.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<unsigned char>;
constexpr std::size_t PIECE = 64 * 1024;

// Any result but EON_OK ends the process with status 1, so code after a call may rely on its
// success and no caller frees its objects on failure.
void stop_on(int result, const char* what) {
    if (result == EON_OK) return;
    std::fprintf(stderr, "eon_library_bench: %s: %s\n", what, eon_result_text(result));
    std::exit(1);
}

// Appends just the bytes each fread delivered, so a short last block adds no padding and an empty
// file gives an empty vector.
bytes read_whole(const char* path) {
    bytes data;
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        std::fprintf(stderr, "eon_library_bench: cannot open %s\n", path);
        std::exit(1);
    }
    unsigned char block[1 << 16];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, f)) > 0;) {
        data.insert(data.end(), block, block + got);
    }
    std::fclose(f);
    return data;
}

// out is scratch space of at least PIECE bytes: each call writes from its start again, so earlier
// output is lost and only the total length is returned.
std::size_t stream_compress(const bytes& in, const eon_options& o, bytes* out) {
    eon_compressor* c = nullptr;
    stop_on(eon_compressor_create(&c, &o), "eon_compressor_create");
    std::size_t total = 0;
    // The position moves by what the call consumed, not by what was offered, so input left over
    // when the output space fills is offered again. For 100 KiB fully consumed each time, n is 64
    // KiB, then 36 KiB.
    for (std::size_t at = 0; at < in.size();) {
        std::size_t n = std::min(PIECE, in.size() - at), used = 0, made = 0;
        stop_on(eon_compressor_update(c, in.data() + at, n, &used, out->data(), PIECE, &made),
                "eon_compressor_update");
        at += used;
        total += made;
    }
    // What is still to come out may exceed one PIECE, so finish is repeated until it sets done.
    for (int done = 0; !done;) {
        std::size_t made = 0;
        stop_on(eon_compressor_finish(c, out->data(), PIECE, &made, &done), "finish");
        total += made;
    }
    eon_compressor_free(c);
    return total;
}

// Mirrors stream_compress, with the same overwritten scratch buffer; the total lets the caller
// compare lengths.
std::size_t stream_decompress(const bytes& in, const eon_options& o, bytes* out) {
    eon_decompressor* d = nullptr;
    stop_on(eon_decompressor_create(&d, &o), "eon_decompressor_create");
    std::size_t total = 0;
    for (std::size_t at = 0; at < in.size();) {
        std::size_t n = std::min(PIECE, in.size() - at), used = 0, made = 0;
        stop_on(eon_decompressor_update(d, in.data() + at, n, &used, out->data(), PIECE, &made),
                "eon_decompressor_update");
        at += used;
        total += made;
    }
    for (int done = 0; !done;) {
        std::size_t made = 0;
        stop_on(eon_decompressor_finish(d, out->data(), PIECE, &made, &done), "finish");
        total += made;
    }
    eon_decompressor_free(d);
    return total;
}

// Times run() alone and needs reps of at least 1. After sorting, 5 runs give index 2, the middle;
// 4 runs also give index 2, the upper of the two middle ones.
template <typename run_fn>
double median_mbps(int reps, std::size_t size, run_fn run) {
    std::vector<double> speeds;
    for (int r = 0; r < reps; ++r) {
        auto start = std::chrono::steady_clock::now();
        run();
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        speeds.push_back(static_cast<double>(size) / 1e6 / took.count());
    }
    std::sort(speeds.begin(), speeds.end());
    return speeds[speeds.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int reps = 5;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--reps") == 0) {
        reps = std::atoi(argv[2]);
        first = 3;
    }
    // atoi gives 0 for text that is no number, so that is refused here too; zero runs would leave
    // median_mbps indexing an empty vector.
    if (first >= argc || reps < 1) {
        std::fprintf(stderr, "usage: eon_library_bench [--reps N] FILE...\n");
        return 2;
    }
    std::printf("%-28s %7s %10s %10s %10s %10s\n", "file", "threads", "compress", "decompress",
                "stream-c", "stream-d");
    for (int i = first; i < argc; ++i) {
        const bytes in = read_whole(argv[i]);
        bytes eon(eon_compress_bound(in.size()));
        bytes back(in.size());
        bytes piece(PIECE);
        for (int threads : {1, 0}) {
            eon_options o;
            eon_options_init(&o);
            o.threads = threads;
            std::size_t eon_size = 0;
            std::size_t size = 0;
            double c = median_mbps(reps, in.size(), [&] {
                stop_on(eon_compress(eon.data(), eon.size(), in.data(), in.size(), &eon_size, &o),
                        "eon_compress");
            });
            // The buffer has the size of the bound, so it is cut to the bytes really produced
            // before either decompressor reads it. The copy is outside the timed runs.
            const bytes coded(eon.begin(), eon.begin() + static_cast<std::ptrdiff_t>(eon_size));
            double d = median_mbps(reps, in.size(), [&] {
                stop_on(
                    eon_decompress(back.data(), back.size(), coded.data(), coded.size(), &size, &o),
                    "eon_decompress");
            });
            if (back != in) {
                std::fprintf(stderr, "eon_library_bench: %s does not come back\n", argv[i]);
                return 1;
            }
            double sc = median_mbps(reps, in.size(), [&] { stream_compress(in, o, &piece); });
            double sd = median_mbps(reps, in.size(), [&] {
                // piece holds only the latest output, so this run is checked by length, not by
                // content.
                if (stream_decompress(coded, o, &piece) != in.size()) std::exit(1);
            });
            std::string name = argv[i];
            // Without a slash find_last_of gives npos, and adding 1 wraps to 0, which keeps the
            // whole name.
            name = name.substr(name.find_last_of('/') + 1);
            std::printf("%-28s %7s %10.0f %10.0f %10.0f %10.0f\n", name.c_str(),
                        threads == 0 ? "all" : "1", c, d, sc, sd);
        }
    }
    return 0;
}
