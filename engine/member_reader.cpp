// member_reader.cpp -- the walk from member to member (member_reader.h): the header,
// the stream (decoded in the window, on several threads, or passed over), the
// trailer, what follows; the window filled from a file at any offset or from a
// stream in order.
#include "member_reader.h"

#include "allocation.h"
#include "restore_chunks.h"
#include "system_files.h"
#include "work_threads.h"

#include <cassert>
#include <cstring>

namespace {

// The table of the parsed list: one row per index 0..255; rows past the list show
// byte value 0 (written as a zero byte) and frequency 0.
void write_list_table(std::FILE* diagnostics, const freq_entry freq_list[SYMBOL_COUNT]) {
    for (int r = 0; r < SYMBOL_COUNT; ++r) {
        std::fprintf(diagnostics, "添字：%d  文字：'%c'  頻度：%d\n", r, freq_list[r].symbol,
                     freq_list[r].frequency);
    }
}

// ---- The window ------------------------------------------------------------------
// Outside a stream the cursor stands at a whole byte: in_next is the next byte.

const unsigned char* cursor_of(const member_reader* m) {
    return m->window.r.c.in_next;
}

std::size_t unread(const member_reader* m) {
    return static_cast<std::size_t>(m->window.data_end - m->window.r.c.in_next);
}

std::int64_t cursor_offset(const member_reader* m) {
    return offset_in(m->window, m->window.r.c.in_next);
}

void pass(member_reader* m, std::size_t n) {
    m->window.r.c.in_next += n;
}

// Sets the cursor at input offset `at`. Answers false where the bytes before `at` are
// still to come (the window then stands at the end of what it held): a file is read
// where it is needed, a stream reads on. A stream never goes back before its window.
bool go_to(member_reader* m, std::int64_t at) {
    input_window& w = m->window;
    bit_reader<window_source>& r = w.r;
    std::int64_t held_to = offset_in(w, w.data_end);
    if (at >= w.origin && at <= held_to) {
        r.c = {r.block + (at - w.origin), 0, 0};
        return true;
    }
    assert(m->positional || at > held_to);
    if (m->positional) {
        w.origin = at;
        w.data_end = r.block;
        r.c = {r.block, 0, 0};
        r.in_end = r.block;
        w.ended = at >= m->input_size;
        std::memset(r.block, 0, IN_SLACK);
        return true;
    }
    r.c = {w.data_end, 0, 0};
    return false;
}

// What a phase answers where it needs bytes that are not there: more input, or, where
// the input has ended, the truncation.
int wanting(const member_reader* m) {
    return m->window.ended ? RESULT_DECOMPRESS_TRUNCATED : READ_NEEDS_INPUT;
}

// ---- The phases ----------------------------------------------------------------------

int read_header(member_reader* m) {
    const unsigned char* at = cursor_of(m);
    int status = parse_eon_header(at, unread(m), m->freq_list, &m->header);
    if (status == HEADER_INCOMPLETE) {
        if (!m->window.ended) return READ_NEEDS_INPUT;
        // The first header decides whether this is an eon file at all.
        status = m->totals.members == 0 ? RESULT_DECOMPRESS_DAMAGED : RESULT_DECOMPRESS_TRUNCATED;
    }
    if (status != 0) return status;
    member_totals& t = m->totals;
    ++t.members;
    std::int64_t header_bytes = m->header.stream_offset;
    m->stream_start = cursor_offset(m) + header_bytes;
    m->header_sum = check_hash(at, static_cast<std::size_t>(header_bytes));
    std::FILE* diagnostics = m->listing ? nullptr : m->context->options.diagnostics;
    if (diagnostics != nullptr) write_list_table(diagnostics, m->freq_list);
    std::memset(m->tree, 0, sizeof m->tree);
    m->root = rebuild_tree(m->freq_list, m->tree, diagnostics);
    if (m->root < 0) return m->listing ? RESULT_DECOMPRESS_DAMAGED : RESULT_DECOMPRESS_NO_LIST;
    std::int64_t size = m->header.uncompressed_size;
    m->stream_bits = stream_bits_for(&m->tree[m->root], m->freq_list);
    m->stream_end = m->stream_start + (m->stream_bits + 7) / 8;
    t.uncompressed_bytes += size;
    t.header_bytes += header_bytes;
    t.stream_bytes += m->stream_end - m->stream_start;
    for (int i = 0; i < m->header.entry_count; ++i) t.values[m->freq_list[i].symbol] = true;
    if (!m->listing) m->context->work_total += size;
    if (m->positional) free_check_trailer(&m->trailer);
    m->trailer = {nullptr, 0, 0, 0};
    m->trailer_claimed = false;
    m->trailer_gathered = 0;
    m->stream_begun = false;
    m->stream_status = 0;
    m->member_end = m->stream_end;
    if (m->positional) {
        // A file is refused before any output where it is shorter than its header
        // says, or where a trailer it claims is not whole and valid.
        if (m->input_size < m->stream_end) return RESULT_DECOMPRESS_TRUNCATED;
        trailer_found found;
        status = read_check_trailer({m->input, m->file_bytes}, m->origin + m->stream_end,
                                    m->input_size - m->stream_end, m->stream_bits, m->header_sum,
                                    size, &found);
        if (status != 0) return status;
        m->trailer = found.trailer;
        m->member_end += m->trailer.length;
        if (m->trailer.bytes != nullptr) {
            ++t.checked_members;
            t.check_bytes += m->trailer.length;
        }
    }
    go_to(m, m->stream_start);
    m->phase = member_phase::stream;
    return 0;
}

// The end of a member's stream, decoded or failed (status): a file's member is judged
// now, since its trailer was read first; a stream's once its trailer has come.
int end_stream(member_reader* m, int status, bool stream_whole) {
    if (status == RESULT_DECOMPRESS_TRUNCATED && stream_whole) {
        status = RESULT_DECOMPRESS_CHECK_FAILED;  // the codes run past the stream's end
    }
    if (m->positional) {
        if (status == 0) status = finish_restore_check(m->check);
        if (status != 0) return status;
        if (m->trailer.bytes != nullptr) ++m->totals.verified_members;
    } else if (status == RESULT_DECOMPRESS_CHECK_FAILED) {
        m->stream_status = status;  // told after what the trailer says
    } else if (status != 0) {
        return status;
    }
    m->phase = member_phase::trailer;
    return 0;
}

// A member's stream on several threads: from the file, or from the pipe through the
// ring, which takes the stream bytes the window holds and reads the rest itself.
int restore_on_threads(member_reader* m, const work_plan& plan) {
    std::int64_t stream_bytes = m->stream_end - m->stream_start;
    std::int64_t size = m->header.uncompressed_size;
    const decode_node* root = &m->tree[m->root];
    bool input_ended = false;
    if (m->positional) {
        int status = restore_in_pieces(
            &m->restorer,
            {{m->input, m->file_bytes}, nullptr, m->origin + m->stream_start, nullptr},
            stream_bytes, root, m->output, size, m->context, m->check, plan, &input_ended);
        go_to(m, m->stream_end);  // the trailer phase looks at the last stream byte
        return end_stream(m, status, /* stream_whole */ true);
    }
    std::int64_t capacity = ring_bytes_for(plan.workers);
    if (m->ring.capacity < capacity) {
        engine_free(m->ring.bytes);
        m->ring.bytes = static_cast<unsigned char*>(
            engine_alloc(static_cast<std::size_t>(capacity)));
        m->ring.capacity = m->ring.bytes != nullptr ? capacity : 0;
        if (m->ring.bytes == nullptr) return RESULT_DECOMPRESS_OUT_OF_MEMORY;
    }
    std::size_t held = unread(m);
    if (static_cast<std::int64_t>(held) > stream_bytes) {
        held = static_cast<std::size_t>(stream_bytes);
    }
    std::memcpy(m->ring.bytes, cursor_of(m), held);
    pass(m, held);
    m->ring.high = static_cast<std::int64_t>(held);
    if (m->window.ended) input_ended = true;
    int status = RESULT_DECOMPRESS_TRUNCATED;
    if (!input_ended || m->ring.high == stream_bytes) {
        status = restore_in_pieces(&m->restorer, {{m->input, nullptr}, m->memory, 0, &m->ring},
                                   stream_bytes, root, m->output, size, m->context, m->check, plan,
                                   &input_ended);
    }
    if (m->ring.high > static_cast<std::int64_t>(held)) {
        // The ring read the pipe on: the window goes on where it stopped.
        input_window& w = m->window;
        w.origin = m->stream_start + m->ring.high;
        w.data_end = w.r.block;
        w.r.c = {w.r.block, 0, 0};
        std::memset(w.r.block, 0, IN_SLACK);
    }
    if (input_ended) m->window.ended = true;
    bool whole = m->ring.high == stream_bytes;
    if (whole && m->stream_bits % 8 != 0) {
        unsigned char last;
        ring_copy(m->ring, stream_bytes - 1, &last, 1);
        if (fill_bits_of(last, static_cast<int>(m->stream_bits % 8))) {
            m->totals.fill_bits_nonzero = true;
        }
    }
    m->fill_checked = true;
    return end_stream(m, status, whole);
}

int begin_member_stream(member_reader* m) {
    std::int64_t size = m->header.uncompressed_size;
    const decode_node* root = &m->tree[m->root];
    restore_check* check = m->check;
    if (m->positional) {
        begin_restore_check(check, m->trailer.bytes != nullptr ? &m->trailer : nullptr,
                            m->freq_list, root, size);
    } else {
        begin_recording_check(check, m->records, m->context->check_chunk_bytes, m->freq_list, root,
                              size);
    }
    check->hold_output = m->output_in_place && m->output != nullptr;
    m->stream_begun = true;
    // One thread restores through the resumable decoder in the window, not the
    // pieces' code with one worker.
    // Why: the window is read in order and written as it is decoded, checking chunks
    //   on the way; a piece is decoded into a slot of its own (a whole chunk),
    //   checked, then copied out, and a stretch decodes the next one's first codes
    //   twice.
    // Measured: callgrind, 10 MB of text, -T1, restore_in_pieces on one worker ->
    //   the one-thread decoder: with the check 116.1 M -> 103.2 M instructions,
    //   without it 150.3 M -> 138.6 M.
    work_plan plan = plan_work(m->context->options.threads,
                               restore_pieces(check, root, size, m->stream_end - m->stream_start));
    // Input that its caller hands over piece by piece cannot be read ahead by workers.
    bool fed = m->input == nullptr && m->memory == nullptr && m->file_bytes == nullptr;
    if (plan.workers > 1 && !fed) return restore_on_threads(m, plan);
    return begin_stream(&m->decoder, root, size, check, m->output, m->context,
                        /* plain_only */ false);
}

int read_stream(member_reader* m) {
    if (m->listing) {
        if (!go_to(m, m->stream_end)) return wanting(m);
        m->phase = member_phase::trailer;
        return 0;
    }
    if (!m->output_attached) return READ_NEEDS_OUTPUT;
    if (!m->stream_begun) {
        int status = begin_member_stream(m);
        if (status != 0 || m->phase != member_phase::stream) return status;
    }
    // The decoder sees the member's stream alone: its codes never run past its end.
    input_window& w = m->window;
    w.r.block_base = w.origin - m->stream_start;
    std::int64_t stop = m->stream_end - w.origin;
    std::int64_t held = w.data_end - w.r.block;
    w.r.in_end = w.r.block + (stop < held ? stop : held);
    w.r.at_end = stop <= held || w.ended;
    int status = decode_some(&m->decoder, &w);
    if (status == DECODE_NEEDS_INPUT) return READ_NEEDS_INPUT;
    return end_stream(m, status, /* stream_whole */ stop <= held);
}

int judge_stream(member_reader* m) {
    if (m->listing) return 0;
    if (m->stream_status != 0) return m->stream_status;
    bool verified = false;
    int status = judge_recorded(m->check, m->trailer.bytes != nullptr ? &m->trailer : nullptr,
                                &verified);
    if (verified) ++m->totals.verified_members;
    return status;
}

int read_trailer(member_reader* m) {
    member_totals& t = m->totals;
    int used = static_cast<int>(m->stream_bits % 8);
    if (!m->listing && !m->fill_checked && used != 0) {
        // The last stream byte: in the window still, unless codes that ran past where the
        // stream's own end (damage) made the window let go of it.
        if (m->positional || m->stream_end - 1 >= m->window.origin) {
            if (!go_to(m, m->stream_end - 1) || unread(m) == 0) return wanting(m);
            if (fill_bits_of(*cursor_of(m), used)) t.fill_bits_nonzero = true;
        }
        m->fill_checked = true;
    }
    if (m->positional) {  // its trailer was read with its header
        go_to(m, m->member_end);
        m->phase = member_phase::follows;
        return 0;
    }
    if (!m->trailer_claimed) {
        if (!go_to(m, m->stream_end)) return wanting(m);
        int claim = claim_check_trailer(cursor_of(m), unread(m), m->window.ended,
                                        m->header.uncompressed_size, &m->trailer);
        if (claim == TRAILER_WANTS_MORE) return READ_NEEDS_INPUT;
        if (claim != TRAILER_NONE && claim != TRAILER_CLAIMED) return claim;
        m->trailer_claimed = true;
        // Its length follows from the size field, checked against its chunk count: no
        // more than the room taken before the first byte was restored.
        if (claim == TRAILER_CLAIMED) m->trailer.bytes = m->trailer_room;
    }
    if (m->trailer.bytes != nullptr && m->trailer_gathered < m->trailer.length) {
        std::size_t take = unread(m);
        std::int64_t left = m->trailer.length - m->trailer_gathered;
        if (static_cast<std::int64_t>(take) > left) take = static_cast<std::size_t>(left);
        std::memcpy(m->trailer.bytes + m->trailer_gathered, cursor_of(m), take);
        pass(m, take);
        m->trailer_gathered += static_cast<std::int64_t>(take);
        if (m->trailer_gathered < m->trailer.length) return wanting(m);
        int status = verify_check_trailer(m->trailer, m->stream_bits, m->header_sum);
        if (status != 0) return status;
        m->member_end += m->trailer.length;
        ++t.checked_members;
        t.check_bytes += m->trailer.length;
    }
    int status = judge_stream(m);
    if (status != 0) return status;
    m->phase = member_phase::follows;
    return 0;
}

int read_what_follows(member_reader* m) {
    if (!go_to(m, m->member_end)) return wanting(m);
    switch (what_follows(cursor_of(m), unread(m), m->window.ended)) {
    case FOLLOWS_NOTHING: m->phase = member_phase::finished; return 0;
    case FOLLOWS_MEMBER:
        m->fill_checked = false;
        m->phase = member_phase::header;
        return 0;
    case FOLLOWS_UNDECIDED:
        // "eon;" and digits as far as the window reaches cannot begin a valid header.
        if (unread(m) < IO_BLOCK_BYTES) return READ_NEEDS_INPUT;
        break;
    default: break;
    }
    m->phase = member_phase::ignored;
    return 0;
}

int read_ignored(member_reader* m) {
    if (m->positional) {
        m->totals.ignored_bytes = m->input_size - cursor_offset(m);
        m->phase = member_phase::finished;
        return 0;
    }
    // A stream is read no further: what follows may never end (as `yes` does), and
    // the bytes in the window already tell that it is no member.
    m->totals.ignored_bytes += static_cast<std::int64_t>(unread(m));
    m->totals.ignored_unread = !m->window.ended;
    pass(m, unread(m));
    m->phase = member_phase::finished;
    return 0;
}

// Reads the next bytes of the input into the window.
void fill_window(member_reader* m) {
    input_window& w = m->window;
    std::size_t room = 0;
    unsigned char* into = window_room(&w, &room);
    assert(room > 0);  // no phase waits on more than a window's bytes
    std::size_t got = 0;
    if (m->positional) {
        std::int64_t at = offset_in(w, w.data_end);
        std::int64_t left = m->input_size - at;
        std::size_t want = left < static_cast<std::int64_t>(room) ? static_cast<std::size_t>(left)
                                                                  : room;
        std::int64_t read = read_input_at({m->input, m->file_bytes}, m->origin + at, into, want);
        got = read > 0 ? static_cast<std::size_t>(read) : 0;
        // A read error ends the input where it happened, as the end of a short file.
        w.ended = got < want || at + static_cast<std::int64_t>(got) >= m->input_size;
    } else if (m->memory != nullptr) {
        got = read_memory(m->memory, into, room);
        if (got < room) w.ended = true;
    } else {
        got = std::fread(into, 1, room, m->input);
        if (got < room) w.ended = true;  // the end of the stream, or a read that failed
        if (got < room && std::ferror(m->input)) system_failure(m->context, 0);
    }
    window_added(&w, got);
}

// A reader before its first member, its input not set yet.
void clear_reader(member_reader* m, bool listing, operation_context* context) {
    std::memset(static_cast<void*>(m), 0, sizeof *m);
    m->context = context;
    m->listing = listing;
    m->phase = member_phase::header;
    m->root = -1;
}

// The window, the check and the decoder of a reader whose input and mode are set.
int take_reader_buffers(member_reader* m) {
    unsigned char* block = static_cast<unsigned char*>(engine_alloc(READ_BLOCK_BYTES));
    if (block == nullptr) return RESULT_DECOMPRESS_OUT_OF_MEMORY;
    m->window = window_over(block);
    if (!m->positional) {
        std::int64_t longest = check_trailer_bytes(records_for(CHECK_MIN_CHUNK_BYTES));
        m->trailer_room = static_cast<unsigned char*>(
            engine_alloc(static_cast<std::size_t>(longest)));
        if (m->trailer_room == nullptr) return RESULT_DECOMPRESS_OUT_OF_MEMORY;
    }
    if (m->listing) return 0;
    m->check = static_cast<restore_check*>(engine_alloc(sizeof(restore_check)));
    if (m->check == nullptr) return RESULT_DECOMPRESS_OUT_OF_MEMORY;
    if (!m->positional) {
        std::size_t records = static_cast<std::size_t>(records_for(m->context->check_chunk_bytes));
        m->records = static_cast<chunk_record*>(engine_alloc(records * sizeof(chunk_record)));
        if (m->records == nullptr) return RESULT_DECOMPRESS_OUT_OF_MEMORY;
    }
    return take_stream_decoder(&m->decoder);
}

}  // namespace

int begin_reader(member_reader* reader, std::FILE* input, bool listing,
                 operation_context* context) {
    return begin_reader_over(reader, input, nullptr, listing, context);
}

int begin_reader_over(member_reader* reader, std::FILE* input, memory_input* memory, bool listing,
                      operation_context* context) {
    member_reader* m = reader;
    clear_reader(m, listing, context);
    m->input = input;
    m->memory = memory;
    bool regular = input != nullptr && stream_is_regular_file(input);
    std::int64_t position = regular ? stream_position(input) : -1;
    std::int64_t size = position >= 0 ? stream_file_size(input) : -1;
    m->positional = position >= 0 && size >= position;
    if (m->positional) {
        m->origin = position;
        m->input_size = size - position;
    }
    return take_reader_buffers(m);
}

int begin_memory_reader(member_reader* reader, const unsigned char* bytes, std::int64_t size,
                        operation_context* context) {
    member_reader* m = reader;
    clear_reader(m, /* listing */ false, context);
    m->file_bytes = bytes;
    m->positional = true;
    m->input_size = size;
    return take_reader_buffers(m);
}

void release_reader(member_reader* reader) {
    end_piece_restorer(reader->restorer);
    reader->restorer = nullptr;
    give_back_stream_decoder(&reader->decoder);
    if (reader->positional) free_check_trailer(&reader->trailer);
    engine_free(reader->trailer_room);
    reader->trailer_room = nullptr;
    engine_free(reader->ring.bytes);
    engine_free(reader->records);
    engine_free(reader->check);
    engine_free(reader->window.r.block);
    reader->ring.bytes = nullptr;
    reader->records = nullptr;
    reader->check = nullptr;
    reader->window.r.block = nullptr;
}

void attach_output(member_reader* reader, output_sink* output, bool in_place) {
    reader->output = output;
    reader->output_attached = true;
    reader->output_in_place = in_place;
}

int read_members(member_reader* reader) {
    for (;;) {
        int status = 0;
        switch (reader->phase) {
        case member_phase::header: status = read_header(reader); break;
        case member_phase::stream: status = read_stream(reader); break;
        case member_phase::trailer: status = read_trailer(reader); break;
        case member_phase::follows: status = read_what_follows(reader); break;
        case member_phase::ignored: status = read_ignored(reader); break;
        case member_phase::finished: return 0;
        }
        // No phase waits for input that has ended.
        assert(status != READ_NEEDS_INPUT || !reader->window.ended);
        if (status != 0) return status;
    }
}

void input_ended(member_reader* reader) {
    reader->window.ended = true;
}

int read_from_input(member_reader* reader) {
    for (;;) {
        int status = read_members(reader);
        if (status != READ_NEEDS_INPUT) return status;
        // What was restored reaches a reader of the output before the tool waits for
        // a stream's next bytes (its writer may pause for as long as it likes).
        if (!reader->positional && reader->output != nullptr && reader->output->stream != nullptr) {
            std::fflush(reader->output->stream);
        }
        fill_window(reader);
    }
}
