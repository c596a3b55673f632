// fuzz_detect.cpp -- file-kind detection of arbitrary bytes through the real entry
// point, against the rule written out plainly: a magic of four bytes, then one or
// more ASCII digits from the fifth byte on, then ";".
#include "engine.h"
#include "fuzz_support.h"

#include <cstring>

namespace {

int kind_by_rule(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return RESULT_DETECT_EMPTY;
    std::size_t digits = 0;
    while (4 + digits < size && data[4 + digits] >= '0' && data[4 + digits] <= '9') ++digits;
    bool sized = size > 4 && digits > 0 && 4 + digits < size && data[4 + digits] == ';';
    if (!sized) return KIND_PLAIN;
    if (std::memcmp(data, "0e2;", 4) == 0) return KIND_0E2;
    if (std::memcmp(data, "eon;", 4) == 0) return KIND_EON;
    return KIND_PLAIN;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string path = fuzz_path("probe");
    fuzz_write_file(path, data, size);
    FUZZ_CHECK(run_operation(path.c_str(), nullptr, OP_DETECT) == kind_by_rule(data, size));
    // Detection leaves the file closed and unchanged.
    bool exists = false;
    FUZZ_CHECK(fuzz_read_file(path, &exists) == std::vector<std::uint8_t>(data, data + size));
    FUZZ_CHECK(std::remove(path.c_str()) == 0);
    return 0;
}
