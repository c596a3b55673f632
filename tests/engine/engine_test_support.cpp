// engine_test_support.cpp -- the shared helpers of the engine test files.
#include "engine_test_support.h"

#include "decoder.h"
#include "restore_check.h"

#include <algorithm>
#include <cstdio>

namespace {

// Up to AROUND bytes on each side of offset, in hex, the byte at offset in [ ].
std::string bytes_around(const bytes& data, std::size_t offset) {
    constexpr std::size_t AROUND = 8;
    std::size_t from = offset > AROUND ? offset - AROUND : 0;
    std::size_t to = std::min(data.size(), offset + AROUND + 1);
    std::string text = "@" + std::to_string(from) + ":";
    for (std::size_t i = from; i < to; ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, i == offset ? " [%02x]" : " %02x", data[i]);
        text += hex;
    }
    if (offset >= data.size()) text += " [end]";
    return text;
}

}  // namespace

testing::AssertionResult same_bytes(const bytes& got, const bytes& expected) {
    if (got == expected) return testing::AssertionSuccess();
    std::size_t shorter = std::min(got.size(), expected.size());
    std::size_t at = static_cast<std::size_t>(
        std::mismatch(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(shorter),
                      expected.begin())
            .first -
        got.begin());
    return testing::AssertionFailure()
           << got.size() << " bytes, expected " << expected.size() << "; first difference at "
           << "offset " << at << "\n  got:      " << bytes_around(got, at)
           << "\n  expected: " << bytes_around(expected, at);
}

operation_options quiet_options() {
    operation_options options = default_operation_options();
    options.diagnostics = nullptr;
    return options;
}

std::string compress_into(const scratch_folder& dir, const bytes& input) {
    std::string in = dir.path("input");
    std::string eon = dir.path("input.eon");
    write_file(in, input);
    operation_options quiet = quiet_options();
    EXPECT_EQ(run_operation_ex(in.c_str(), eon.c_str(), OP_HUFFMAN_COMPRESS, &quiet), RESULT_OK);
    return eon;
}

bytes compress_bytes(const bytes& input, std::uint32_t check_chunk_bytes) {
    scratch_folder dir;
    std::string in = dir.path("input");
    std::string eon = dir.path("input.eon");
    write_file(in, input);
    operation_options quiet = quiet_options();
    operation_context context = make_operation_context(&quiet);
    context.options.write_check = check_chunk_bytes != 0;
    if (check_chunk_bytes != 0) context.check_chunk_bytes = check_chunk_bytes;
    EXPECT_EQ(compression_huffman(in.c_str(), eon.c_str(), &context), RESULT_OK);
    return read_file(eon);
}

std::vector<std::int64_t> value_counts(const bytes& content) {
    std::vector<std::int64_t> counts(SYMBOL_COUNT, 0);
    for (unsigned char b : content) ++counts[b];
    return counts;
}

decoded decode_file(const std::string& eon, bool plain_only) {
    decoded result = {-100, {}, {}};
    std::FILE* in = std::fopen(eon.c_str(), "rb");
    if (in == nullptr) return result;
    bytes head(HEADER_READ_BYTES);
    std::size_t got = std::fread(head.data(), 1, head.size(), in);
    freq_entry list[SYMBOL_COUNT];
    eon_header header;
    result.status = parse_eon_header(head.data(), got, list, &header);
    if (result.status == 0) {
        static decode_node tree[TREE_NODES];
        for (decode_node& node : tree) node = {};
        int root = rebuild_tree(list, tree, nullptr);
        std::fseek(in, static_cast<long>(header.stream_offset), SEEK_SET);
        std::FILE* out = std::tmpfile();
        static restore_check check;
        begin_restore_check(&check, nullptr, list, &tree[root], header.uncompressed_size);
        result.status = decode_bits(in, &tree[root], out, header.uncompressed_size, nullptr,
                                    plain_only, &check);
        result.output = stream_contents(out);
        std::fclose(out);
        for (int v = 0; v < SYMBOL_COUNT; ++v) result.counted.push_back(restored_count(&check, v));
    }
    std::fclose(in);
    return result;
}

void change_input(void* context, std::int64_t done, std::int64_t total) {
    auto* change = static_cast<change_between_passes*>(context);
    if (!change->done && done * 2 > total) {
        write_file(change->path, change->replacement);
        change->done = true;
    }
}
