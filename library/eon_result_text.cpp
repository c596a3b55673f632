// eon_result_text.cpp -- the English words of every result code, in the tool's words.
//
// The table is checked line by line against the result codes of engine.h (cli_manual);
// no two codes share their words, so a message alone tells which code it was. The
// tool shows them translated: its catalogue (po/ja.po) holds each one.
#include "eon.h"

#include "engine.h"

namespace {

// Marks a text that the tool translates where it shows it (cli/translation.h).
constexpr const char* for_translation(const char* text) {
    // Hands back the same pointer: the table keeps the English words, and nothing is looked up
    // here.
    return text;
}

// One code and its words; message points to a string literal, so an entry owns nothing.
struct result_text {
    int result;
    const char* message;
};

// KIND_ and RESULT_ codes stand in one table, so their numbers must not overlap: the search stops
// at the first match, and a second entry with the same number would never be shown. Otherwise the
// order does not matter. The memory and streaming calls turn the two write failures into a full
// buffer or missing memory through told_from_memory before answering, while the file calls pass
// the engine's code on as it is.
const result_text RESULT_TEXTS[] = {
    {RESULT_OK, for_translation("done")},
    {KIND_PLAIN, for_translation("a plain file")},
    {KIND_EON, for_translation("an eon file")},
    {KIND_0E2, for_translation("a 0e2 file")},
    {RESULT_IGNORED_BYTES,
     for_translation("done, but bytes after the compressed data were ignored")},
    {RESULT_COMPRESS_OPEN_FAILED, for_translation("cannot open the file to compress it")},
    {RESULT_COMPRESS_TOO_FEW_VALUES,
     for_translation("cannot be compressed: an eon file needs at least two different byte values")},
    {RESULT_COMPRESS_NO_CODE, for_translation("a byte value got no code (internal error)")},
    {RESULT_COMPRESS_WRITE_FAILED, for_translation("writing the compressed file failed")},
    {RESULT_COMPRESS_CREATE_FAILED, for_translation("cannot create the compressed file")},
    {RESULT_COMPRESS_READ_FAILED,
     for_translation("read error, or the input changed while being compressed")},
    {RESULT_COMPRESS_SAME_FILE,
     for_translation("the compressed file would replace the input itself")},
    {RESULT_COMPRESS_OUT_OF_MEMORY, for_translation("not enough memory to compress")},
    {RESULT_COMPRESS_RUN_TOO_LONG,
     for_translation("cannot be compressed: a run of one byte value longer than any member can "
                     "hold")},
    {RESULT_COMPRESS_CANCELLED, for_translation("compression stopped by the caller")},
    {RESULT_COMPRESS_OUTPUT_FULL,
     for_translation("the output buffer is too small for the compressed data")},
    {RESULT_DECOMPRESS_OPEN_FAILED, for_translation("cannot open the eon file")},
    {RESULT_DECOMPRESS_NO_LIST,
     for_translation("no frequency list to rebuild the code tree from (internal error)")},
    {RESULT_DECOMPRESS_NO_ROOT, for_translation("no code tree to decode with (internal error)")},
    {RESULT_DECOMPRESS_CREATE_FAILED, for_translation("cannot create the restored file")},
    {RESULT_DECOMPRESS_DAMAGED,
     for_translation("damaged: the header or its check trailer is not valid")},
    {RESULT_DECOMPRESS_TRUNCATED, for_translation("truncated: the bit stream ends too early")},
    {RESULT_DECOMPRESS_WRITE_FAILED, for_translation("writing the restored file failed")},
    {RESULT_DECOMPRESS_SAME_FILE,
     for_translation("the restored file would replace the eon file itself")},
    {RESULT_DECOMPRESS_CHECK_FAILED,
     for_translation("check failed: the restored data does not match the file's check")},
    {RESULT_DECOMPRESS_OUT_OF_MEMORY, for_translation("not enough memory to restore")},
    {RESULT_DECOMPRESS_CANCELLED, for_translation("restore stopped by the caller")},
    {RESULT_DECOMPRESS_OUTPUT_FULL,
     for_translation("the output buffer is too small for the restored data")},
    {RESULT_DETECT_OPEN_FAILED, for_translation("cannot open the file to tell its kind")},
    {RESULT_DETECT_EMPTY, for_translation("the file is empty (or could not be read)")},
    {RESULT_NOT_AVAILABLE,
     for_translation("not available: 0e2 files (the LZ77 method) cannot be restored")},
    {RESULT_BAD_ARGUMENT, for_translation("a call of the eon library got a bad argument")},
    {RESULT_CONTEXT_MISUSE, for_translation("an eon library context was used out of order")},
};

}  // namespace

// Never answers null, whatever the number, so the result can be printed without a test. The text
// is a literal that lives as long as the program: callers must not free or change it, and may keep
// the pointer.
const char* eon_result_text(int result) {
    // A plain search from the top is enough for a table this short, and it lets the codes have
    // gaps and stand in any order.
    for (const result_text& entry : RESULT_TEXTS) {
        if (entry.result == result) return entry.message;
    }
    // Reached for a number that has no entry, such as a code added to the engine but not to the
    // table. The words do not name the number, so a caller who needs it must show it as well.
    return for_translation("unexpected answer from the engine");
}
