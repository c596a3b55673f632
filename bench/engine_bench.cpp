// engine_bench.cpp -- throughput of each engine stage on generated inputs, in MB/s
// of uncompressed data: counting with the tree, encoding, decoding, whole-file
// compression and decompression (without and with the check trailer), the one-thread
// bit decoder with and without the byte counts, the checks of restored data alone (chunk checksums,
// or byte counts), and detection of a large sparse file.
#include "decoder.h"
#include "encoder.h"
#include "restore_check.h"
#include "test_support.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <map>

namespace {

constexpr std::size_t BENCH_BYTES = 32 << 20;

enum input_kind { TEXT, BINARY, UNIFORM, SKEWED, LONG_CODES };
const char* const KIND_NAMES[] = {"text", "binary", "uniform", "skewed", "long-codes"};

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
    std::map<int, std::string> plain, packed, checked;  // checked: with the trailer
    std::map<int, std::int64_t> size;
};

bench_files& files() {
    static bench_files f;
    return f;
}

// One thread: the stages' speed on one core (eon_throughput --threads measures more).
operation_options quiet() {
    operation_options options = default_operation_options();
    options.diagnostics = nullptr;
    options.threads = 1;
    return options;
}

void prepare(input_kind kind) {
    bench_files& f = files();
    if (f.plain.count(kind)) return;
    bytes input = make_input(kind);
    f.plain[kind] = f.dir.path(std::string(KIND_NAMES[kind]));
    f.packed[kind] = f.plain[kind] + ".eon";
    f.size[kind] = static_cast<std::int64_t>(input.size());
    write_file(f.plain[kind], input);
    operation_options options = quiet();
    run_operation_ex(f.plain[kind].c_str(), f.packed[kind].c_str(), OP_HUFFMAN_COMPRESS, &options);
    f.checked[kind] = f.plain[kind] + ".checked.eon";
    options.write_check = true;
    run_operation_ex(f.plain[kind].c_str(), f.checked[kind].c_str(), OP_HUFFMAN_COMPRESS, &options);
}

// range(1): 1 writes the check trailer.
void BM_Compress(benchmark::State& state) {
    input_kind kind = static_cast<input_kind>(state.range(0));
    prepare(kind);
    std::string out = files().dir.path("out.eon");
    operation_options options = quiet();
    options.write_check = state.range(1) != 0;
    for (auto _ : state) {
        int result = run_operation_ex(files().plain[kind].c_str(), out.c_str(), OP_HUFFMAN_COMPRESS,
                                      &options);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * files().size[kind]);
    state.SetLabel(KIND_NAMES[kind]);
}

// range(1): 1 restores the file with the trailer (checked by it), 0 the one
// without (checked by its byte counts).
void BM_Decompress(benchmark::State& state) {
    input_kind kind = static_cast<input_kind>(state.range(0));
    prepare(kind);
    std::string out = files().dir.path("restored");
    const std::string& in = state.range(1) != 0 ? files().checked[kind] : files().packed[kind];
    operation_options options = quiet();
    for (auto _ : state) {
        int result = run_operation_ex(in.c_str(), out.c_str(), OP_HUFFMAN_DECOMPRESS, &options);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * files().size[kind]);
    state.SetLabel(KIND_NAMES[kind]);
}

// Decoding alone: no output file, only the bit walk and the checks (range(1) as
// for BM_Decompress).
void BM_Decode(benchmark::State& state) {
    input_kind kind = static_cast<input_kind>(state.range(0));
    prepare(kind);
    const std::string& in = state.range(1) != 0 ? files().checked[kind] : files().packed[kind];
    operation_options options = quiet();
    options.discard_output = true;
    for (auto _ : state) {
        int result = run_operation_ex(in.c_str(), "", OP_HUFFMAN_DECOMPRESS, &options);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * files().size[kind]);
    state.SetLabel(KIND_NAMES[kind]);
}

// The one-thread bit decoder alone (decode_bits, nothing written) on the file
// without the trailer: range(1) 0 checks nothing, 1 checks the byte counts, so that
// the two give the check's cost.
void BM_DecodeBits(benchmark::State& state) {
    input_kind kind = static_cast<input_kind>(state.range(0));
    prepare(kind);
    std::FILE* in = std::fopen(files().packed[kind].c_str(), "rb");
    bytes head(HEADER_READ_BYTES);
    std::size_t got = std::fread(head.data(), 1, head.size(), in);
    freq_entry list[SYMBOL_COUNT];
    eon_header header;
    parse_eon_header(head.data(), got, list, &header);
    decode_node tree[TREE_NODES] = {};
    int root = rebuild_tree(list, tree, nullptr);
    restore_check* check = new restore_check;
    for (auto _ : state) {
        std::fseek(in, static_cast<long>(header.stream_offset), SEEK_SET);
        begin_restore_check(check, nullptr, list, &tree[root], header.uncompressed_size);
        int result = decode_bits(in, &tree[root], nullptr, header.uncompressed_size, nullptr,
                                 /* plain_only */ false, state.range(1) != 0 ? check : nullptr);
        if (state.range(1) != 0 && finish_restore_check(check) != 0) {
            state.SkipWithError("the byte counts differ");
        }
        benchmark::DoNotOptimize(result);
    }
    delete check;
    std::fclose(in);
    state.SetBytesProcessed(state.iterations() * files().size[kind]);
    state.SetLabel(KIND_NAMES[kind]);
}

// Counting and the tree: the first pass of compression.
void BM_CountAndTree(benchmark::State& state) {
    input_kind kind = static_cast<input_kind>(state.range(0));
    prepare(kind);
    for (auto _ : state) {
        encode_node tree[TREE_NODES];
        for (encode_node& n : tree) n = {0, 0, NO_NODE, NO_NODE, NO_NODE, 0};
        std::FILE* in = std::fopen(files().plain[kind].c_str(), "rb");
        int result = make_tree(tree, file_member(in, 0, files().size[kind]));
        std::fclose(in);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * files().size[kind]);
    state.SetLabel(KIND_NAMES[kind]);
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
    member_source source = file_member(in, 0, files().size[kind]);
    make_tree(tree, source);
    make_code_table(table, tree);
    std::FILE* sink = std::fopen("/dev/null", "wb");
    for (auto _ : state) {
        output_sink to_null = stream_sink(sink);
        int result = write_huffman_file(table, source, &to_null);
        benchmark::DoNotOptimize(result);
    }
    std::fclose(sink);
    std::fclose(in);
    state.SetBytesProcessed(state.iterations() * files().size[kind]);
    state.SetLabel(KIND_NAMES[kind]);
}

// The checks of restored bytes alone, over the input in pieces of a read block as
// the decoder hands them over: range(1) 1 with a trailer of 1 MiB chunks (XXH3-64 of
// each chunk; every chunk start at a piece's end), 0 the byte counts.
void BM_RestoreCheck(benchmark::State& state) {
    input_kind kind = static_cast<input_kind>(state.range(0));
    prepare(kind);
    bytes input = read_file(files().plain[kind]);
    // A tree with every byte value once (8-bit codes: chunk k starts at bit 8 k MiB),
    // and a trailer that the input matches.
    freq_entry list[SYMBOL_COUNT];
    for (int v = 0; v < SYMBOL_COUNT; ++v) list[v] = {static_cast<std::uint8_t>(v), 1};
    decode_node tree[TREE_NODES] = {};
    int root = rebuild_tree(list, tree, nullptr);
    check_trailer trailer;
    const unsigned char header[] = "eon;";
    begin_check_trailer(&trailer, static_cast<std::int64_t>(input.size()), CHECK_CHUNK_BYTES,
                        header, 4);
    for (std::uint32_t k = 0; k < trailer.chunk_count; ++k) {
        std::size_t from = std::size_t(k) * CHECK_CHUNK_BYTES;
        std::size_t length = input.size() - from < CHECK_CHUNK_BYTES ? input.size() - from
                                                                     : CHECK_CHUNK_BYTES;
        set_chunk_entry(&trailer, k, 8 * std::uint64_t(from),
                        check_hash(input.data() + from, length));
    }
    restore_check* check = new restore_check;
    const std::size_t piece = 256 * 1024;
    for (auto _ : state) {
        begin_restore_check(check, state.range(1) != 0 ? &trailer : nullptr, list, &tree[root],
                            static_cast<std::int64_t>(input.size()));
        // Chunk starts only at piece ends: 1 MiB chunks, 256 KiB pieces.
        for (std::size_t at = 0; at < input.size(); at += piece) {
            std::size_t n = input.size() - at < piece ? input.size() - at : piece;
            if (check_restored(check, input.data() + at, n, 8 * static_cast<std::int64_t>(at),
                               8 * static_cast<std::int64_t>(at + n)) != 0) {
                state.SkipWithError("the check refused its own input");
            }
        }
        // The counts differ (every value was listed once): only the work is measured.
        benchmark::DoNotOptimize(finish_restore_check(check));
    }
    delete check;
    free_check_trailer(&trailer);
    state.SetBytesProcessed(state.iterations() * files().size[kind]);
    state.SetLabel(KIND_NAMES[kind]);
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
BENCHMARK(BM_Compress)
    ->ArgsProduct({benchmark::CreateDenseRange(TEXT, LONG_CODES, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)
    ->ArgsProduct({benchmark::CreateDenseRange(TEXT, LONG_CODES, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBits)
    ->ArgsProduct({benchmark::CreateDenseRange(TEXT, LONG_CODES, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decompress)
    ->ArgsProduct({benchmark::CreateDenseRange(TEXT, LONG_CODES, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreCheck)
    ->ArgsProduct({benchmark::CreateDenseRange(TEXT, LONG_CODES, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectSparse4GiB)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
