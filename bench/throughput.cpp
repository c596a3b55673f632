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
//
// With --memory, no file is touched after the input is read once into memory: the
// engine compresses from memory into memory (compress_memory: its member source and
// sink over memory) and restores from that memory with the output dropped
// (restore_memory), with and without the trailer; beside them, memcpy of the input's
// size by as many threads, each copying its own share, which shows what the memory
// system moves. Threads default to 1, 2, 4, 8 and every processor.
// Usage: eon_throughput [--memory] [--reps N] [--threads LIST] FILE...
#include "encoder.h"
#include "engine.h"
#include "engine_internal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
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

double elapsed_since(std::chrono::steady_clock::time_point start) {
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

operation_context memory_context(int threads, bool check) {
    operation_options options = default_operation_options();
    options.threads = threads;
    options.diagnostics = nullptr;
    options.write_check = check;
    return make_operation_context(&options);
}

// Compresses input into packed (sized to hold any member's eon bytes); answers the
// seconds and sets *packed_bytes.
double compress_in_memory(const std::vector<unsigned char>& input,
                          std::vector<unsigned char>& packed, int threads, bool check,
                          std::int64_t* packed_bytes) {
    operation_context context = memory_context(threads, check);
    output_sink sink = memory_sink(packed.data(), static_cast<std::int64_t>(packed.size()), false);
    auto start = std::chrono::steady_clock::now();
    int result = compress_memory(input.data(), static_cast<std::int64_t>(input.size()), &sink,
                                 &context);
    double seconds = elapsed_since(start);
    if (result != RESULT_OK) {
        std::fprintf(stderr, "eon_throughput: compress in memory: result %d\n", result);
        std::exit(1);
    }
    *packed_bytes = sink.offset;
    return seconds;
}

double restore_in_memory(const std::vector<unsigned char>& packed, std::int64_t packed_bytes,
                         int threads) {
    operation_context context = memory_context(threads, false);
    auto start = std::chrono::steady_clock::now();
    int result = restore_memory(packed.data(), packed_bytes, &context);
    double seconds = elapsed_since(start);
    if (result != RESULT_OK) {
        std::fprintf(stderr, "eon_throughput: restore in memory: result %d\n", result);
        std::exit(1);
    }
    return seconds;
}

// memcpy of from into to on `threads` threads (0: every processor), each its own share.
double copy_in_memory(const std::vector<unsigned char>& from, std::vector<unsigned char>& to,
                      int threads) {
    if (threads == 0) threads = static_cast<int>(std::thread::hardware_concurrency());
    std::size_t share = (from.size() + threads - 1) / threads;
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> copiers;
    for (int t = 0; t < threads; ++t) {
        std::size_t at = share * t < from.size() ? share * t : from.size();
        std::size_t n = from.size() - at < share ? from.size() - at : share;
        copiers.emplace_back(
            [&from, &to, at, n] { std::memcpy(to.data() + at, from.data() + at, n); });
    }
    for (std::thread& c : copiers) c.join();
    return elapsed_since(start);
}

std::vector<unsigned char> read_whole(const char* path) {
    std::vector<unsigned char> bytes;
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        std::fprintf(stderr, "eon_throughput: cannot open %s\n", path);
        std::exit(1);
    }
    unsigned char block[1 << 16];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, f)) > 0) {
        bytes.insert(bytes.end(), block, block + got);
    }
    std::fclose(f);
    return bytes;
}

// The in-memory table: for each file and thread count the medians in MB/s of
// uncompressed data (memcpy: of the bytes copied), then each as a multiple of the
// first count's.
int run_in_memory(const std::vector<int>& counts, int reps, char** files, int file_count) {
    std::printf(
        "%-24s %7s %10s %10s %10s %10s %10s   (MB/s, median of %d, %d-bit build, in "
        "memory)\n",
        "file", "threads", "compress", "+check", "restore", "restore+c", "memcpy", reps,
        static_cast<int>(sizeof(void*) * 8));
    struct row {
        std::string file;
        int threads;
        double figure[5];
    };
    std::vector<row> rows;
    for (int i = 0; i < file_count; ++i) {
        std::vector<unsigned char> input = read_whole(files[i]);
        double size = static_cast<double>(input.size());
        std::vector<unsigned char> packed[2];
        std::int64_t packed_bytes[2] = {0, 0};
        for (auto& p : packed) p.assign(input.size() + input.size() / 8 + (1 << 20), 0);
        std::vector<unsigned char> copy(input.size(), 0);
        for (int threads : counts) {
            std::vector<double> taken[5];
            // A round first that is not counted: it faults in every page and wakes the
            // cores.
            for (int r = -1; r < reps; ++r) {
                for (int check = 0; check < 2; ++check) {
                    taken[check].push_back(compress_in_memory(input, packed[check], threads, check,
                                                              &packed_bytes[check]));
                }
                for (int check = 0; check < 2; ++check) {
                    taken[2 + check].push_back(
                        restore_in_memory(packed[check], packed_bytes[check], threads));
                }
                taken[4].push_back(copy_in_memory(input, copy, threads));
                if (r < 0) {
                    for (std::vector<double>& t : taken) t.clear();
                }
            }
            const char* slash = std::strrchr(files[i], '/');
            row r = {slash != nullptr ? slash + 1 : files[i], threads, {}};
            for (int k = 0; k < 5; ++k) r.figure[k] = size / median(taken[k]) / 1e6;
            rows.push_back(r);
            std::printf("%-24s %7d %10.0f %10.0f %10.0f %10.0f %10.0f\n", r.file.c_str(), threads,
                        r.figure[0], r.figure[1], r.figure[2], r.figure[3], r.figure[4]);
            std::fflush(stdout);
        }
    }
    std::printf("\nby threads, as a multiple of the first count's speed:\n");
    for (const row& r : rows) {
        const row* base = nullptr;
        for (const row& b : rows) {
            if (b.file == r.file && b.threads == counts[0]) base = &b;
        }
        std::printf("%-24s %7d", r.file.c_str(), r.threads);
        for (int k = 0; k < 5; ++k) std::printf(" %9.2fx", r.figure[k] / base->figure[k]);
        std::printf("\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int reps = 5;
    int first = 1;
    std::vector<int> counts = {1};
    bool in_memory = false;
    bool counts_given = false;
    for (;;) {
        if (argc > first && std::strcmp(argv[first], "--memory") == 0) {
            in_memory = true;
            ++first;
        } else if (argc > first + 1 && std::strcmp(argv[first], "--reps") == 0) {
            reps = std::atoi(argv[first + 1]);
            first += 2;
        } else if (argc > first + 1 && std::strcmp(argv[first], "--threads") == 0) {
            counts.clear();
            counts_given = true;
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
    if (in_memory) {
        if (!counts_given) counts = {1, 2, 4, 8, 0};
        return run_in_memory(counts, reps, argv + first, argc - first);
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
