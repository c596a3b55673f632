// decoder_test.cpp -- the header parser, the tree rebuild and the diagnostics.
#include "decoder.h"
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

TEST(ParseHeader, DamagedHeadersAreRefused) {
    std::string many = "eon;257;";
    for (int v = 0; v < 256; ++v) many += std::string("'") + static_cast<char>(v) + "'1";
    many += "'\xff'1\r\n";  // a 257th entry (repeating 255)
    std::string long_list = "eon;2;'a'1'b'1";
    long_list += std::string(LIST_WINDOW, ' ');
    struct damaged_case {
        const char* name;
        std::string text;
    };
    const damaged_case cases[] = {
        {"wrong magic", "eon:3;'a'2'b'1\r\n"},
        {"no size terminator in window", "eon;" + std::string(40, '1')},
        {"empty size", "eon;;'a'2'b'1\r\n"},
        {"size of 11 digits", "eon;00000000003;'a'2'b'1\r\n"},
        {"size above 2^31-1", "eon;2147483648;'a'2147483647'b'1\r\n"},
        {"letter in size", "eon;3x;'a'2'b'1\r\n"},
        {"empty frequency", "eon;3;'a''b'3\r\n"},
        {"frequency of 11 digits", "eon;3;'a'00000000002'b'1\r\n"},
        {"frequency above 2^31-1", "eon;2147483647;'a'2147483648'b'1\r\n"},
        {"zero frequency", "eon;3;'a'0'b'3\r\n"},
        {"letter in frequency", "eon;3;'a'2x'b'1\r\n"},
        {"missing closing quote", "eon;3;'a-2'b'1\r\n"},
        {"no CR LF", "eon;3;'a'2'b'1"},
        {"CR without LF", "eon;3;'a'2'b'1\r"},
        {"CR then other byte", "eon;3;'a'2'b'1\r\r"},
        {"no CR within list window", long_list},
        {"one entry", "eon;3;'a'3\r\n"},
        {"no entries", "eon;3;\r\n"},
        {"descending values", "eon;3;'b'2'a'1\r\n"},
        {"repeated value", "eon;3;'a'2'a'1\r\n"},
        {"sum below size", "eon;4;'a'2'b'1\r\n"},
        {"sum above size", "eon;2;'a'2'b'1\r\n"},
        {"sum beyond 32 bits", "eon;2;'a'2147483647'b'2147483647'c'4\r\n"},
        {"more than 256 entries", many},
        {"truncated in the magic", "eo"},
    };
    for (const damaged_case& c : cases) {
        SCOPED_TRACE(c.name);
        freq_entry list[SYMBOL_COUNT];
        eon_header header;
        EXPECT_EQ(parse(c.text, list, &header), RESULT_DECOMPRESS_DAMAGED);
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

}  // namespace
