// encoder_test.cpp -- the tree, the code table and the exact bytes of eon files.
#include "encoder.h"
#include "engine_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

// Compresses content and answers the eon file's bytes.
bytes compress(const bytes& content) {
    scratch_folder dir;
    std::string in = dir.path("in");
    std::string out = dir.path("in.eon");
    write_file(in, content);
    operation_options quiet = quiet_options();
    EXPECT_EQ(run_operation_ex(in.c_str(), out.c_str(), OP_HUFFMAN_COMPRESS, &quiet), RESULT_OK);
    return read_file(out);
}

bytes concat(bytes a, const bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(EonFile, ExactBytesOfSmallInputs) {
    struct golden {
        const char* name;
        bytes input;
        bytes expected;
    };
    const golden cases[] = {
        {"aab",
         to_bytes("aab"),
         {0x65, 0x6F, 0x6E, 0x3B,  // "eon;"
          0x33, 0x3B,              // size 3, ";"
          0x27, 0x61, 0x27, 0x32,  // 'a' 2
          0x27, 0x62, 0x27, 0x31,  // 'b' 1
          0x0D, 0x0A,              // CR LF
          0x20}},                  // a=0 a=0 b=1, five fill bits
        {"aaabbc", to_bytes("aaabbc"),
         concat(to_bytes("eon;6;'a'3'b'2'c'1\r\n"), {0xE0, 0x80})},  // 1 1 1 00 00 | 01
        {"ab", to_bytes("ab"), concat(to_bytes("eon;2;'a'1'b'1\r\n"), {0x80})},
        // Codes adding up to a multiple of 8 bits: no byte after the last full one.
        {"eight bits", to_bytes("aaaaaaab"), concat(to_bytes("eon;8;'a'7'b'1\r\n"), {0x01})},
        // Symbol bytes that are delimiters elsewhere stay raw between the quotes.
        {"quote and CR",
         {'\'', '\'', '\r'},
         concat(to_bytes("eon;3;'\r'1'''2\r\n"), {0x20})},  // quote=0 quote=0 CR=1
    };
    for (const golden& g : cases) {
        SCOPED_TRACE(g.name);
        EXPECT_EQ(compress(g.input), g.expected);
    }
}

TEST(EonFile, EveryByteValueOnceGivesInvertedEightBitCodes) {
    bytes input;
    for (int v = 0; v < 256; ++v) input.push_back(static_cast<unsigned char>(v));
    bytes file = compress(input);
    std::string header = "eon;256;";
    for (int v = 0; v < 256; ++v) {
        header += '\'';
        header += static_cast<char>(v);
        header += "'1";
    }
    header += "\r\n";
    ASSERT_EQ(file.size(), header.size() + 256);
    EXPECT_EQ(bytes(file.begin(), file.begin() + header.size()), to_bytes(header));
    for (int v = 0; v < 256; ++v) EXPECT_EQ(file[header.size() + v], 255 - v) << v;
}

// Runs the first two stages on content, as the driver prepares them.
void build_tables(const bytes& content, encode_node tree[TREE_NODES],
                  code_entry table[SYMBOL_COUNT], int* tree_status, int* table_status) {
    for (int i = 0; i < TREE_NODES; ++i) tree[i] = {0, 0, NO_NODE, NO_NODE, NO_NODE, 0};
    for (int i = 0; i < SYMBOL_COUNT; ++i) table[i] = {};
    std::FILE* in = std::tmpfile();
    if (!content.empty()) std::fwrite(content.data(), 1, content.size(), in);
    std::rewind(in);
    *tree_status = make_tree(tree, file_member(in, 0, static_cast<std::int64_t>(content.size())));
    *table_status = *tree_status == 0 ? make_code_table(table, tree) : -99;
    std::fclose(in);
}

TEST(MakeTree, MergesLightestPairWithTiesToLowerIndex) {
    encode_node tree[TREE_NODES];
    code_entry table[SYMBOL_COUNT];
    int tree_status, table_status;

    build_tables(to_bytes("aaabbc"), tree, table, &tree_status, &table_status);
    ASSERT_EQ(tree_status, 0);
    EXPECT_EQ(tree[256].weight, 3u);
    EXPECT_EQ(tree[256].child1, 'c');
    EXPECT_EQ(tree[256].child0, 'b');
    // Leaf a and node 256 both weigh 3: the leaf has the lower index and takes bit 1.
    EXPECT_EQ(tree[257].child1, 'a');
    EXPECT_EQ(tree[257].child0, 256);
    EXPECT_EQ(tree[257].parent, NO_NODE);
    EXPECT_EQ(tree[257].weight, 6u);
    // A value that does not occur stays outside the tree.
    EXPECT_EQ(tree['d'].parent, NO_NODE);
    EXPECT_EQ(tree['d'].weight, 0u);

    bytes spaced = to_bytes("a");
    spaced.push_back(200);  // leaves that occur with many absent ones between them
    build_tables(spaced, tree, table, &tree_status, &table_status);
    ASSERT_EQ(tree_status, 0);
    EXPECT_EQ(tree[256].child1, 'a');
    EXPECT_EQ(tree[256].child0, 200);
}

TEST(MakeTree, FewerThanTwoValuesAreRefused) {
    encode_node tree[TREE_NODES];
    code_entry table[SYMBOL_COUNT];
    int tree_status, table_status;
    for (const bytes& input : {bytes{}, bytes(1000, 0), bytes(1, 'x')}) {
        SCOPED_TRACE(input.size());
        build_tables(input, tree, table, &tree_status, &table_status);
        EXPECT_EQ(tree_status, RESULT_COMPRESS_TOO_FEW_VALUES);
        EXPECT_EQ(tree[256].weight, 0u);  // no merge took place
    }
}

TEST(MakeCodeTable, CodesArePackedRootBitFirst) {
    encode_node tree[TREE_NODES];
    code_entry table[SYMBOL_COUNT];
    int tree_status, table_status;
    build_tables(to_bytes("aaabbc"), tree, table, &tree_status, &table_status);
    ASSERT_EQ(table_status, 0);
    struct expected_code {
        int value, length, first_byte, frequency;
    };
    for (expected_code e : {expected_code{'a', 1, 0x80, 3}, {'b', 2, 0x00, 2}, {'c', 2, 0x40, 1}}) {
        SCOPED_TRACE(static_cast<char>(e.value));
        EXPECT_EQ(table[e.value].code_length, e.length);
        EXPECT_EQ(table[e.value].code[0], e.first_byte);
        EXPECT_EQ(table[e.value].frequency, e.frequency);
        EXPECT_EQ(table[e.value].symbol, e.value);
    }
    EXPECT_EQ(table['d'].code_length, 0);

    // Fibonacci frequencies make a chain: value 0 and 1 get the longest codes, here 16
    // and more bits, spanning three code bytes.
    bytes chain = fibonacci_bytes(18, 1);
    build_tables(chain, tree, table, &tree_status, &table_status);
    ASSERT_EQ(table_status, 0);
    EXPECT_EQ(table[0].code_length, 17);
    EXPECT_EQ(table[1].code_length, 17);
    EXPECT_EQ(table[17].code_length, 1);
    // The two rarest values sit together at the bottom: all their bits but the last
    // agree, and no bit is set past the code's length.
    EXPECT_EQ(table[0].code[0], table[1].code[0]);
    EXPECT_EQ(table[0].code[1], table[1].code[1]);
    EXPECT_EQ(table[0].code[2] ^ table[1].code[2], 0x80);
    EXPECT_EQ(table[0].code[2] & 0x7F, 0);
}

}  // namespace
