// detect.cpp -- detect_file_kind: tells a plain file from an eon or a 0e2 file by its
// first bytes: a magic, then one or more ASCII digits, then ";".
//
// The file is read in small blocks only as far as the digit scan goes, so detection
// takes constant memory and time whatever the file's size.
#include "engine_internal.h"
#include "eon_format.h"
#include "system_files.h"

#include <cstring>

namespace {

constexpr int DETECT_BLOCK = 512;

bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

int detect_file_kind(const system_path& path, operation_context* context) {
    std::FILE* in = open_file(path, "rb");
    if (in == nullptr) return system_failure(context, RESULT_DETECT_OPEN_FAILED);

    unsigned char block[DETECT_BLOCK];
    std::size_t have = std::fread(block, 1, sizeof block, in);
    if (have == 0) {
        std::fclose(in);
        return RESULT_DETECT_EMPTY;
    }
    unsigned char magic[MAGIC_BYTES] = {0, 0, 0, 0};
    std::memcpy(magic, block, have < MAGIC_BYTES ? have : MAGIC_BYTES);

    // Digit scan from the fifth byte: the header is complete when one or more digits
    // are followed by ";". Digits may run on past the first block; they are followed
    // block by block, and a byte beyond the end of the file ends the scan unmatched.
    bool header_complete = false;
    std::size_t index = MAGIC_BYTES;
    bool digit_seen = false;
    while (true) {
        while (index < have && is_digit(block[index])) {
            digit_seen = true;
            ++index;
        }
        if (index < have) {
            header_complete = digit_seen && block[index] == SIZE_TERMINATOR;
            break;
        }
        index -= have;
        have = std::fread(block, 1, sizeof block, in);
        if (have == 0) break;
    }
    std::fclose(in);

    if (!header_complete) return KIND_PLAIN;
    if (std::memcmp(magic, LZ77_MAGIC, MAGIC_BYTES) == 0) return KIND_0E2;
    if (std::memcmp(magic, EON_MAGIC, MAGIC_BYTES) == 0) return KIND_EON;
    return KIND_PLAIN;
}
