// throughput.cpp -- whole-operation throughput of the engine on given files, with
// no library beyond the engine: the figure for builds that have no Google Benchmark,
// such as the 32-bit one (g++ -m32). For each file: compress to FILE.eon.bench,
// decompress that to FILE.bench (both file to file) and decode it without writing,
// REPS times each, once without and once with the check trailer (the two in turn);
// prints the median MB/s of uncompressed data. A file without the trailer is
// checked by its byte counts, one with it by the trailer's checksums.
// Usage: eon_throughput [--reps N] FILE...
#include "engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double seconds_of(const char* in, const char* out, int type, bool discard, bool check) {
    operation_options options = default_operation_options();
    options.diagnostics = nullptr;
    options.discard_output = discard;
    options.write_check = check;
    std::remove(out);
    auto start = std::chrono::steady_clock::now();
    int result = run_operation_ex(in, out, type, &options);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (result != RESULT_OK) {
        std::fprintf(stderr, "eon_throughput: %s: result %d\n", in, result);
        std::exit(1);
    }
    return took.count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int reps = 5;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--reps") == 0) {
        reps = std::atoi(argv[2]);
        first = 3;
    }
    std::printf("%-24s %-6s %10s %10s %10s   (MB/s, median of %d, %d-bit build)\n", "file", "check",
                "compress", "decompress", "decode", reps, static_cast<int>(sizeof(void*) * 8));
    for (int i = first; i < argc; ++i) {
        std::string in = argv[i];
        std::string restored = in + ".bench";
        std::FILE* f = std::fopen(in.c_str(), "rb");
        if (f == nullptr) {
            std::fprintf(stderr, "eon_throughput: cannot open %s\n", in.c_str());
            return 1;
        }
        std::fseek(f, 0, SEEK_END);
        double size = static_cast<double>(std::ftell(f));
        std::fclose(f);
        std::vector<double> c[2], d[2], k[2];
        for (int r = 0; r < reps; ++r) {
            for (int check = 0; check < 2; ++check) {
                std::string packed = in + (check ? ".check.eon.bench" : ".eon.bench");
                c[check].push_back(
                    seconds_of(in.c_str(), packed.c_str(), OP_HUFFMAN_COMPRESS, false, check));
                d[check].push_back(seconds_of(packed.c_str(), restored.c_str(),
                                              OP_HUFFMAN_DECOMPRESS, false, false));
                k[check].push_back(
                    seconds_of(packed.c_str(), "", OP_HUFFMAN_DECOMPRESS, true, false));
            }
        }
        for (int check = 0; check < 2; ++check) {
            std::printf("%-24s %-6s %10.0f %10.0f %10.0f\n", in.c_str(), check ? "yes" : "no",
                        size / median(c[check]) / 1e6, size / median(d[check]) / 1e6,
                        size / median(k[check]) / 1e6);
            std::remove((in + (check ? ".check.eon.bench" : ".eon.bench")).c_str());
        }
        std::remove(restored.c_str());
    }
    return 0;
}
