// fuzz_roundtrip.cpp -- compresses any input through the real entry point and
// restores it: two or more distinct byte values must come back byte for byte, fewer
// must be refused with an empty output; the eon file must be recognised as one and
// its header must describe it exactly.
#include "engine.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bool seen[256] = {false};
    int distinct = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (!seen[data[i]]) ++distinct;
        seen[data[i]] = true;
    }
    std::string plain = fuzz_path("plain");
    std::string eon = fuzz_path("plain.eon");
    std::string back = fuzz_path("back");
    fuzz_write_file(plain, data, size);
    operation_options options = default_operation_options();
    options.diagnostics = nullptr;

    int status = run_operation_ex(plain.c_str(), eon.c_str(), OP_HUFFMAN_COMPRESS, &options);
    bool exists = false;
    std::vector<std::uint8_t> packed = fuzz_read_file(eon, &exists);
    FUZZ_CHECK(exists);
    if (distinct < 2) {
        FUZZ_CHECK(status == RESULT_COMPRESS_TOO_FEW_VALUES);
        FUZZ_CHECK(packed.empty());
        return 0;
    }
    FUZZ_CHECK(status == RESULT_OK);
    FUZZ_CHECK(run_operation_ex(eon.c_str(), nullptr, OP_DETECT, &options) == KIND_EON);

    eon_header_info info;
    FUZZ_CHECK(read_eon_header_info(eon.c_str(), &info) == RESULT_OK);
    FUZZ_CHECK(info.uncompressed_size == static_cast<std::int64_t>(size));
    FUZZ_CHECK(info.distinct_values == distinct);
    FUZZ_CHECK(info.file_bytes == static_cast<std::int64_t>(packed.size()));
    FUZZ_CHECK(info.header_bytes + info.stream_bytes == info.file_bytes);

    FUZZ_CHECK(run_operation_ex(eon.c_str(), back.c_str(), OP_HUFFMAN_DECOMPRESS, &options) ==
               RESULT_OK);
    std::vector<std::uint8_t> restored = fuzz_read_file(back, &exists);
    FUZZ_CHECK(exists);
    FUZZ_CHECK(restored == std::vector<std::uint8_t>(data, data + size));
    FUZZ_CHECK(fuzz_folder_listing() == (std::vector<std::string>{"back", "plain", "plain.eon"}));
    return 0;
}
