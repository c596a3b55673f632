// engine_bench.cpp -- throughput of each engine stage on generated inputs, in MB/s
// of uncompressed data: counting with the tree, encoding, decoding, whole-file
// compression and decompression, and detection of a large sparse file.
#include "decoder.h"
#include "encoder.h"
#include "test_support.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <map>

namespace {

constexpr std::size_t BENCH_BYTES = 32 << 20;

enum input_kind { TEXT, BINARY, UNIFORM, SKEWED, LONG_CODES };
const char* const kind_names[] = {"text", "binary", "uniform", "skewed", "long-codes"};

bytes make_input(input_kind kind) {
    switch (kind) {
    case TEXT: return text_like_bytes(BENCH_BYTES, 1);
    case BINARY: {
        // Machine-code-like: many zeros, some small values, a spread of others.
        bytes b = skewed_bytes(BENCH_BYTES, 2);
        bytes r = random_bytes(BENCH_BYTES, 3);
        for (std::size_t i = 0; i < b.size(); i += 3) b[i] = r[i];
        return b;
    }
    case UNIFORM: return random_bytes(BENCH_BYTES, 4);
    case SKEWED: return skewed_bytes(BENCH_BYTES, 5);
    case LONG_CODES: return fibonacci_bytes(32, 6);  // ~5.7 MB, codes up to 31 bits
    }
    return {};
}

// One folder per run holding each kind's input and eon file, made on first use.
struct bench_files {
    scratch_folder dir;
    std::map<int, std::string> plain, packed;
    std::map<int, std::int64_t> size;
};

bench_files& files() {
    static bench_files f;
    return f;
}

operation_options quiet() {
    operation_options options = default_operation_options();
    options.diagnostics = nullptr;
    return options;
}

void prepare(input_kind kind) {
    bench_files& f = files();
    if (f.plain.count(kind)) return;
    bytes input = make_input(kind);
    f.plain[kind] = f.dir.path(std::string(kind_names[kind]));
    f.packed[kind] = f.plain[kind] + ".eon";
    f.size[kind] = static_cast<std::int64_t>(input.size());
    write_file(f.plain[kind], input);
    operation_options options = quiet();
    run_operation_ex(f.plain[kind].c_str(), f.packed[kind].c_str(), OP_HUFFMAN_COMPRESS, &options);
}

void BM_Compress(benchmark::State& state) {
    input_kind kind = static_cast<input_kind>(state.range(0));
    prepare(kind);
    std::string out = files().dir.path("out.eon");
    operation_options options = quiet();
    for (auto _ : state) {
        int result = run_operation_ex(files().plain[kind].c_str(), out.c_str(), OP_HUFFMAN_COMPRESS,
                                      &options);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * files().size[kind]);
    state.SetLabel(kind_names[kind]);
}

void BM_Decompress(benchmark::State& state) {
    input_kind kind = static_cast<input_kind>(state.range(0));
    prepare(kind);
    std::string out = files().dir.path("restored");
    operation_options options = quiet();
    for (auto _ : state) {
        int result = run_operation_ex(files().packed[kind].c_str(), out.c_str(),
                                      OP_HUFFMAN_DECOMPRESS, &options);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * files().size[kind]);
    state.SetLabel(kind_names[kind]);
}

// Decoding alone: no output file, only the bit walk.
void BM_Decode(benchmark::State& state) {
    input_kind kind = static_cast<input_kind>(state.range(0));
    prepare(kind);
    operation_options options = quiet();
    options.discard_output = true;
    for (auto _ : state) {
        int result = run_operation_ex(files().packed[kind].c_str(), "", OP_HUFFMAN_DECOMPRESS,
                                      &options);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * files().size[kind]);
    state.SetLabel(kind_names[kind]);
}

// Counting and the tree: the first pass of compression.
void BM_CountAndTree(benchmark::State& state) {
    input_kind kind = static_cast<input_kind>(state.range(0));
    prepare(kind);
    for (auto _ : state) {
        encode_node tree[TREE_NODES];
        for (encode_node& n : tree) n = {0, 0, NO_NODE, NO_NODE, NO_NODE, 0};
        std::FILE* in = std::fopen(files().plain[kind].c_str(), "rb");
        int result = make_tree(tree, in);
        std::fclose(in);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * files().size[kind]);
    state.SetLabel(kind_names[kind]);
}

// Encoding alone: the second pass over the input with a ready code table, written
// to the null device.
void BM_Encode(benchmark::State& state) {
    input_kind kind = static_cast<input_kind>(state.range(0));
    prepare(kind);
    encode_node tree[TREE_NODES];
    for (encode_node& n : tree) n = {0, 0, NO_NODE, NO_NODE, NO_NODE, 0};
    code_entry table[SYMBOL_COUNT];
    for (code_entry& e : table) e = {0, {0}, 0, 0};
    std::FILE* in = std::fopen(files().plain[kind].c_str(), "rb");
    make_tree(tree, in);
    make_code_table(table, tree);
    std::FILE* sink = std::fopen("/dev/null", "wb");
    for (auto _ : state) {
        int result = write_huffman_file(table, in, sink);
        benchmark::DoNotOptimize(result);
    }
    std::fclose(sink);
    std::fclose(in);
    state.SetBytesProcessed(state.iterations() * files().size[kind]);
    state.SetLabel(kind_names[kind]);
}

void BM_DetectSparse4GiB(benchmark::State& state) {
    std::string path = files().dir.path("sparse");
    write_file(path, to_bytes("eon;1234567890;"));
    std::filesystem::resize_file(path, std::uintmax_t(4) << 30);
    for (auto _ : state) benchmark::DoNotOptimize(run_operation(path.c_str(), "", OP_DETECT));
}

}  // namespace

BENCHMARK(BM_CountAndTree)->DenseRange(TEXT, LONG_CODES)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)->DenseRange(TEXT, LONG_CODES)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compress)->DenseRange(TEXT, LONG_CODES)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->DenseRange(TEXT, LONG_CODES)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decompress)->DenseRange(TEXT, LONG_CODES)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectSparse4GiB)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
