// failure_test.cpp -- every failure path of compression and decompression, with what
// each leaves on disk: compression leaves an empty (or no) output, decompression
// leaves the output path as it was, and the input is never harmed.
#include "allocation.h"
#include "engine.h"
#include "engine_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#else
#include <windows.h>

#include <thread>
#endif

namespace fs = std::filesystem;

namespace {

int run(const std::string& in, const std::string& out, int type) {
    operation_options options = quiet_options();
    return run_operation_ex(in.c_str(), out.c_str(), type, &options);
}

enum class left_output { absent, empty };

TEST(CompressFailure, EachCodeLeavesNoPartialFile) {
    struct failure_case {
        const char* name;
        bool input_present;
        bytes input;
        bool output_existed;
        const char* output_folder;  // a folder inside the scratch folder
        int expected;
        left_output output;
    };
    const failure_case cases[] = {
        {"missing input", false, {}, false, "", RESULT_COMPRESS_OPEN_FAILED, left_output::empty},
        {"one byte value", true, bytes(1000, 0), true, "", RESULT_COMPRESS_TOO_FEW_VALUES,
         left_output::empty},
        {"empty input", true, {}, false, "", RESULT_COMPRESS_TOO_FEW_VALUES, left_output::empty},
        {"missing folder", true, to_bytes("aab"), false, "no-such-folder/",
         RESULT_COMPRESS_CREATE_FAILED, left_output::absent},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_folder dir;
        std::string in = dir.path("in");
        std::string out = dir.path(std::string(c.output_folder) + "in.eon");
        if (c.input_present) write_file(in, c.input);
        if (c.output_existed) write_file(out, to_bytes("an older file"));
        EXPECT_EQ(run(in, out, OP_HUFFMAN_COMPRESS), c.expected);
        if (c.output == left_output::absent) {
            EXPECT_FALSE(file_exists(out));
        } else {
            ASSERT_TRUE(file_exists(out));
            EXPECT_EQ(fs::file_size(out), 0u);
        }
        if (c.input_present) {
            EXPECT_TRUE(same_bytes(read_file(in), c.input));
        }
    }
}

// The report tells the system's reason for the failures that a system call decides
// (opening, creating, writing), and 0 for the others; one report serves every row, so
// each operation must also clear what the one before it left.
TEST(SystemError, TheReportTellsWhyTheSystemRefused) {
    scratch_folder dir;
    std::string plain = dir.path("plain");
    std::string eon = dir.path("plain.eon");
    write_file(plain, text_like_bytes(20000, 4));
    write_file(dir.path("one-value"), bytes(100, 7));
    write_file(dir.path("empty"), {});
    write_file(dir.path("damaged.eon"), to_bytes("eon;3;'a'9\r\n"));
    ASSERT_EQ(run(plain, eon, OP_HUFFMAN_COMPRESS), RESULT_OK);
    constexpr int LIST = 0;  // read_eon_header_info_ex rather than run_operation_ex
    struct system_case {
        const char* name;
        int type;
        std::string in, out;
        int expected;
        int system_error;
    };
    std::vector<system_case> cases = {
        {"compress, missing input", OP_HUFFMAN_COMPRESS, dir.path("absent"), dir.path("a.eon"),
         RESULT_COMPRESS_OPEN_FAILED, ENOENT},
        {"compress, missing folder", OP_HUFFMAN_COMPRESS, plain, dir.path("no-folder/a.eon"),
         RESULT_COMPRESS_CREATE_FAILED, ENOENT},
        {"compress, one byte value", OP_HUFFMAN_COMPRESS, dir.path("one-value"), dir.path("b.eon"),
         RESULT_COMPRESS_TOO_FEW_VALUES, 0},
        {"restore, missing input", OP_HUFFMAN_DECOMPRESS, dir.path("absent.eon"), dir.path("c"),
         RESULT_DECOMPRESS_OPEN_FAILED, ENOENT},
        {"restore, missing folder", OP_HUFFMAN_DECOMPRESS, eon, dir.path("no-folder/plain"),
         RESULT_DECOMPRESS_CREATE_FAILED, ENOENT},
        {"restore, damaged", OP_HUFFMAN_DECOMPRESS, dir.path("damaged.eon"), dir.path("d"),
         RESULT_DECOMPRESS_DAMAGED, 0},
        {"restore, done", OP_HUFFMAN_DECOMPRESS, eon, dir.path("e"), RESULT_OK, 0},
        {"detect, missing", OP_DETECT, dir.path("absent"), "", RESULT_DETECT_OPEN_FAILED, ENOENT},
        {"detect, empty", OP_DETECT, dir.path("empty"), "", RESULT_DETECT_EMPTY, 0},
        {"list, missing", LIST, dir.path("absent.eon"), "", RESULT_DECOMPRESS_OPEN_FAILED, ENOENT},
        {"list, done", LIST, eon, "", RESULT_OK, 0},
    };
    if (fs::exists("/dev/full")) {
        cases.push_back({"compress to a full device", OP_HUFFMAN_COMPRESS, plain, "/dev/full",
                         RESULT_COMPRESS_WRITE_FAILED, ENOSPC});
        cases.push_back({"restore to a full device", OP_HUFFMAN_DECOMPRESS, eon, "/dev/full",
                         RESULT_DECOMPRESS_WRITE_FAILED, ENOSPC});
    }
    operation_report report = {};
    operation_options options = quiet_options();
    options.report = &report;
    for (const system_case& c : cases) {
        SCOPED_TRACE(c.name);
        report.system_error = -1;  // whatever an earlier call left
        eon_header_info info;
        int result = c.type == LIST
                         ? read_eon_header_info_ex(c.in.c_str(), &info, &options)
                         : run_operation_ex(c.in.c_str(), c.out.c_str(), c.type, &options);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(report.system_error, c.system_error);
    }
}

TEST(SameFile, OutputNamingTheInputIsRefusedBeforeWriting) {
    scratch_folder dir;
    std::string plain = dir.path("plain");
    std::string eon = dir.path("packed.eon");
    bytes content = text_like_bytes(5000, 1);
    write_file(plain, content);
    ASSERT_EQ(run(plain, eon, OP_HUFFMAN_COMPRESS), RESULT_OK);
    bytes packed = read_file(eon);
    fs::create_hard_link(plain, dir.path("plain-link"));
    fs::create_hard_link(eon, dir.path("packed-link"));
    struct same_case {
        const char* name;
        std::string in, out;
        int type, expected;
    };
    const same_case cases[] = {
        {"compress onto itself", plain, plain, OP_HUFFMAN_COMPRESS, RESULT_COMPRESS_SAME_FILE},
        {"compress onto a hard link", plain, dir.path("plain-link"), OP_HUFFMAN_COMPRESS,
         RESULT_COMPRESS_SAME_FILE},
        {"compress through another spelling", plain, dir.path("./plain"), OP_HUFFMAN_COMPRESS,
         RESULT_COMPRESS_SAME_FILE},
        {"restore onto itself", eon, eon, OP_HUFFMAN_DECOMPRESS, RESULT_DECOMPRESS_SAME_FILE},
        {"restore onto a hard link", eon, dir.path("packed-link"), OP_HUFFMAN_DECOMPRESS,
         RESULT_DECOMPRESS_SAME_FILE},
    };
    for (const same_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.in, c.out, c.type), c.expected);
        EXPECT_TRUE(same_bytes(read_file(plain), content));
        EXPECT_TRUE(same_bytes(read_file(eon), packed));
    }
}

TEST(CompressFailure, InputChangingBetweenPassesIsDetected) {
    bytes original = text_like_bytes(300000, 6);
    // Changes lie beyond the first block (256 KiB) that the second pass has coded.
    bytes same_length = original;
    same_length[290000] = 'Q';  // a value the count never saw
    bytes shuffled = original;
    std::reverse(shuffled.begin() + 270000, shuffled.begin() + 280000);  // same counts
    struct change_case {
        const char* name;
        bytes replacement;
        int expected;
    };
    const change_case cases[] = {
        {"shrinks", bytes(original.begin(), original.begin() + 270000),
         RESULT_COMPRESS_READ_FAILED},
        {"grows",
         [&] {
             bytes b = original;
             b.push_back('x');
             return b;
         }(),
         RESULT_COMPRESS_READ_FAILED},
        {"other bytes, same length", same_length, RESULT_COMPRESS_READ_FAILED},
        // The same bytes in another order still match every count: a consistent file.
        {"same counts", shuffled, RESULT_OK},
    };
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_folder dir;
        change_between_passes change{dir.path("in"), c.replacement};
        write_file(change.path, original);
        std::string out = dir.path("in.eon");
        operation_options options = quiet_options();
        options.progress = change_input;
        options.progress_context = &change;
        EXPECT_EQ(run_operation_ex(change.path.c_str(), out.c_str(), OP_HUFFMAN_COMPRESS, &options),
                  c.expected);
        EXPECT_TRUE(change.done);
        if (c.expected != RESULT_OK) {
            EXPECT_EQ(fs::file_size(out), 0u);
        } else {
            std::string back = dir.path("back");
            ASSERT_EQ(run(out, back, OP_HUFFMAN_DECOMPRESS), RESULT_OK);
            EXPECT_TRUE(same_bytes(read_file(back), c.replacement));
        }
    }
}

// Each allocation of an operation fails in turn (the engine's allocation seam): the
// operation answers its out-of-memory code and leaves the files as every failure of
// its kind does. Only memory that merely speeds the work up may be missed: without
// the region buffers a large restore goes on as one stream, to the exact bytes. On
// several threads every buffer is taken before the workers start, and each is needed.
TEST(OutOfMemory, EachAllocationFailsInTurn) {
    enum class operation { compress, restore, check, list, pipe };
    struct memory_case {
        const char* name;
        operation op;
        std::size_t size;      // of the plain file
        bool output_existed;   // an older file stands at the output path
        bool optional_memory;  // some allocations may fail without failing the operation
        int threads;           // the operation's thread count
        bool trailer;          // the eon file carries the check trailer
        std::int64_t members;  // compression: the member size (0: the default)
        bool from_stream;      // compression: the input through input_stream
    };
    // Beyond 8 windows of 64 KiB a restore also asks for its region buffers; beyond
    // one chunk (1 MiB) of input, or 132 KiB of stream, several threads take part.
    // clang-format off
    const memory_case cases[] = {
        {"compress",                              operation::compress, 5000,    false, false, 1, false, 0,       false},
        {"compress over an older file",           operation::compress, 5000,    true,  false, 1, false, 0,       false},
        {"restore",                               operation::restore,  5000,    false, false, 1, false, 0,       false},
        {"restore over an older file",            operation::restore,  5000,    true,  false, 1, false, 0,       false},
        {"restore in regions over an older file", operation::restore,  700000,  true,  true,  1, false, 0,       false},
        {"check in regions, nothing written",     operation::check,    700000,  false, true,  1, false, 0,       false},
        {"header listing",                        operation::list,     5000,    false, false, 1, false, 0,       false},
        {"compress in chunks on 3 threads",       operation::compress, 2500000, true,  false, 3, true,  0,       false},
        {"compress a file in members",            operation::compress, 5000,    false, false, 1, true,  2000,    false},
        {"compress a stream in members",          operation::compress, 5000,    false, false, 1, false, 2000,    true},
        {"compress a stream on 3 threads",        operation::compress, 2500000, true,  false, 3, true,  1500000, true},
        {"restore stretches on 3 threads",        operation::restore,  700000,  true,  false, 3, false, 0,       false},
        {"restore checked chunks on 3 threads",   operation::restore,  2500000, false, false, 3, true,  0,       false},
        {"restore from a pipe, in regions",       operation::pipe,     700000,  false, true,  1, true,  0,       false},
        {"restore a pipe's stretches on 3 threads", operation::pipe,   2500000, false, false, 3, true,  0,       false},
    };
    // clang-format on
    for (const memory_case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_folder dir;
        bytes plain = text_like_bytes(c.size, 7);
        write_file(dir.path("input"), plain);
        std::string eon = dir.path("input.eon");
        operation_options packing = quiet_options();
        packing.write_check = c.trailer;
        packing.member_size = c.members;
        ASSERT_EQ(
            run_operation_ex(dir.path("input").c_str(), eon.c_str(), OP_HUFFMAN_COMPRESS, &packing),
            RESULT_OK);
        bytes packed = read_file(eon);
        std::string input = c.op == operation::compress ? dir.path("input") : eon;
        std::string out = dir.path("output");
        int out_of_memory = c.op == operation::compress ? RESULT_COMPRESS_OUT_OF_MEMORY
                                                        : RESULT_DECOMPRESS_OUT_OF_MEMORY;
        bool went_on_without = false;
        bool ran_out = false;  // an operation made fewer allocations than n
        for (int n = 0; n < 64 && !ran_out; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            std::remove(out.c_str());
            if (c.output_existed) write_file(out, to_bytes("an older file"));
            std::vector<std::string> before = folder_listing(dir.path(""));
            operation_options options = quiet_options();
            options.discard_output = c.op == operation::check;
            options.threads = c.threads;
            options.write_check = c.trailer;
            options.member_size = c.members;
            std::FILE* stream = c.from_stream ? std::fopen(input.c_str(), "rb") : nullptr;
            options.input_stream = stream;
            eon_header_info info = {};
            piped_restore piped = {0, {}, {}};
            fail_allocation_in(n);
            int result = 0;
            if (c.op == operation::list) {
                result = read_eon_header_info(input.c_str(), &info);
            } else if (c.op == operation::pipe) {
                piped = restore_from_pipe(packed, c.threads);
                result = piped.status;
            } else {
                int type = c.op == operation::compress ? OP_HUFFMAN_COMPRESS
                                                       : OP_HUFFMAN_DECOMPRESS;
                result = run_operation_ex(input.c_str(), out.c_str(), type, &options);
            }
            ran_out = !planned_failure_happened();
            fail_allocation_in(-1);
            if (stream != nullptr) std::fclose(stream);

            if (ran_out || result == RESULT_OK) {
                ASSERT_EQ(result, RESULT_OK);
                if (!ran_out) went_on_without = true;
                if (c.op == operation::compress) {
                    EXPECT_TRUE(read_file(out) == packed);
                } else if (c.op == operation::restore) {
                    EXPECT_TRUE(read_file(out) == plain);
                } else if (c.op == operation::list) {
                    EXPECT_EQ(info.uncompressed_size, static_cast<std::int64_t>(c.size));
                } else if (c.op == operation::pipe) {
                    EXPECT_TRUE(piped.output == plain);
                }
                continue;
            }
            EXPECT_EQ(result, out_of_memory);
            // Every allocation comes before the first byte is written.
            EXPECT_TRUE(piped.output.empty());
            if (c.op == operation::compress) {
                ASSERT_TRUE(file_exists(out));
                EXPECT_EQ(fs::file_size(out), 0u);  // left empty, no partial eon file
            } else {
                EXPECT_EQ(folder_listing(dir.path("")), before);  // no temporary left
                if (c.output_existed) {
                    EXPECT_EQ(read_file(out), to_bytes("an older file"));
                }
            }
            EXPECT_TRUE(read_file(dir.path("input")) == plain);
            EXPECT_TRUE(read_file(eon) == packed);
        }
        EXPECT_TRUE(ran_out) << "the operation still allocated after 64 allocations";
        EXPECT_EQ(went_on_without, c.optional_memory);
    }
}

TEST(DecompressFailure, OutputPathKeepsWhatWasThere) {
    scratch_folder dir;
    bytes original = text_like_bytes(40000, 2);
    std::string plain = dir.path("plain");
    std::string eon = dir.path("good.eon");
    write_file(plain, original);
    ASSERT_EQ(run(plain, eon, OP_HUFFMAN_COMPRESS), RESULT_OK);
    bytes packed = read_file(eon);
    std::size_t header_bytes = 0;
    while (!(packed[header_bytes] == '\r' && packed[header_bytes + 1] == '\n' &&
             packed[header_bytes - 1] >= '0' && packed[header_bytes - 1] <= '9')) {
        ++header_bytes;
    }
    header_bytes += 2;

    struct damage_case {
        const char* name;
        bytes file;
        int expected;
    };
    std::vector<damage_case> cases = {
        {"header cut in the list", bytes(packed.begin(), packed.begin() + 20),
         RESULT_DECOMPRESS_DAMAGED},
        {"header only", bytes(packed.begin(), packed.begin() + header_bytes),
         RESULT_DECOMPRESS_TRUNCATED},
        {"stream cut by one byte", bytes(packed.begin(), packed.end() - 1),
         RESULT_DECOMPRESS_TRUNCATED},
        {"stream cut in the middle", bytes(packed.begin(), packed.begin() + packed.size() / 2),
         RESULT_DECOMPRESS_TRUNCATED},
        {"frequency raised",
         [&] {
             bytes b = packed;
             b[8] = b[8] == '9' ? '8' : static_cast<unsigned char>(b[8] + 1);
             return b;
         }(),
         RESULT_DECOMPRESS_DAMAGED},
    };
    for (const damage_case& c : cases) {
        for (bool existed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (existed ? ", output existed" : ", no output"));
            scratch_folder work;
            std::string bad = work.path("bad.eon");
            std::string out = work.path("bad");
            write_file(bad, c.file);
            if (existed) write_file(out, to_bytes("keep me"));
            std::vector<std::string> before = folder_listing(work.path(""));
            EXPECT_EQ(run(bad, out, OP_HUFFMAN_DECOMPRESS), c.expected);
            EXPECT_EQ(folder_listing(work.path("")), before);  // no temporary left behind
            if (existed) {
                EXPECT_EQ(read_file(out), to_bytes("keep me"));
            }
        }
        // Restoring into a stream: the header and the length are checked before the
        // first byte goes out, so a refused file writes nothing.
        SCOPED_TRACE(std::string(c.name) + ", into a stream");
        scratch_folder work;
        std::string bad = work.path("bad.eon");
        write_file(bad, c.file);
        std::FILE* stream = std::tmpfile();
        ASSERT_NE(stream, nullptr);
        operation_options options = quiet_options();
        options.output_stream = stream;
        EXPECT_EQ(run_operation_ex(bad.c_str(), "", OP_HUFFMAN_DECOMPRESS, &options), c.expected);
        EXPECT_TRUE(stream_contents(stream).empty());
        std::fclose(stream);
    }

    // A trailing byte after the stream is never interpreted.
    bytes longer = packed;
    longer.push_back(0xFF);
    write_file(dir.path("longer.eon"), longer);
    EXPECT_EQ(run(dir.path("longer.eon"), dir.path("longer"), OP_HUFFMAN_DECOMPRESS), RESULT_OK);
    EXPECT_TRUE(same_bytes(read_file(dir.path("longer")), original));

    // A missing input creates nothing; a missing folder cannot take the output.
    EXPECT_EQ(run(dir.path("absent.eon"), dir.path("absent"), OP_HUFFMAN_DECOMPRESS),
              RESULT_DECOMPRESS_OPEN_FAILED);
    EXPECT_FALSE(file_exists(dir.path("absent")));
    EXPECT_EQ(run(eon, dir.path("no-such-folder/plain"), OP_HUFFMAN_DECOMPRESS),
              RESULT_DECOMPRESS_CREATE_FAILED);
    // A folder standing at the output path is not replaced.
    fs::create_directory(dir.path("taken"));
    EXPECT_EQ(run(eon, dir.path("taken"), OP_HUFFMAN_DECOMPRESS), RESULT_DECOMPRESS_CREATE_FAILED);
    EXPECT_TRUE(fs::is_directory(dir.path("taken")));
}

// A file of one chunk with a byte of its stream changed, restored into a stream on one
// thread and on every processor: the chunk fails its checksum (208) and nothing of it
// reaches the stream, which gets only chunks that were verified.
TEST(DecompressFailure, ADamagedChunkReachesNoStream) {
    bytes original = text_like_bytes(1000000, 6);
    bytes packed = compress_bytes(original, 1u << 20);
    bytes damaged = packed;
    damaged[damaged.size() / 2] ^= 0x10;
    scratch_folder dir;
    write_file(dir.path("damaged.eon"), damaged);
    for (int threads : {1, 0}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        std::FILE* stream = std::tmpfile();
        ASSERT_NE(stream, nullptr);
        operation_options options = quiet_options();
        options.output_stream = stream;
        options.threads = threads;
        EXPECT_EQ(
            run_operation_ex(dir.path("damaged.eon").c_str(), "", OP_HUFFMAN_DECOMPRESS, &options),
            RESULT_DECOMPRESS_CHECK_FAILED);
        EXPECT_EQ(stream_contents(stream).size(), 0u);
        std::fclose(stream);
    }
}

#ifndef _WIN32
// Runs one operation in a child process whose files may not grow beyond limit bytes,
// as on a full disk. Answers the operation's result.
// A failure that the report does not give EFBIG as its reason answers 0xFE.
int run_with_file_size_limit(const std::string& in, const std::string& out, int type,
                             rlim_t limit) {
    pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);  // an oversized write then fails with EFBIG
        struct rlimit r = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
        operation_report report = {};
        operation_options options = quiet_options();
        options.report = &report;
        int result = run_operation_ex(in.c_str(), out.c_str(), type, &options);
        _exit(result != RESULT_OK && report.system_error != EFBIG ? 0xFE : result & 0xFF);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FullDisk, WriteFailuresAreReportedAndLeaveNoPartialFile) {
    scratch_folder dir;
    bytes original = random_bytes(2000000, 3, 200);
    std::string plain = dir.path("plain");
    std::string eon = dir.path("plain.eon");
    write_file(plain, original);
    ASSERT_EQ(run(plain, eon, OP_HUFFMAN_COMPRESS), RESULT_OK);
    bytes packed = read_file(eon);

    for (rlim_t limit : {rlim_t(0), rlim_t(100), rlim_t(300000), rlim_t(1500000)}) {
        SCOPED_TRACE(limit);
        std::string out = dir.path("limited.eon");
        EXPECT_EQ(run_with_file_size_limit(plain, out, OP_HUFFMAN_COMPRESS, limit),
                  RESULT_COMPRESS_WRITE_FAILED & 0xFF);
        EXPECT_EQ(fs::file_size(out), 0u);

        std::string restored = dir.path("restored");
        write_file(restored, to_bytes("older"));
        EXPECT_EQ(run_with_file_size_limit(eon, restored, OP_HUFFMAN_DECOMPRESS, limit),
                  RESULT_DECOMPRESS_WRITE_FAILED & 0xFF);
        EXPECT_EQ(read_file(restored), to_bytes("older"));
        EXPECT_EQ(folder_listing(dir.path("")),
                  (std::vector<std::string>{"limited.eon", "plain", "plain.eon", "restored"}));
        fs::remove(out);
    }
    EXPECT_TRUE(same_bytes(read_file(plain), original));
    EXPECT_TRUE(same_bytes(read_file(eon), packed));
}

// A chunk whose codes outgrow its slot is partly written by its worker: 1 MiB of
// values that are rare in the whole input takes about 10 bits a byte, past the room of
// a slot. A limit inside that part makes the worker's own write fail, and its reason
// must reach the report as well as one of the calling thread's does.
TEST(FullDisk, AWorkersOwnWriteTellsWhyItFailed) {
    scratch_folder dir;
    bytes input(3 << 20, 'a');
    bytes rare = random_bytes(1 << 20, 6);
    input.insert(input.end(), rare.begin(), rare.end());
    write_file(dir.path("plain"), input);
    EXPECT_EQ(run_with_file_size_limit(dir.path("plain"), dir.path("out.eon"), OP_HUFFMAN_COMPRESS,
                                       600000),
              RESULT_COMPRESS_WRITE_FAILED & 0xFF);
    EXPECT_EQ(fs::file_size(dir.path("out.eon")), 0u);
}

TEST(FullDisk, DeviceOutputs) {
    scratch_folder dir;
    std::string plain = dir.path("plain");
    std::string eon = dir.path("plain.eon");
    write_file(plain, text_like_bytes(100000, 5));
    ASSERT_EQ(run(plain, eon, OP_HUFFMAN_COMPRESS), RESULT_OK);
    if (fs::exists("/dev/full")) {
        EXPECT_EQ(run(plain, "/dev/full", OP_HUFFMAN_COMPRESS), RESULT_COMPRESS_WRITE_FAILED);
        EXPECT_EQ(run(eon, "/dev/full", OP_HUFFMAN_DECOMPRESS), RESULT_DECOMPRESS_WRITE_FAILED);
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
        // The same through a stream of the caller's, which stays open, also when the
        // whole output fits in the stream's buffer and fails only at the final flush.
        std::string small = dir.path("small.eon");
        write_file(dir.path("small"), to_bytes("aab"));
        ASSERT_EQ(run(dir.path("small"), small, OP_HUFFMAN_COMPRESS), RESULT_OK);
        struct into_stream {
            std::string input;
            int operation;
            int expected;
        };
        // clang-format off
        const into_stream streamed[] = {
            {eon,              OP_HUFFMAN_DECOMPRESS, RESULT_DECOMPRESS_WRITE_FAILED},
            {small,            OP_HUFFMAN_DECOMPRESS, RESULT_DECOMPRESS_WRITE_FAILED},
            {plain,            OP_HUFFMAN_COMPRESS,   RESULT_COMPRESS_WRITE_FAILED},
            {dir.path("small"), OP_HUFFMAN_COMPRESS,  RESULT_COMPRESS_WRITE_FAILED},
        };
        // clang-format on
        for (const into_stream& c : streamed) {
            SCOPED_TRACE(c.input + (c.operation == OP_HUFFMAN_COMPRESS ? ", compressed" : ""));
            std::FILE* full = std::fopen("/dev/full", "wb");
            ASSERT_NE(full, nullptr);
            operation_options options = quiet_options();
            options.output_stream = full;
            EXPECT_EQ(run_operation_ex(c.input.c_str(), "", c.operation, &options), c.expected);
            std::fclose(full);
        }
    }
    // A device is written in place, never replaced by a renamed file.
    EXPECT_EQ(run(eon, "/dev/null", OP_HUFFMAN_DECOMPRESS), RESULT_OK);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}
#endif

#ifdef _WIN32
TEST(BusyTarget, RestoreWaitsForAnotherProcessToLetGoOfTheOutput) {
    // Windows lets a program hold a file so that it cannot be replaced; the shell and
    // scanners do so for a moment after a file is written. The restore waits for it.
    scratch_folder dir;
    bytes original = text_like_bytes(20000, 4);
    std::string plain = dir.path("plain");
    std::string eon = dir.path("plain.eon");
    write_file(plain, original);
    ASSERT_EQ(run(plain, eon, OP_HUFFMAN_COMPRESS), RESULT_OK);
    std::string out = dir.path("restored");
    write_file(out, to_bytes("held"));
    HANDLE held = CreateFileA(out.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ASSERT_FALSE(MoveFileExA(plain.c_str(), out.c_str(), MOVEFILE_REPLACE_EXISTING));
    std::thread release([held] {
        Sleep(200);
        CloseHandle(held);
    });
    EXPECT_EQ(run(eon, out, OP_HUFFMAN_DECOMPRESS), RESULT_OK);
    release.join();
    EXPECT_TRUE(same_bytes(read_file(out), original));
    EXPECT_EQ(folder_listing(dir.path("")),
              (std::vector<std::string>{"plain", "plain.eon", "restored"}));
}
#endif

}  // namespace
