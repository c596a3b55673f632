// throughput.cpp -- whole-operation throughput of the engine on given files, with
// no library beyond the engine: the figure for builds that have no Google Benchmark,
// such as the 32-bit one (g++ -m32). For each file: compress to FILE.eon.bench,
// decompress that to FILE.bench (both file to file) and decode it without writing,
// REPS times each, once without and once with the check trailer (the two in turn);
// prints the median MB/s of uncompressed data. A file without the trailer is
// checked by its byte counts, one with it by the trailer's checksums.
// With --threads LIST (comma-separated counts, 0 = every processor) the same runs are
// made for each count in turn and a table by threads follows, with each count's
// speed as a multiple of one thread's (default: 1 alone, the single-thread figures).
// Usage: eon_throughput [--reps N] [--threads LIST] FILE...
#include "engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int threads_now = 1;

double seconds_of(const char* in, const char* out, int type, bool discard, bool check) {
    operation_options options = default_operation_options();
    options.threads = threads_now;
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
    std::vector<int> counts = {1};
    for (;;) {
        if (argc > first + 1 && std::strcmp(argv[first], "--reps") == 0) {
            reps = std::atoi(argv[first + 1]);
            first += 2;
        } else if (argc > first + 1 && std::strcmp(argv[first], "--threads") == 0) {
            counts.clear();
            for (const char* p = argv[first + 1]; *p != '\0';) {
                counts.push_back(std::atoi(p));
                while (*p != '\0' && *p != ',') ++p;
                if (*p == ',') ++p;
            }
            first += 2;
        } else {
            break;
        }
    }
    std::printf("%-24s %-6s %7s %10s %10s %10s   (MB/s, median of %d, %d-bit build)\n", "file",
                "check", "threads", "compress", "decompress", "decode", reps,
                static_cast<int>(sizeof(void*) * 8));
    struct row {
        std::string file;
        int check, threads;
        double c, d, k;
    };
    std::vector<row> rows;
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
        for (int threads : counts) {
            threads_now = threads;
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
                row r = {in,
                         check,
                         threads,
                         size / median(c[check]) / 1e6,
                         size / median(d[check]) / 1e6,
                         size / median(k[check]) / 1e6};
                rows.push_back(r);
                std::printf("%-24s %-6s %7d %10.0f %10.0f %10.0f\n", in.c_str(),
                            check ? "yes" : "no", threads, r.c, r.d, r.k);
                std::fflush(stdout);
                std::remove((in + (check ? ".check.eon.bench" : ".eon.bench")).c_str());
            }
        }
        std::remove(restored.c_str());
    }
    if (counts.size() > 1) {
        std::printf("\nby threads, as a multiple of the first count's speed:\n");
        std::printf("%-24s %-6s %7s %10s %10s %10s\n", "file", "check", "threads", "compress",
                    "decompress", "decode");
        for (const row& r : rows) {
            const row* base = nullptr;
            for (const row& b : rows) {
                if (b.file == r.file && b.check == r.check && b.threads == counts[0]) base = &b;
            }
            if (base == nullptr) continue;
            std::printf("%-24s %-6s %7d %9.2fx %9.2fx %9.2fx\n", r.file.c_str(),
                        r.check ? "yes" : "no", r.threads, r.c / base->c, r.d / base->d,
                        r.k / base->k);
        }
    }
    return 0;
}
