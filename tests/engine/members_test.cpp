// members_test.cpp -- inputs cut into members: where the bounds fall (around runs of
// one value, at the end of the input, at the largest member), the same bytes from a
// file and from a stream, into a file and into a stream, on every thread count, and
// a file of more than 2 GiB through the wizard's entry.
//
// The members are found the way a reader finds them, without decoding: the header's
// frequencies give the stream's length, a trailer follows where its start magic
// stands. Each member is then restored alone by the engine's reader, which knows one
// member at a time.
#include "check_trailer.h"
#include "decoder.h"
#include "encoder.h"
#include "engine_internal.h"
#include "engine_test_support.h"
#include "test_support.h"
#include "work_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// How one compression is run: through the context, where tests choose the limits.
struct settings {
    int threads = 1;
    bool check = true;
    std::int64_t member_size = 0;         // the option; 0: the default
    std::int64_t largest = 0;             // the context's largest member; 0: the format's
    std::uint32_t chunk_bytes = 1 << 16;  // the check trailer's chunk: the smallest
    bool from_stream = false;             // the input through input_stream
    bool to_stream = false;               // the output through output_stream
};

struct compressed {
    int status;
    bytes eon;
    operation_report report;
};

compressed compress_with(const bytes& input, const settings& how) {
    scratch_folder dir;
    std::string in = dir.path("in");
    std::string out = dir.path("in.eon");
    write_file(in, input);
    operation_options options = quiet_options();
    compressed result = {};
    options.report = &result.report;
    options.threads = how.threads;
    options.write_check = how.check;
    options.member_size = how.member_size;
    std::FILE* input_stream = nullptr;
    std::FILE* output_stream = nullptr;
    if (how.from_stream) {
        // A stream read from where it stands: a byte before it is not the input's.
        input_stream = std::tmpfile();
        std::fputc('#', input_stream);
        if (!input.empty()) std::fwrite(input.data(), 1, input.size(), input_stream);
        std::fseek(input_stream, 1, SEEK_SET);
        options.input_stream = input_stream;
    }
    if (how.to_stream) {
        output_stream = std::tmpfile();
        options.output_stream = output_stream;
    }
    operation_context context = make_operation_context(&options);
    context.check_chunk_bytes = how.chunk_bytes;
    if (how.largest > 0) context.largest_member = how.largest;
    result.status = compression_huffman(in.c_str(), out.c_str(), &context);
    result.eon = how.to_stream ? stream_contents(output_stream) : read_file(out);
    if (input_stream != nullptr) std::fclose(input_stream);
    if (output_stream != nullptr) std::fclose(output_stream);
    return result;
}

// One member as a reader finds it.
struct member_span {
    std::size_t offset;
    std::size_t length;
    std::int64_t size;  // its size field
    bool checked;       // a trailer follows its stream
};

// Walks the members by their headers; a file that does not walk to its end fails.
std::vector<member_span> walk_members(const bytes& eon) {
    std::vector<member_span> members;
    std::size_t at = 0;
    while (at < eon.size()) {
        freq_entry list[SYMBOL_COUNT];
        eon_header header;
        std::size_t head = std::min<std::size_t>(HEADER_READ_BYTES, eon.size() - at);
        if (parse_eon_header(eon.data() + at, head, list, &header) != 0) {
            ADD_FAILURE() << "no member header at offset " << at;
            return members;
        }
        decode_node tree[TREE_NODES] = {};
        int root = rebuild_tree(list, tree, nullptr);
        std::size_t end = at + static_cast<std::size_t>(header.stream_offset) +
                          static_cast<std::size_t>(stream_bytes_for(&tree[root], list));
        bool checked = end + CHECK_MAGIC_BYTES <= eon.size() &&
                       std::memcmp(eon.data() + end, CHECK_START_MAGIC, CHECK_MAGIC_BYTES) == 0;
        if (checked) {
            std::uint32_t count = 0;
            std::memcpy(&count, eon.data() + end + 16, 4);  // little-endian, as on x86
            end += static_cast<std::size_t>(check_trailer_bytes(count));
        }
        if (end > eon.size()) {
            ADD_FAILURE() << "the member at offset " << at << " runs past the file's end";
            return members;
        }
        members.push_back({at, end - at, header.uncompressed_size, checked});
        at = end;
    }
    return members;
}

// Each member restored alone, one after another, checking each trailer.
bytes restore_members(const bytes& eon, const std::vector<member_span>& members) {
    bytes whole;
    for (const member_span& m : members) {
        scratch_folder dir;
        std::string in = dir.path("member.eon");
        std::string out = dir.path("member");
        write_file(in, bytes(eon.begin() + static_cast<std::ptrdiff_t>(m.offset),
                             eon.begin() + static_cast<std::ptrdiff_t>(m.offset + m.length)));
        operation_options options = quiet_options();
        operation_report report = {};
        options.report = &report;
        EXPECT_EQ(run_operation_ex(in.c_str(), out.c_str(), OP_HUFFMAN_DECOMPRESS, &options),
                  RESULT_OK);
        EXPECT_EQ(report.check_verified, m.checked);
        bytes part = read_file(out);
        whole.insert(whole.end(), part.begin(), part.end());
    }
    return whole;
}

std::vector<std::int64_t> sizes_of(const std::vector<member_span>& members) {
    std::vector<std::int64_t> sizes;
    for (const member_span& m : members) sizes.push_back(m.size);
    return sizes;
}

bytes repeated(const std::string& text, int times) {
    std::string b;
    for (int i = 0; i < times; ++i) b += text;
    return to_bytes(b);
}

bytes joined(std::initializer_list<bytes> parts) {
    bytes b;
    for (const bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

bytes run_of(char value, int length) {
    return bytes(static_cast<std::size_t>(length), static_cast<unsigned char>(value));
}

TEST(Members, BoundsMoveAroundRunsOfOneValue) {
    // Members of 10 bytes, none larger than 40.
    struct bounds_case {
        const char* name;
        bytes input;
        int expected;                     // the result
        std::vector<std::int64_t> sizes;  // the members' sizes when it is 0
    };
    // clang-format off
    const bounds_case cases[] = {
        {"two values throughout",           repeated("ab", 13),                                   RESULT_OK, {10, 10, 6}},
        {"one member, shorter than the size", repeated("ab", 3),                                  RESULT_OK, {6}},
        {"ends in one value: joins the member before", joined({repeated("ab", 5), run_of('c', 3)}), RESULT_OK, {13}},
        {"ends exactly at a member's size", repeated("ab", 10),                                   RESULT_OK, {10, 10}},
        {"a run opens the member after it", joined({repeated("ab", 5), run_of('z', 25), repeated("cd", 6)}), RESULT_OK, {10, 35, 2}},
        {"a run first",                     joined({run_of('z', 15), repeated("ab", 10)}),        RESULT_OK, {25, 10}},
        {"a run as long as a member holds", joined({repeated("ab", 5), run_of('z', 39), repeated("c", 1)}), RESULT_OK, {10, 40}},
        {"a run longer than a member holds", joined({repeated("ab", 5), run_of('z', 40), repeated("cd", 1)}), RESULT_COMPRESS_RUN_TOO_LONG, {}},
        {"a long run first",                joined({run_of('z', 45), repeated("ab", 2)}),         RESULT_COMPRESS_RUN_TOO_LONG, {}},
        {"a long run at the end: cut before the last other byte", joined({repeated("ab", 5), run_of('z', 35)}), RESULT_OK, {9, 36}},
        {"a run at the end that no cut leaves room for", joined({repeated("ab", 5), run_of('z', 40)}), RESULT_COMPRESS_RUN_TOO_LONG, {}},
        {"no cut leaves two values before the run", joined({run_of('a', 9), repeated("b", 1), run_of('z', 35)}), RESULT_COMPRESS_RUN_TOO_LONG, {}},
        {"one value only",                  run_of('z', 100),                                     RESULT_COMPRESS_TOO_FEW_VALUES, {}},
        {"empty",                           {},                                                   RESULT_COMPRESS_TOO_FEW_VALUES, {}},
    };
    // clang-format on
    for (const bounds_case& c : cases) {
        for (bool from_stream : {false, true}) {
            for (int threads : {1, 3}) {
                SCOPED_TRACE(std::string(c.name) +
                             (from_stream ? ", from a stream" : ", from a file") + ", " +
                             std::to_string(threads) + " threads");
                settings how;
                how.member_size = 10;
                how.largest = 40;
                how.from_stream = from_stream;
                how.threads = threads;
                compressed got = compress_with(c.input, how);
                ASSERT_EQ(got.status, c.expected);
                if (c.expected != RESULT_OK) {
                    EXPECT_TRUE(got.eon.empty());
                    continue;
                }
                std::vector<member_span> members = walk_members(got.eon);
                EXPECT_EQ(sizes_of(members), c.sizes);
                EXPECT_TRUE(same_bytes(restore_members(got.eon, members), c.input));
                EXPECT_EQ(got.report.members, static_cast<std::int64_t>(c.sizes.size()));
                EXPECT_EQ(got.report.input_bytes, static_cast<std::int64_t>(c.input.size()));
                EXPECT_EQ(got.report.output_bytes, static_cast<std::int64_t>(got.eon.size()));
            }
        }
    }
}

TEST(Members, EveryWayInAndOutGivesTheSameBytes) {
    // Text, a run of one value across two members' worth, and rare bytes: members of
    // several chunks, one opened by the run, coded on the workers or on one thread.
    bytes input = joined({text_like_bytes(500000, 31), run_of('\0', 700000), fibonacci_bytes(17, 5),
                          text_like_bytes(300000, 32)});
    for (bool check : {true, false}) {
        settings how;
        how.check = check;
        how.member_size = 300000;
        compressed one = compress_with(input, how);
        ASSERT_EQ(one.status, RESULT_OK);
        std::vector<member_span> members = walk_members(one.eon);
        ASSERT_GE(members.size(), 4u);
        EXPECT_TRUE(same_bytes(restore_members(one.eon, members), input));
        for (const member_span& m : members) EXPECT_EQ(m.checked, check);
        for (int threads : {1, 2, 3, 16}) {
            for (int way = 0; way < 4; ++way) {
                bool refuse_threads = threads == 16 && way == 3;
                SCOPED_TRACE(std::to_string(threads) + " threads, from a " +
                             (way & 1 ? "stream" : "file") + " into a " +
                             (way & 2 ? "stream" : "file") + (check ? ", checked" : "") +
                             (refuse_threads ? ", every thread refused" : ""));
                how.threads = threads;
                how.from_stream = (way & 1) != 0;
                how.to_stream = (way & 2) != 0;
                if (refuse_threads) fail_thread_start_in(0);
                compressed got = compress_with(input, how);
                fail_thread_start_in(-1);
                ASSERT_EQ(got.status, RESULT_OK);
                EXPECT_TRUE(same_bytes(got.eon, one.eon));
                EXPECT_EQ(got.report.members, static_cast<std::int64_t>(members.size()));
                EXPECT_EQ(got.report.input_bytes, static_cast<std::int64_t>(input.size()));
                EXPECT_EQ(got.report.output_bytes, static_cast<std::int64_t>(one.eon.size()));
                EXPECT_EQ(got.report.check_present, check);
            }
        }
    }
}

TEST(Members, ChunksOutgrowingTheirSlotGoIntoAStreamInOrder) {
    // Four values take half, a quarter, an eighth and a sixteenth of the input, and
    // the other 252 share the rest, in one chunk of their own: their codes take about
    // twelve bits a byte, more than a slot holds, so no worker codes that chunk whole.
    // A rare value early on makes the chunk start inside a byte.
    bytes input = joined({run_of('a', 8 << 16), run_of('b', 4 << 16), run_of('c', 2 << 16),
                          run_of('d', 1 << 16), random_bytes(1 << 16, 41, 252)});
    for (std::size_t i = 15 << 16; i < input.size(); ++i) {
        input[i] = static_cast<unsigned char>('e' + input[i]);
    }
    input[100] = 'e';
    settings how;
    compressed one = compress_with(input, how);
    ASSERT_EQ(one.status, RESULT_OK);
    std::vector<member_span> members = walk_members(one.eon);
    ASSERT_EQ(members.size(), 1u);
    std::uint64_t start = 0;  // the rare chunk's first bit, from its trailer entry
    std::size_t trailer = one.eon.size() - static_cast<std::size_t>(check_trailer_bytes(16));
    std::memcpy(&start, one.eon.data() + trailer + CHECK_START_BYTES + 15 * CHECK_ENTRY_BYTES, 8);
    EXPECT_NE(start % 8, 0u);
    for (bool to_stream : {false, true}) {
        SCOPED_TRACE(to_stream ? "into a stream" : "into a file");
        how.threads = 3;
        how.to_stream = to_stream;
        compressed got = compress_with(input, how);
        ASSERT_EQ(got.status, RESULT_OK);
        EXPECT_TRUE(same_bytes(got.eon, one.eon));
    }
    EXPECT_TRUE(same_bytes(restore_members(one.eon, members), input));
}

// From memory into memory (what eon_throughput --memory measures): the bytes of the
// file path on every thread count, restored from memory with either check, damage
// found, and a sink too small for them a failed write.
TEST(Members, InMemoryMakesTheFilesBytes) {
    // The second input's rare chunk has codes of about twelve bits a byte: more than a
    // slot holds, so that its worker writes part of it itself.
    bytes outgrowing = joined({run_of('a', 8 << 16), run_of('b', 4 << 16), run_of('c', 2 << 16),
                               run_of('d', 1 << 16), random_bytes(1 << 16, 41, 252)});
    for (std::size_t i = 15 << 16; i < outgrowing.size(); ++i) {
        outgrowing[i] = static_cast<unsigned char>('e' + outgrowing[i]);
    }
    const bytes inputs[] = {text_like_bytes(600000, 12), outgrowing};
    for (const bytes& input : inputs) {
        for (std::uint32_t chunk_bytes : {0u, 1u << 16}) {
            bytes expected = compress_bytes(input, chunk_bytes);
            for (int threads : {1, 2, 3, 16}) {
                SCOPED_TRACE(std::to_string(input.size()) + " bytes, " + std::to_string(threads) +
                             " threads" + (chunk_bytes != 0 ? ", checked" : ""));
                operation_options quiet = quiet_options();
                quiet.threads = threads;
                operation_context context = make_operation_context(&quiet);
                context.options.write_check = chunk_bytes != 0;
                if (chunk_bytes != 0) context.check_chunk_bytes = chunk_bytes;
                // Smaller chunks for the file without the trailer too, so that it has
                // several for the workers.
                if (chunk_bytes == 0) context.check_chunk_bytes = 1u << 16;
                bytes packed(expected.size() + 100);
                output_sink sink = memory_sink(packed.data(),
                                               static_cast<std::int64_t>(packed.size()), false);
                ASSERT_EQ(compress_memory(input.data(), static_cast<std::int64_t>(input.size()),
                                          &sink, &context),
                          RESULT_OK);
                packed.resize(static_cast<std::size_t>(sink.offset));
                EXPECT_TRUE(same_bytes(packed, expected));

                operation_context restoring = make_operation_context(&quiet);
                EXPECT_EQ(restore_memory(packed.data(), sink.offset, &restoring), RESULT_OK);
                bytes damaged = packed;
                damaged[damaged.size() / 2] ^= 0x10;
                EXPECT_EQ(restore_memory(damaged.data(), sink.offset, &restoring),
                          RESULT_DECOMPRESS_CHECK_FAILED);

                output_sink small = memory_sink(packed.data(), sink.offset - 1, false);
                context.work_done = 0;
                EXPECT_EQ(compress_memory(input.data(), static_cast<std::int64_t>(input.size()),
                                          &small, &context),
                          RESULT_COMPRESS_WRITE_FAILED);
            }
        }
    }
}

// A joined file whose members are restored one after another on the same workers,
// kept from member to member, and their buffers with them: chunks of the trailer,
// then stretches of a member without it (longer slots), then a member of fewer
// chunks (fewer workers), from a file and from a pipe, the bytes of one thread.
TEST(Members, AJoinedFileRestoresOnOneSetOfWorkers) {
    const bytes parts[] = {text_like_bytes(600000, 51), text_like_bytes(900000, 52),
                           text_like_bytes(200000, 53)};
    bytes eon = joined({compress_bytes(parts[0], 1u << 16), compress_bytes(parts[1]),
                        compress_bytes(parts[2], 1u << 16)});
    bytes expected = joined({parts[0], parts[1], parts[2]});
    for (int threads : {1, 2, 3, 16}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        scratch_folder dir;
        write_file(dir.path("joined.eon"), eon);
        operation_options options = quiet_options();
        operation_report report = {};
        options.report = &report;
        options.threads = threads;
        EXPECT_EQ(run_operation_ex(dir.path("joined.eon").c_str(), dir.path("joined").c_str(),
                                   OP_HUFFMAN_DECOMPRESS, &options),
                  RESULT_OK);
        EXPECT_EQ(report.members, 3);
        EXPECT_TRUE(same_bytes(read_file(dir.path("joined")), expected));
        piped_restore piped = restore_from_pipe(eon, threads, 1u << 16);
        EXPECT_EQ(piped.status, RESULT_OK);
        EXPECT_TRUE(same_bytes(piped.output, expected));
    }
}

// The one test past 2^31 bytes: a sparse file, so that only what it holds is on disk.
// Its first member, 2 GiB of restored data, is checked without writing it: chunk by
// chunk against the trailer, whose first checksum is compared with the input's.
TEST(Members, TheWizardWritesAFileOf2GiBAsCheckedMembers) {
    scratch_folder dir;
    std::string in = dir.path("huge");
    std::string eon = dir.path("huge.eon");
    const std::int64_t size = (std::int64_t(1) << 31) + 2;
    write_file(in, to_bytes("ab"));
    fs::resize_file(in, static_cast<std::uintmax_t>(size - 2));
    {
        std::FILE* tail = std::fopen(in.c_str(), "ab");
        ASSERT_NE(tail, nullptr);
        std::fputs("cd", tail);
        std::fclose(tail);
    }
    ASSERT_EQ(run_operation(in.c_str(), eon.c_str(), OP_HUFFMAN_COMPRESS), RESULT_OK);

    // The members by their headers, read from the file at their offsets.
    std::FILE* file = std::fopen(eon.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    auto read_at_offset = [file](std::int64_t offset, std::size_t n) {
        bytes b(n);
        fseeko(file, static_cast<off_t>(offset), SEEK_SET);
        b.resize(std::fread(b.data(), 1, n, file));
        return b;
    };
    std::vector<std::int64_t> sizes;
    std::vector<std::int64_t> offsets;
    bytes second;  // the second member's bytes
    std::int64_t eon_bytes = static_cast<std::int64_t>(fs::file_size(eon));
    std::uint64_t first_chunk_sum = 0;
    for (std::int64_t at = 0; at < eon_bytes && sizes.size() < 3;) {
        bytes head = read_at_offset(at, HEADER_READ_BYTES);
        freq_entry list[SYMBOL_COUNT];
        eon_header header;
        ASSERT_EQ(parse_eon_header(head.data(), head.size(), list, &header), 0);
        decode_node tree[TREE_NODES] = {};
        int root = rebuild_tree(list, tree, nullptr);
        std::int64_t stream_end = at + header.stream_offset + stream_bytes_for(&tree[root], list);
        bytes start = read_at_offset(stream_end, CHECK_START_BYTES + CHECK_ENTRY_BYTES);
        ASSERT_EQ(start.size(), static_cast<std::size_t>(CHECK_START_BYTES + CHECK_ENTRY_BYTES));
        ASSERT_EQ(std::memcmp(start.data(), CHECK_START_MAGIC, CHECK_MAGIC_BYTES), 0);
        std::uint32_t count;
        std::memcpy(&count, start.data() + 16, 4);
        if (sizes.empty()) std::memcpy(&first_chunk_sum, start.data() + CHECK_START_BYTES + 8, 8);
        sizes.push_back(header.uncompressed_size);
        offsets.push_back(at);
        std::int64_t end = stream_end + check_trailer_bytes(count);
        if (sizes.size() == 2) second = read_at_offset(at, static_cast<std::size_t>(end - at));
        at = end;
    }
    std::fclose(file);
    EXPECT_EQ(sizes, (std::vector<std::int64_t>{FILE_MEMBER_BYTES, size - FILE_MEMBER_BYTES}));
    ASSERT_EQ(offsets.size(), 2u);
    bytes first_chunk(CHECK_CHUNK_BYTES, 0);
    first_chunk[0] = 'a';
    first_chunk[1] = 'b';
    EXPECT_EQ(first_chunk_sum, check_hash(first_chunk.data(), first_chunk.size()));

    // Both members restore and check, with nothing after them.
    operation_options options = quiet_options();
    operation_report report = {};
    options.report = &report;
    options.discard_output = true;
    EXPECT_EQ(run_operation_ex(eon.c_str(), "", OP_HUFFMAN_DECOMPRESS, &options), RESULT_OK);
    EXPECT_TRUE(report.check_verified);
    EXPECT_EQ(report.members, 2);
    EXPECT_EQ(report.ignored_bytes, 0);
    // The second member alone restores to the input's last bytes.
    std::vector<member_span> members = walk_members(second);
    bytes tail(static_cast<std::size_t>(size - FILE_MEMBER_BYTES), 0);
    tail[tail.size() - 2] = 'c';
    tail[tail.size() - 1] = 'd';
    EXPECT_TRUE(same_bytes(restore_members(second, members), tail));
}

}  // namespace
