// library_test.cpp -- libeon's calls (eon.h) against the tool's own files: the same
// bytes both ways, output buffers of exactly the size and one byte short, streaming in
// pieces down to one byte both ways, members, the file calls, the header information,
// the calls over open streams, stopping through the progress callback, and calls made
// wrongly.
#include "eon.h"

#include "engine.h"
#include "engine_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

// The tool's bytes for input: a file compressed through the engine's entry, with or
// without the check, cut into members of member_size (0: as a file is cut).
bytes tool_bytes(const bytes& input, bool check, std::int64_t member_size = 0) {
    scratch_folder dir;
    write_file(dir.path("in"), input);
    operation_options options = quiet_options();
    options.write_check = check;
    options.member_size = member_size;
    EXPECT_EQ(run_operation_ex(dir.path("in").c_str(), dir.path("in.eon").c_str(),
                               OP_HUFFMAN_COMPRESS, &options),
              RESULT_OK);
    return read_file(dir.path("in.eon"));
}

eon_options options_with(int threads, int check) {
    eon_options o;
    eon_options_init(&o);
    o.threads = threads;
    o.check = check;
    return o;
}

// The calls of one kind of streaming context, for stream_through.
struct stream_calls {
    int (*update)(void*, const void*, std::size_t, std::size_t*, void*, std::size_t, std::size_t*);
    int (*finish)(void*, void*, std::size_t, std::size_t*, int*);
};

// Passes input through a streaming context in pieces of `piece` bytes, taking output
// `room` bytes at a time. Answers the last call's code; *out gets the bytes.
int stream_through(void* context, const stream_calls& calls, const bytes& input, std::size_t piece,
                   std::size_t room, bytes* out) {
    std::vector<unsigned char> buffer(room);
    int status = EON_OK;
    for (std::size_t at = 0; status == EON_OK && at < input.size();) {
        std::size_t n = input.size() - at < piece ? input.size() - at : piece;
        std::size_t used = 0;
        std::size_t made = 0;
        status = calls.update(context, input.data() + at, n, &used, buffer.data(), room, &made);
        out->insert(out->end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(made));
        at += used;
    }
    for (int done = 0; status == EON_OK && !done;) {
        std::size_t made = 0;
        status = calls.finish(context, buffer.data(), room, &made, &done);
        out->insert(out->end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(made));
        if (status == EON_IGNORED_BYTES) break;
    }
    return status;
}

int stream_compress(const bytes& input, std::size_t piece, std::size_t room, const eon_options& o,
                    bytes* eon) {
    eon_compressor* c = nullptr;
    EXPECT_EQ(eon_compressor_create(&c, &o), EON_OK);
    const stream_calls calls = {
        [](void* context, const void* src, std::size_t n, std::size_t* used, void* dst,
           std::size_t capacity, std::size_t* made) {
            return eon_compressor_update(static_cast<eon_compressor*>(context), src, n, used, dst,
                                         capacity, made);
        },
        [](void* context, void* dst, std::size_t capacity, std::size_t* made, int* done) {
            return eon_compressor_finish(static_cast<eon_compressor*>(context), dst, capacity, made,
                                         done);
        }};
    int status = stream_through(c, calls, input, piece, room, eon);
    eon_compressor_free(c);
    return status;
}

int stream_decompress(const bytes& eon, std::size_t piece, std::size_t room, bytes* restored) {
    eon_decompressor* d = nullptr;
    EXPECT_EQ(eon_decompressor_create(&d, nullptr), EON_OK);
    const stream_calls calls = {
        [](void* context, const void* src, std::size_t n, std::size_t* used, void* dst,
           std::size_t capacity, std::size_t* made) {
            return eon_decompressor_update(static_cast<eon_decompressor*>(context), src, n, used,
                                           dst, capacity, made);
        },
        [](void* context, void* dst, std::size_t capacity, std::size_t* made, int* done) {
            return eon_decompressor_finish(static_cast<eon_decompressor*>(context), dst, capacity,
                                           made, done);
        }};
    int status = stream_through(d, calls, eon, piece, room, restored);
    eon_decompressor_free(d);
    return status;
}

bytes restored_by_library(const bytes& eon) {
    unsigned long long size = 0;
    EXPECT_EQ(eon_decompressed_size(eon.data(), eon.size(), &size), EON_OK);
    bytes out(size);
    std::size_t got = 0;
    EXPECT_EQ(eon_decompress(out.data(), out.size(), eon.data(), eon.size(), &got, nullptr),
              EON_OK);
    EXPECT_EQ(got, size);
    return out;
}

}  // namespace

// eon_compress writes the tool's bytes on every thread count, with the check and
// without (then one member is exactly the plain format), into a buffer of exactly
// their size; one byte less is 111 with nothing written past it. eon_decompress
// restores them into exactly their size; one byte less is 211.
TEST(Library, OneShotCallsWriteAndReadTheToolsBytes) {
    struct input_case {
        const char* name;
        bytes input;
    };
    const input_case inputs[] = {
        {"two values", to_bytes("ab")},
        {"text", text_like_bytes(3000, 1)},
        {"uniform", random_bytes(300000, 2)},
        {"skewed, three chunks", skewed_bytes(3 * (1 << 20) - 5, 3)},
    };
    for (const input_case& in : inputs) {
        for (int check : {0, 1}) {
            bytes tool = tool_bytes(in.input, check != 0);
            for (int threads : {1, 3, 0}) {
                SCOPED_TRACE(std::string(in.name) + (check ? ", check" : ", plain") + ", threads " +
                             std::to_string(threads));
                eon_options o = options_with(threads, check);
                ASSERT_LE(tool.size(), eon_compress_bound(in.input.size()));
                bytes exact(tool.size());
                std::size_t size = 0;
                ASSERT_EQ(eon_compress(exact.data(), exact.size(), in.input.data(), in.input.size(),
                                       &size, &o),
                          EON_OK);
                EXPECT_EQ(size, tool.size());
                EXPECT_TRUE(same_bytes(exact, tool));
                bytes short_one(tool.size() - 1);
                EXPECT_EQ(eon_compress(short_one.data(), short_one.size(), in.input.data(),
                                       in.input.size(), &size, &o),
                          EON_COMPRESS_OUTPUT_FULL);

                bytes restored(in.input.size());
                ASSERT_EQ(eon_decompress(restored.data(), restored.size(), tool.data(), tool.size(),
                                         &size, &o),
                          EON_OK);
                EXPECT_EQ(size, in.input.size());
                EXPECT_TRUE(same_bytes(restored, in.input));
                bytes less(in.input.size() - 1);
                EXPECT_EQ(
                    eon_decompress(less.data(), less.size(), tool.data(), tool.size(), &size, &o),
                    EON_DECOMPRESS_OUTPUT_FULL);
            }
        }
    }
}

// With a member size, eon_compress cuts the buffer as the tool cuts a file: the same
// members, stretches of one value moved as they are in a file.
TEST(Library, OneShotMembersAreCutAsAFilesAre) {
    const bytes text = text_like_bytes(100000, 11);
    bytes input = text;
    input.insert(input.end(), 300000, 'a');
    input.insert(input.end(), text.begin(), text.end());
    input.insert(input.end(), 200000, 'z');
    for (int threads : {1, 0}) {
        SCOPED_TRACE(threads);
        eon_options o = options_with(threads, 1);
        o.member_size = 1 << 16;
        bytes out(eon_compress_bound(input.size()));
        std::size_t size = 0;
        ASSERT_EQ(eon_compress(out.data(), out.size(), input.data(), input.size(), &size, &o),
                  EON_OK);
        out.resize(size);
        EXPECT_TRUE(same_bytes(out, tool_bytes(input, true, 1 << 16)));
        EXPECT_TRUE(same_bytes(restored_by_library(out), input));
    }
}

TEST(Library, TheBoundHoldsEveryInputWithRoomForTheCheck) {
    for (std::size_t n : {std::size_t(2), std::size_t(1000), std::size_t(1) << 20}) {
        SCOPED_TRACE(n);
        bytes input = random_bytes(n, 7);
        bytes out(eon_compress_bound(n));
        std::size_t size = 0;
        eon_options o = options_with(0, 1);
        ASSERT_EQ(eon_compress(out.data(), out.size(), input.data(), n, &size, &o), EON_OK);
        EXPECT_LE(size, out.size());
    }
}

TEST(Library, AnInputOfFewerThanTwoValuesIsRefusedAsTheToolRefusesIt) {
    bytes out(64);
    std::size_t size = 1;
    for (const bytes& input : {bytes{}, bytes{'a'}, bytes(5000, 'x')}) {
        EXPECT_EQ(eon_compress(out.data(), out.size(), input.data(), input.size(), &size, nullptr),
                  EON_COMPRESS_TOO_FEW_VALUES);
        EXPECT_EQ(size, 0u);
        bytes eon;
        eon_options o = options_with(1, 1);
        EXPECT_EQ(stream_compress(input, 7, 5, o, &eon), EON_COMPRESS_TOO_FEW_VALUES);
        EXPECT_TRUE(eon.empty());
    }
}

// The files kept from eon 0.1.0 restore through every restoring call.
TEST(Library, TheKeptFilesRestoreThroughEveryCall) {
    struct kept_case {
        const char* file;
        const char* sha256;
    };
    const kept_case kept[] = {
        {"one-mib.checked.eon", "d044ccaaf8de9765ff14ffba933a4be5514c21f7b61d04dc31037b6aaf94577a"},
        {"one-mib.plain.eon", "d044ccaaf8de9765ff14ffba933a4be5514c21f7b61d04dc31037b6aaf94577a"},
        {"three-mib.checked.eon",
         "c545ee3f4792c7a2c86868e8b3d7c6bdc544e7ad25abd4c409bb1afe5da81b96"},
        {"three-mib.plain.eon", "c545ee3f4792c7a2c86868e8b3d7c6bdc544e7ad25abd4c409bb1afe5da81b96"},
    };
    for (const kept_case& k : kept) {
        SCOPED_TRACE(k.file);
        std::string path = std::string(EON_TEST_DATA) + "/kept/" + k.file;
        bytes eon = read_file(path);
        EXPECT_EQ(sha256_hex(restored_by_library(eon)), k.sha256);
        bytes streamed;
        EXPECT_EQ(stream_decompress(eon, 65537, 100003, &streamed), EON_OK);
        EXPECT_EQ(sha256_hex(streamed), k.sha256);
        scratch_folder dir;
        eon_file_report report;
        ASSERT_EQ(eon_decompress_file(path.c_str(), dir.path("out").c_str(), nullptr, &report),
                  EON_OK);
        EXPECT_EQ(sha256_hex(read_file(dir.path("out"))), k.sha256);
        EXPECT_EQ(report.members, 1u);
    }
}

// Streams in pieces of one byte, odd sizes and whole, with output taken one byte, odd
// sizes and much at a time: a compressor's members restore through the one-shot call
// and the tool's entry, and a decompressor restores the tool's files of many members.
TEST(Library, StreamsTakeAndGiveAnyPieces) {
    const bytes input = text_like_bytes(150000, 4);
    const std::size_t pieces[] = {1, 7, 4093, input.size()};
    const std::size_t rooms[] = {1, 5, 65536};
    eon_options o = options_with(2, 1);
    o.member_size = 40000;  // four members
    const bytes tool = tool_bytes(input, true, 40000);
    for (std::size_t piece : pieces) {
        for (std::size_t room : rooms) {
            if (piece == 1 && room == 1) continue;  // the two alone cover it
            SCOPED_TRACE("piece " + std::to_string(piece) + ", room " + std::to_string(room));
            bytes eon;
            ASSERT_EQ(stream_compress(input, piece, room, o, &eon), EON_OK);
            EXPECT_TRUE(same_bytes(eon, tool));  // the tool's members, cut alike
            bytes restored;
            EXPECT_EQ(stream_decompress(tool, piece, room, &restored), EON_OK);
            EXPECT_TRUE(same_bytes(restored, input));
        }
    }
    eon_info info;
    ASSERT_EQ(eon_buffer_info(tool.data(), tool.size(), &info), EON_OK);
    EXPECT_EQ(info.members, 4u);
    EXPECT_EQ(info.checked_members, 4u);
    EXPECT_EQ(info.uncompressed_size, input.size());
    EXPECT_EQ(info.total_bytes, tool.size());
    EXPECT_EQ(restored_by_library(tool), input);
}

// The default member holds 32 MiB: anything less is one member, the bytes of
// eon_compress.
TEST(Library, AStreamOfLessThanAMemberIsOneMemberAsInMemory) {
    const bytes input = skewed_bytes(200000, 5);
    bytes eon;
    eon_options o = options_with(0, 0);
    ASSERT_EQ(stream_compress(input, 4093, 1000, o, &eon), EON_OK);
    EXPECT_TRUE(same_bytes(eon, tool_bytes(input, false)));
}

// Stretches of one value are counted into the member after them, or before them at
// the end: no member holds one value alone.
TEST(Library, StretchesOfOneValueJoinAMember) {
    const std::int64_t member = 1 << 16;
    struct stretch_case {
        const char* name;
        bytes input;
    };
    const bytes text = text_like_bytes(100000, 6);
    auto joined = [](std::initializer_list<bytes> parts) {
        bytes all;
        for (const bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const stretch_case cases[] = {
        {"inside", joined({text, bytes(300000, 'a'), text})},
        {"at the start", joined({bytes(300000, 'b'), text})},
        {"at the end", joined({text, bytes(300000, 'c')})},
        {"two values in stretches", joined({bytes(200000, 'x'), bytes(200000, 'y')})},
    };
    for (const stretch_case& s : cases) {
        SCOPED_TRACE(s.name);
        eon_options o = options_with(1, 1);
        o.member_size = static_cast<unsigned long long>(member);
        bytes eon;
        ASSERT_EQ(stream_compress(s.input, 10007, 1 << 20, o, &eon), EON_OK);
        EXPECT_TRUE(same_bytes(restored_by_library(eon), s.input));
        bytes through_tool;
        piped_restore piped = restore_from_pipe(eon);
        EXPECT_EQ(piped.status, RESULT_OK);
        EXPECT_TRUE(same_bytes(piped.output, s.input));
    }
}

// The file calls write the tool's bytes and keep its rules: trailing bytes are told
// by their own answer, the header information counts the members.
TEST(Library, FileCallsAreTheTools) {
    scratch_folder dir;
    const bytes input = text_like_bytes(70000, 8);
    write_file(dir.path("in"), input);
    eon_options o = options_with(0, 1);
    o.member_size = 0;
    eon_file_report report;
    ASSERT_EQ(eon_compress_file(dir.path("in").c_str(), dir.path("in.eon").c_str(), &o, &report),
              EON_OK);
    bytes eon = read_file(dir.path("in.eon"));
    EXPECT_TRUE(same_bytes(eon, tool_bytes(input, true)));
    EXPECT_EQ(report.output_bytes, eon.size());
    EXPECT_EQ(report.check_present, 1);

    bytes trailing = eon;
    trailing.insert(trailing.end(), {'e', 'x', 't', 'r', 'a'});
    write_file(dir.path("t.eon"), trailing);
    EXPECT_EQ(eon_decompress_file(dir.path("t.eon").c_str(), dir.path("t").c_str(), &o, &report),
              EON_IGNORED_BYTES);
    EXPECT_EQ(report.ignored_bytes, 5u);
    EXPECT_EQ(report.check_verified, 1);
    EXPECT_TRUE(same_bytes(read_file(dir.path("t")), input));
    bytes out(input.size());
    std::size_t size = 0;
    EXPECT_EQ(eon_decompress(out.data(), out.size(), trailing.data(), trailing.size(), &size, &o),
              EON_IGNORED_BYTES);
    EXPECT_TRUE(same_bytes(out, input));
    bytes streamed;
    EXPECT_EQ(stream_decompress(trailing, 3, 4096, &streamed), EON_IGNORED_BYTES);
    EXPECT_TRUE(same_bytes(streamed, input));

    eon_info info;
    EXPECT_EQ(eon_file_info(dir.path("t.eon").c_str(), &info), EON_IGNORED_BYTES);
    EXPECT_EQ(info.ignored_bytes, 5u);
    EXPECT_EQ(info.members, 1u);
    EXPECT_EQ(info.has_check, 1);
    EXPECT_EQ(eon_file_info(dir.path("missing").c_str(), &info), EON_DECOMPRESS_OPEN_FAILED);
    EXPECT_EQ(eon_decompress_file(dir.path("in").c_str(), dir.path("x").c_str(), &o, &report),
              EON_DECOMPRESS_DAMAGED);
    EXPECT_FALSE(file_exists(dir.path("x")));
}

namespace {

using stream_call = int (*)(std::FILE*, std::FILE*, const eon_stream_options*, eon_file_report*);

// Where a stream call reads: a pipe, as standard input comes, or a file named by
// input_path; and whether it writes into a regular file (workers at their offsets) or
// nowhere (out NULL).
struct stream_ends {
    bool from_pipe;
    bool to_file;
};

// Runs call on input from those ends with o; *output gets what reached the file.
int run_stream_call(stream_call call, const bytes& input, stream_ends ends, eon_stream_options o,
                    eon_file_report* report, bytes* output) {
    std::FILE* out = ends.to_file ? std::tmpfile() : nullptr;
    int status = -1;
    if (ends.from_pipe) {
        EXPECT_TRUE(
            with_pipe_input(input, [&](std::FILE* in) { status = call(in, out, &o, report); }));
    } else {
        scratch_folder dir;
        const std::string path = dir.path("in");
        write_file(path, input);
        o.input_path = path.c_str();
        status = call(nullptr, out, &o, report);
    }
    output->clear();
    if (out != nullptr) {
        *output = stream_contents(out);
        std::fclose(out);
    }
    return status;
}

}  // namespace

// The stream calls read a pipe as it comes or a named file at its offsets, write into
// a regular file on several threads or (restoring) nowhere, and write and read the
// tool's bytes; their report tells what the tool's messages say.
TEST(Library, StreamCallsWorkOnOpenStreams) {
    const bytes input = text_like_bytes(200000, 12);
    constexpr unsigned long long MEMBER = 65536;
    const bytes eon = tool_bytes(input, true, MEMBER);
    eon_stream_options o;
    eon_stream_options_init(&o);
    o.options.threads = 3;
    o.options.member_size = MEMBER;
    eon_file_report report;
    bytes output;
    for (bool from_pipe : {true, false}) {
        SCOPED_TRACE(from_pipe ? "compress from a pipe" : "compress a named file");
        ASSERT_EQ(
            run_stream_call(eon_compress_stream, input, {from_pipe, true}, o, &report, &output),
            EON_OK);
        EXPECT_TRUE(same_bytes(output, eon));
        EXPECT_EQ(report.members, 4u);
        EXPECT_EQ(report.input_bytes, input.size());
        EXPECT_EQ(report.output_bytes, eon.size());
        EXPECT_EQ(report.check_present, 1);
    }

    bytes trailing = eon;
    trailing.insert(trailing.end(), {'e', 'x', 't', 'r', 'a'});
    const bytes cut(eon.begin(), eon.end() - 10);
    const bytes plain = to_bytes("no eon data at all, only a text");
    struct restore_case {
        const char* name;
        const bytes& from;
        stream_ends ends;
        int result;
        unsigned long long members;
        unsigned long long ignored;
    };
    // clang-format off
    const restore_case cases[] = {
        {"pipe into a file",     eon,      {true,  true},  EON_OK,                   4, 0},
        {"file into a file",     eon,      {false, true},  EON_OK,                   4, 0},
        {"pipe verified only",   eon,      {true,  false}, EON_OK,                   4, 0},
        {"file verified only",   eon,      {false, false}, EON_OK,                   4, 0},
        {"bytes after the data", trailing, {true,  true},  EON_IGNORED_BYTES,        4, 5},
        {"cut short",            cut,      {true,  false}, EON_DECOMPRESS_TRUNCATED, 4, 0},
        {"no eon data",          plain,    {true,  false}, EON_DECOMPRESS_DAMAGED,   0, 0},
    };
    // clang-format on
    for (const restore_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_stream_call(eon_decompress_stream, c.from, c.ends, o, &report, &output),
                  c.result);
        EXPECT_EQ(report.members, c.members);
        EXPECT_EQ(report.ignored_bytes, c.ignored);
        if (c.result == EON_OK || c.result == EON_IGNORED_BYTES) {
            EXPECT_EQ(report.check_verified, 1);
            if (c.ends.to_file) {
                EXPECT_TRUE(same_bytes(output, input));
            }
        }
    }

    eon_info info;
    EXPECT_TRUE(with_pipe_input(trailing, [&](std::FILE* in) {
        EXPECT_EQ(eon_stream_info(in, &info), EON_IGNORED_BYTES);
    }));
    EXPECT_EQ(info.members, 4u);
    EXPECT_EQ(info.ignored_bytes, 5u);
    EXPECT_EQ(info.uncompressed_size, input.size());
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fwrite(cut.data(), 1, cut.size(), file);
    std::rewind(file);
    EXPECT_EQ(eon_stream_info(file, &info), EON_DECOMPRESS_TRUNCATED);
    EXPECT_EQ(info.members, 4u);
    EXPECT_EQ(info.system_error, 0);
    std::fclose(file);

    // The input is one of in and input_path; a compression needs an output.
    o.input_path = "in";
    EXPECT_EQ(eon_decompress_stream(stdin, nullptr, &o, &report), EON_BAD_ARGUMENT);
    o.input_path = nullptr;
    EXPECT_EQ(eon_decompress_stream(nullptr, nullptr, &o, &report), EON_BAD_ARGUMENT);
    EXPECT_EQ(eon_compress_stream(stdin, nullptr, &o, &report), EON_BAD_ARGUMENT);
    EXPECT_EQ(eon_stream_info(nullptr, &info), EON_BAD_ARGUMENT);
}

namespace {

int stop_at_once(void* user, unsigned long long, unsigned long long) {
    ++*static_cast<int*>(user);
    return 1;
}

}  // namespace

// A progress callback that answers nonzero stops the call with its own code, and a
// file output is left absent (an older file at a restore's output kept).
TEST(Library, TheProgressCallbackStopsACall) {
    scratch_folder dir;
    const bytes input = text_like_bytes(3 << 20, 9);
    write_file(dir.path("in"), input);
    const bytes eon = tool_bytes(input, true);
    write_file(dir.path("in.eon"), eon);
    write_file(dir.path("older"), to_bytes("older"));
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        int calls = 0;
        eon_options o = options_with(threads, 1);
        o.progress = stop_at_once;
        o.progress_user = &calls;
        EXPECT_EQ(
            eon_compress_file(dir.path("in").c_str(), dir.path("out.eon").c_str(), &o, nullptr),
            EON_COMPRESS_CANCELLED);
        EXPECT_FALSE(file_exists(dir.path("out.eon")));
        EXPECT_EQ(
            eon_decompress_file(dir.path("in.eon").c_str(), dir.path("older").c_str(), &o, nullptr),
            EON_DECOMPRESS_CANCELLED);
        EXPECT_TRUE(same_bytes(read_file(dir.path("older")), to_bytes("older")));
        bytes out(eon_compress_bound(input.size()));
        std::size_t size = 0;
        EXPECT_EQ(eon_compress(out.data(), out.size(), input.data(), input.size(), &size, &o),
                  EON_COMPRESS_CANCELLED);
        bytes restored(input.size());
        EXPECT_EQ(
            eon_decompress(restored.data(), restored.size(), eon.data(), eon.size(), &size, &o),
            EON_DECOMPRESS_CANCELLED);
        EXPECT_GT(calls, 0);
        EXPECT_EQ(std::vector<std::string>(folder_listing(dir.path(""))),
                  (std::vector<std::string>{"in", "in.eon", "older"}));
    }
}

TEST(Library, CallsMadeWronglyAreRefused) {
    unsigned char buffer[64] = {};
    std::size_t size = 0;
    unsigned long long length = 0;
    eon_options negative = options_with(-1, 1);
    EXPECT_EQ(eon_compress(nullptr, 10, "ab", 2, &size, nullptr), EON_BAD_ARGUMENT);
    EXPECT_EQ(eon_compress(buffer, sizeof buffer, nullptr, 2, &size, nullptr), EON_BAD_ARGUMENT);
    EXPECT_EQ(eon_compress(buffer, sizeof buffer, "ab", 2, nullptr, nullptr), EON_BAD_ARGUMENT);
    EXPECT_EQ(eon_compress(buffer, sizeof buffer, "ab", 2, &size, &negative), EON_BAD_ARGUMENT);
    EXPECT_EQ(eon_decompress(buffer, sizeof buffer, nullptr, 2, &size, nullptr), EON_BAD_ARGUMENT);
    EXPECT_EQ(eon_decompressed_size(buffer, 1, nullptr), EON_BAD_ARGUMENT);
    EXPECT_EQ(eon_decompressed_size("not eon", 7, &length), EON_DECOMPRESS_DAMAGED);
    EXPECT_EQ(eon_compress_file(nullptr, "x", nullptr, nullptr), EON_BAD_ARGUMENT);
    EXPECT_EQ(eon_compressor_create(nullptr, nullptr), EON_BAD_ARGUMENT);
    eon_compressor* c = nullptr;
    EXPECT_EQ(eon_compressor_create(&c, &negative), EON_BAD_ARGUMENT);
    EXPECT_EQ(c, nullptr);

    // Input after the end began is a context used wrongly; the finish still goes on.
    ASSERT_EQ(eon_compressor_create(&c, nullptr), EON_OK);
    std::size_t used = 0;
    int done = 0;
    EXPECT_EQ(eon_compressor_update(c, "abc", 3, &used, buffer, sizeof buffer, &size), EON_OK);
    EXPECT_EQ(eon_compressor_finish(c, buffer, 1, &size, &done), EON_OK);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(eon_compressor_update(c, "abc", 3, &used, buffer, sizeof buffer, &size),
              EON_CONTEXT_MISUSE);
    for (int calls = 0; calls < 4 && !done; ++calls) {
        EXPECT_EQ(eon_compressor_finish(c, buffer, sizeof buffer, &size, &done), EON_OK);
    }
    EXPECT_EQ(done, 1);
    eon_compressor_free(c);
    eon_decompressor* d = nullptr;
    ASSERT_EQ(eon_decompressor_create(&d, nullptr), EON_OK);
    EXPECT_EQ(eon_decompressor_update(d, nullptr, 3, &used, buffer, sizeof buffer, &size),
              EON_BAD_ARGUMENT);
    EXPECT_EQ(eon_decompressor_update(d, "xyz", 3, &used, buffer, sizeof buffer, &size), EON_OK);
    EXPECT_EQ(eon_decompressor_finish(d, buffer, sizeof buffer, &size, &done),
              EON_DECOMPRESS_DAMAGED);
    EXPECT_EQ(eon_decompressor_update(d, "xyz", 3, &used, buffer, sizeof buffer, &size),
              EON_DECOMPRESS_DAMAGED);  // a failure is answered again
    eon_decompressor_free(d);
    eon_compressor_free(nullptr);
    eon_decompressor_free(nullptr);
}

TEST(Library, EveryCodeHasWordsOfItsOwn) {
    const int codes[] = {0,   4,   100, 101, 102, 103, 105, 106, 107, 108, 109, 110, 111, 200,
                         201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 700, 701};
    std::vector<std::string> seen;
    for (int code : codes) {
        std::string words = eon_result_text(code);
        EXPECT_NE(words, eon_result_text(-5)) << code;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), words), 0) << code;
        seen.push_back(words);
    }
    EXPECT_STREQ(eon_version(), EON_VERSION_STRING);
}

// Contexts and calls share nothing: threads compress and restore at once, each with
// its own, and get each its own bytes.
TEST(Library, ContextsWorkSideBySideOnThreads) {
    constexpr int CALLERS = 3;
    bytes inputs[CALLERS];
    bytes results[CALLERS];
    std::thread callers[CALLERS];
    for (int i = 0; i < CALLERS; ++i) inputs[i] = text_like_bytes(200000 + 1000 * i, 20 + i);
    for (int i = 0; i < CALLERS; ++i) {
        callers[i] = std::thread([i, &inputs, &results] {
            eon_options o = options_with(2, 1);
            o.member_size = 50000;
            bytes eon;
            if (stream_compress(inputs[i], 4096, 4096, o, &eon) != EON_OK) return;
            stream_decompress(eon, 999, 4096, &results[i]);
        });
    }
    for (std::thread& t : callers) t.join();
    for (int i = 0; i < CALLERS; ++i) EXPECT_TRUE(same_bytes(results[i], inputs[i]));
}
