// decoder_test.cpp -- the header parser, the tree rebuild, the diagnostics, and the
// checks of restored bytes: XXH3-64 as the trailer uses it, and the restore check fed
// in pieces of every shape.
#include "check_trailer.h"
#include "decoder.h"
#include "restore_check.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct list_item {
    unsigned char symbol;
    std::int32_t frequency;
};

// Rebuilds from items and answers the code (as '0'/'1' text) of every list entry.
std::vector<std::string> codes_of(const std::vector<list_item>& items, int* root_index) {
    freq_entry list[SYMBOL_COUNT] = {};
    for (std::size_t i = 0; i < items.size(); ++i) list[i] = {items[i].symbol, items[i].frequency};
    static decode_node tree[TREE_NODES];
    std::memset(tree, 0, sizeof tree);
    *root_index = rebuild_tree(list, tree, nullptr);
    std::vector<std::string> codes(items.size());
    if (*root_index < 0) return codes;
    // Walk every path from the root; a leaf's list position is its index.
    struct pending {
        const decode_node* node;
        std::string path;
    };
    std::vector<pending> stack = {{&tree[*root_index], ""}};
    while (!stack.empty()) {
        pending p = stack.back();
        stack.pop_back();
        if (p.node->child0 == nullptr) {
            codes[p.node - tree] = p.path;
            continue;
        }
        stack.push_back({p.node->child0, p.path + "0"});
        stack.push_back({p.node->child1, p.path + "1"});
    }
    return codes;
}

TEST(RebuildTree, RepeatsTheEncodersMergeOrder) {
    struct rebuild_case {
        const char* name;
        std::vector<list_item> items;
        std::vector<std::string> codes;
        int root;
    };
    const rebuild_case cases[] = {
        {"lighter on bit 1", {{10, 5}, {20, 2}}, {"0", "1"}, 256},
        {"equal weights by index", {{'A', 1}, {'B', 1}, {'C', 1}}, {"01", "00", "1"}, 257},
        {"leaf before merged node", {{1, 1}, {2, 1}, {3, 2}}, {"01", "00", "1"}, 257},
    };
    for (const rebuild_case& c : cases) {
        SCOPED_TRACE(c.name);
        int root;
        EXPECT_EQ(codes_of(c.items, &root), c.codes);
        EXPECT_EQ(root, c.root);
    }

    std::vector<list_item> all;
    for (int v = 0; v < 256; ++v) all.push_back({static_cast<unsigned char>(v), 1});
    int root;
    std::vector<std::string> codes = codes_of(all, &root);
    EXPECT_EQ(root, 510);
    for (int v = 0; v < 256; ++v) {
        std::string inverted;
        for (int bit = 7; bit >= 0; --bit) inverted += ((255 - v) >> bit & 1) ? '1' : '0';
        EXPECT_EQ(codes[v], inverted) << v;
    }
}

TEST(RebuildTree, ListsWithoutAPairEndWithoutATree) {
    int root;
    codes_of({}, &root);
    EXPECT_EQ(root, -1);
    codes_of({{'x', 9}}, &root);
    EXPECT_EQ(root, -1);
    decode_node tree[TREE_NODES] = {};
    EXPECT_EQ(rebuild_tree(nullptr, tree, nullptr), -1);
}

TEST(RebuildTree, ListingHasOneLinePerEntry) {
    freq_entry list[SYMBOL_COUNT] = {{65, 3}, {66, 1}};
    decode_node tree[TREE_NODES] = {};
    std::FILE* out = std::tmpfile();
    rebuild_tree(list, tree, out);
    EXPECT_EQ(stream_contents(out), to_bytes("65 3 \n66 1 \n"));
    std::fclose(out);
}

int parse(const std::string& text, freq_entry list[SYMBOL_COUNT], eon_header* header) {
    return parse_eon_header(reinterpret_cast<const unsigned char*>(text.data()), text.size(), list,
                            header);
}

TEST(ParseHeader, EntriesAreTakenByPosition) {
    // Byte values that are delimiters elsewhere: zero, CR, quote, ";" and a digit.
    static const char literal[] = "eon;11;'\0'1'\r'1'''2'7'3';'4\r\nXY";
    std::string with_zero(literal, sizeof literal - 1);
    freq_entry list[SYMBOL_COUNT];
    eon_header header;
    ASSERT_EQ(parse(with_zero, list, &header), 0);
    const list_item expected[] = {{0, 1}, {'\r', 1}, {'\'', 2}, {'7', 3}, {';', 4}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list[i].symbol, expected[i].symbol) << i;
        EXPECT_EQ(list[i].frequency, expected[i].frequency) << i;
    }
    EXPECT_EQ(list[5].frequency, 0);
    EXPECT_EQ(header.uncompressed_size, 11);
    EXPECT_EQ(header.entry_count, 5);
    EXPECT_EQ(header.stream_offset, static_cast<std::int64_t>(with_zero.size()) - 2);

    // The list's own CR follows an entry for CR itself.
    ASSERT_EQ(parse("eon;3;'\n'2'\r'1\r\n", list, &header), 0);
    EXPECT_EQ(list[1].symbol, '\r');
    EXPECT_EQ(header.stream_offset, 16);
}

// A header is damaged where a check fails; where the bytes end before one could be
// made, it is incomplete (a stream may bring the rest), unless a window's limit was
// reached first.
TEST(ParseHeader, DamagedHeadersAreRefused) {
    std::string many = "eon;257;";
    for (int v = 0; v < 256; ++v) many += std::string("'") + static_cast<char>(v) + "'1";
    many += "'\xff'1\r\n";  // a 257th entry (repeating 255)
    std::string long_list = "eon;2;'a'1'b'1";
    long_list += std::string(LIST_WINDOW, ' ');
    const int damaged = RESULT_DECOMPRESS_DAMAGED;
    const int incomplete = HEADER_INCOMPLETE;
    struct damaged_case {
        const char* name;
        std::string text;
        int expected;
    };
    const damaged_case cases[] = {
        {"wrong magic", "eon:3;'a'2'b'1\r\n", damaged},
        {"no size terminator in window", "eon;" + std::string(40, '1'), damaged},
        {"empty size", "eon;;'a'2'b'1\r\n", damaged},
        {"size of 11 digits", "eon;00000000003;'a'2'b'1\r\n", damaged},
        {"size above 2^31-1", "eon;2147483648;'a'2147483647'b'1\r\n", damaged},
        {"letter in size", "eon;3x;'a'2'b'1\r\n", damaged},
        {"empty frequency", "eon;3;'a''b'3\r\n", damaged},
        {"frequency of 11 digits", "eon;3;'a'00000000002'b'1\r\n", damaged},
        {"frequency above 2^31-1", "eon;2147483647;'a'2147483648'b'1\r\n", damaged},
        {"zero frequency", "eon;3;'a'0'b'3\r\n", damaged},
        {"letter in frequency", "eon;3;'a'2x'b'1\r\n", damaged},
        {"missing closing quote", "eon;3;'a-2'b'1\r\n", damaged},
        {"no CR LF", "eon;3;'a'2'b'1", incomplete},
        {"CR without LF", "eon;3;'a'2'b'1\r", incomplete},
        {"CR then other byte", "eon;3;'a'2'b'1\r\r", damaged},
        {"no CR within list window", long_list, damaged},
        {"one entry", "eon;3;'a'3\r\n", damaged},
        {"no entries", "eon;3;\r\n", damaged},
        {"descending values", "eon;3;'b'2'a'1\r\n", damaged},
        {"repeated value", "eon;3;'a'2'a'1\r\n", damaged},
        {"sum below size", "eon;4;'a'2'b'1\r\n", damaged},
        {"sum above size", "eon;2;'a'2'b'1\r\n", damaged},
        {"sum beyond 32 bits", "eon;2;'a'2147483647'b'2147483647'c'4\r\n", damaged},
        {"more than 256 entries", many, damaged},
        {"truncated in the magic", "eo", incomplete},
        {"cut in the size", "eon;12", incomplete},
        {"cut after the size", "eon;12;", incomplete},
        {"cut in an entry", "eon;3;'a", incomplete},
        {"cut in a frequency", "eon;3;'a'2'b'", incomplete},
        {"cut with 10 digits, an 11th may follow", "eon;0000000003", incomplete},
        {"11 digits are never a size", "eon;00000000003", damaged},
        {"a size window's worth of digits", "eon;" + std::string(32, '1'), damaged},
    };
    for (const damaged_case& c : cases) {
        SCOPED_TRACE(c.name);
        freq_entry list[SYMBOL_COUNT];
        eon_header header;
        EXPECT_EQ(parse(c.text, list, &header), c.expected);
    }
}

TEST(Diagnostics, DecompressionWritesTableThenListing) {
    scratch_folder dir;
    std::string out = dir.path("aab");
    testing::internal::CaptureStdout();
    int result = run_operation(EON_TEST_DATA "/aab.eon", out.c_str(), OP_HUFFMAN_DECOMPRESS);
    std::string captured = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, RESULT_OK);
    EXPECT_EQ(to_bytes(captured), read_file(EON_TEST_DATA "/aab.stdout.exact"));
    EXPECT_EQ(read_file(out), to_bytes("aab"));
}

TEST(Diagnostics, OpenFailuresSayFileCannotBeOpened) {
    scratch_folder dir;
    const bytes message = to_bytes("ファイルが開けません\n");
    static_assert(sizeof("ファイルが開けません") == 21, "texts are code page 932 bytes");
    for (int type : {OP_HUFFMAN_COMPRESS, OP_HUFFMAN_DECOMPRESS}) {
        SCOPED_TRACE(type);
        std::FILE* diagnostics = std::tmpfile();
        operation_options options = default_operation_options();
        options.diagnostics = diagnostics;
        int result = run_operation_ex(dir.path("missing").c_str(), dir.path("out").c_str(), type,
                                      &options);
        EXPECT_EQ(result, type == OP_HUFFMAN_COMPRESS ? RESULT_COMPRESS_OPEN_FAILED
                                                      : RESULT_DECOMPRESS_OPEN_FAILED);
        EXPECT_EQ(stream_contents(diagnostics), message);
        std::fclose(diagnostics);
    }
}

// XXH3-64 with seed 0: the empty input's value is xxHash's published one, and the
// running hash (the AVX2 loop where the processor has it) gives the one-shot value
// (SSE2) whatever the pieces.
TEST(CheckHash, RunningHashEqualsOneShotWhateverThePieces) {
    EXPECT_EQ(check_hash("", 0), 0x2D06800538D394C2u);
    bytes data = random_bytes(3 * 1024 * 1024 + 17, 31);
    const std::size_t pieces[] = {1, 7, 63, 64, 65, 240, 1000, 1024, 4096, 65536, 262144};
    for (std::size_t length : {std::size_t(0), std::size_t(100), std::size_t(239), std::size_t(241),
                               std::size_t(1025), data.size()}) {
        SCOPED_TRACE(length);
        std::uint64_t whole = check_hash(data.data(), length);
        for (std::size_t piece : pieces) {
            check_hasher hasher;
            check_hash_begin(&hasher);
            for (std::size_t at = 0; at < length; at += piece) {
                check_hash_add(&hasher, data.data() + at, std::min(piece, length - at));
            }
            EXPECT_EQ(check_hash_end(&hasher), whole) << "pieces of " << piece;
        }
    }
}

// The restore check fed the same bytes in pieces of every shape: one piece across
// several chunk starts, a byte at a time, and pieces that end one byte before or
// after a chunk start. Where each chunk's codes start is placed by code lengths
// from whichever end of a piece is nearer; every split must place them alike.
TEST(RestoreCheck, ChunkStartsAreFoundWhateverThePieces) {
    const std::uint32_t chunk = CHECK_MIN_CHUNK_BYTES;
    // Codes of 1 to 4 bits: a 1, b 2, c 3, d 4, e 4.
    freq_entry list[SYMBOL_COUNT] = {{'a', 16}, {'b', 8}, {'c', 4}, {'d', 2}, {'e', 2}};
    decode_node tree[TREE_NODES] = {};
    int root = rebuild_tree(list, tree, nullptr);
    ASSERT_GE(root, 0);
    int length_of[SYMBOL_COUNT];
    code_lengths(&tree[root], length_of);
    ASSERT_EQ(length_of['a'], 1);
    ASSERT_EQ(length_of['e'], 4);
    bytes data = random_bytes(3 * chunk + 1000, 5, 5);
    for (unsigned char& b : data) b = static_cast<unsigned char>('a' + b);
    // What a writer records: each chunk's first bit and checksum.
    check_trailer trailer;
    const unsigned char header[] = "eon;";
    ASSERT_TRUE(
        begin_check_trailer(&trailer, static_cast<std::int64_t>(data.size()), chunk, header, 4));
    std::vector<std::int64_t> bit_at(data.size() + 1, 0);  // stream bit before byte i
    for (std::size_t i = 0; i < data.size(); ++i) bit_at[i + 1] = bit_at[i] + length_of[data[i]];
    for (std::uint32_t k = 0; k < trailer.chunk_count; ++k) {
        std::size_t from = std::size_t(k) * chunk;
        std::size_t to = std::min(from + chunk, data.size());
        set_chunk_entry(&trailer, k, static_cast<std::uint64_t>(bit_at[from]),
                        check_hash(data.data() + from, to - from));
    }
    // Splits: where each piece ends.
    std::vector<std::pair<std::string, std::vector<std::size_t>>> splits;
    splits.push_back({"one piece", {data.size()}});
    std::vector<std::size_t> ends;
    for (std::size_t i = 1; i <= 5000; ++i) ends.push_back(i);  // bytes one by one, then
    ends.push_back(data.size());                                // the rest at once
    splits.push_back({"first bytes one by one", ends});
    for (int off : {-1, 1}) {
        ends.clear();
        for (std::uint32_t k = 1; k < trailer.chunk_count; ++k) ends.push_back(k * chunk + off);
        ends.push_back(data.size());
        splits.push_back({off < 0 ? "a byte before each start" : "a byte after each start", ends});
    }
    ends.clear();
    for (std::size_t at = 40000; at < data.size(); at += 40000) ends.push_back(at);
    ends.push_back(data.size());
    splits.push_back({"pieces of 40000", ends});

    restore_check* check = new restore_check;
    for (const auto& split : splits) {
        SCOPED_TRACE(split.first);
        for (int wrong = -1; wrong < static_cast<int>(trailer.chunk_count); ++wrong) {
            SCOPED_TRACE(wrong < 0 ? std::string("as written")
                                   : "chunk " + std::to_string(wrong) + " recorded a bit later");
            check_trailer changed = trailer;
            bytes copy(trailer.bytes, trailer.bytes + trailer.length);
            changed.bytes = copy.data();
            if (wrong == 0) continue;  // chunk 0 at bit 0 is the reader's to check
            if (wrong > 0) {
                std::uint64_t offset = chunk_bit_offset(trailer, static_cast<std::uint32_t>(wrong));
                set_chunk_entry(&changed, static_cast<std::uint32_t>(wrong), offset + 1,
                                chunk_checksum(trailer, static_cast<std::uint32_t>(wrong)));
            }
            begin_restore_check(check, &changed, list, &tree[root],
                                static_cast<std::int64_t>(data.size()));
            int result = 0;
            std::size_t from = 0;
            for (std::size_t to : split.second) {
                result = check_restored(check, data.data() + from, to - from, bit_at[from],
                                        bit_at[to]);
                if (result != 0) break;
                from = to;
            }
            if (result == 0) result = finish_restore_check(check);
            EXPECT_EQ(result, wrong < 0 ? 0 : RESULT_DECOMPRESS_CHECK_FAILED);
        }
    }
    delete check;
    free_check_trailer(&trailer);
}

// Without a trailer: the counts, whatever the pieces; a byte value more or less is
// told, bytes in another order are not (the counts cannot see order).
TEST(RestoreCheck, ByteCountsMustMatchTheHeader) {
    freq_entry list[SYMBOL_COUNT] = {{'a', 3}, {'b', 2}, {'c', 1}};
    decode_node tree[TREE_NODES] = {};
    int root = rebuild_tree(list, tree, nullptr);
    struct count_case {
        const char* name;
        const char* bytes;
        int expected;
    };
    const count_case cases[] = {
        {"as the header says", "abacab", 0},
        {"in another order", "cbbaaa", 0},
        {"one b for an a", "bbacab", RESULT_DECOMPRESS_CHECK_FAILED},
        {"a value not in the list", "abacax", RESULT_DECOMPRESS_CHECK_FAILED},
    };
    restore_check* check = new restore_check;
    for (const count_case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t piece : {std::size_t(1), std::size_t(4), std::size_t(6)}) {
            begin_restore_check(check, nullptr, list, &tree[root], 6);
            for (std::size_t at = 0; at < 6; at += piece) {
                ASSERT_EQ(
                    check_restored(check, reinterpret_cast<const unsigned char*>(c.bytes) + at,
                                   std::min<std::size_t>(piece, 6 - at), 0, 0),
                    0);
            }
            EXPECT_EQ(finish_restore_check(check), c.expected) << "pieces of " << piece;
        }
    }
    delete check;
}

}  // namespace
