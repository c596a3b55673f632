// fuzz_roundtrip.cpp -- compresses any input through the real entry point, without
// and with the check trailer, and restores it: two or more distinct byte values must
// come back byte for byte, every check passing, fewer must be refused with an empty
// output; the eon file must be recognised as one and its header and trailer must
// describe it exactly (the file without the check being the other one cut where its
// stream ends); progress reports run forward to the total.
#include "engine.h"
#include "fuzz_support.h"

namespace {

// Progress reports: never backwards, never beyond the total, the last one complete.
struct progress_record {
    std::int64_t last_done = -1;
    std::int64_t total = -1;
    int reports = 0;
};

void record_progress(void* context, std::int64_t done, std::int64_t total) {
    auto* record = static_cast<progress_record*>(context);
    FUZZ_CHECK(done >= record->last_done);
    FUZZ_CHECK(done <= total);
    FUZZ_CHECK(record->total < 0 || total == record->total);
    record->last_done = done;
    record->total = total;
    ++record->reports;
}

void expect_complete(const progress_record& record, std::int64_t total) {
    FUZZ_CHECK(record.reports > 0);
    FUZZ_CHECK(record.total == total);
    FUZZ_CHECK(record.last_done == total);
}

}  // namespace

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
    std::vector<std::uint8_t> without_check;
    for (bool with_check : {false, true}) {
        operation_options options = default_operation_options();
        options.diagnostics = nullptr;
        options.write_check = with_check;
        operation_report report;
        options.report = &report;

        progress_record compressing;
        options.progress = record_progress;
        options.progress_context = &compressing;
        int status = run_operation_ex(plain.c_str(), eon.c_str(), OP_HUFFMAN_COMPRESS, &options);
        bool exists = false;
        std::vector<std::uint8_t> packed = fuzz_read_file(eon, &exists);
        FUZZ_CHECK(exists);
        if (distinct < 2) {
            FUZZ_CHECK(status == RESULT_COMPRESS_TOO_FEW_VALUES);
            FUZZ_CHECK(packed.empty());
            continue;
        }
        FUZZ_CHECK(status == RESULT_OK);
        FUZZ_CHECK(report.check_present == with_check);
        expect_complete(compressing, 2 * static_cast<std::int64_t>(size));  // two passes
        FUZZ_CHECK(run_operation_ex(eon.c_str(), nullptr, OP_DETECT, &options) == KIND_EON);

        eon_header_info info;
        FUZZ_CHECK(read_eon_header_info(eon.c_str(), &info) == RESULT_OK);
        FUZZ_CHECK(info.uncompressed_size == static_cast<std::int64_t>(size));
        FUZZ_CHECK(info.distinct_values == distinct);
        FUZZ_CHECK(info.file_bytes == static_cast<std::int64_t>(packed.size()));
        FUZZ_CHECK(info.has_check == with_check);
        FUZZ_CHECK(info.ignored_bytes == 0);
        FUZZ_CHECK(info.header_bytes + info.stream_bytes + info.check_bytes == info.file_bytes);
        if (with_check) {
            FUZZ_CHECK(
                std::vector<std::uint8_t>(packed.begin(), packed.begin() + info.header_bytes +
                                                              info.stream_bytes) == without_check);
        } else {
            FUZZ_CHECK(info.check_bytes == 0);
            without_check = packed;
        }

        progress_record restoring;
        options.progress_context = &restoring;
        FUZZ_CHECK(run_operation_ex(eon.c_str(), back.c_str(), OP_HUFFMAN_DECOMPRESS, &options) ==
                   RESULT_OK);
        FUZZ_CHECK(report.check_verified == with_check);
        FUZZ_CHECK(report.ignored_bytes == 0 && !report.fill_bits_nonzero);
        expect_complete(restoring, static_cast<std::int64_t>(size));
        std::vector<std::uint8_t> restored = fuzz_read_file(back, &exists);
        FUZZ_CHECK(exists);
        FUZZ_CHECK(restored == std::vector<std::uint8_t>(data, data + size));
        FUZZ_CHECK(fuzz_folder_listing() ==
                   (std::vector<std::string>{"back", "plain", "plain.eon"}));
    }
    return 0;
}
