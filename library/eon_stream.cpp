// eon_stream.cpp -- the streaming contexts: a compressor that gathers its input into
// members and codes each as it fills, and a decompressor that puts its input into the
// member reader's window piece by piece; both hand their output out of a buffer of
// their own as the caller's buffer has room.
#include "eon.h"

#include "allocation.h"
#include "encoder.h"
#include "engine_internal.h"
#include "eon_format.h"
#include "library_call.h"
#include "member_reader.h"

#include <cstring>
#include <new>

namespace {

// A context's output not yet handed out: out's bytes from `given` on.
struct pending_output {
    output_sink out;  // memory that grows
    std::int64_t given;
};

std::int64_t pending_bytes(const pending_output& p) {
    return p.out.offset - p.given;
}

// Hands out what fits into dst (room bytes), adding the count to *written.
void hand_out(pending_output* p, unsigned char* dst, std::size_t room, std::size_t* written) {
    std::int64_t n = pending_bytes(*p);
    std::int64_t fits = static_cast<std::int64_t>(room - *written);
    if (n > fits) n = fits;
    if (n > 0) std::memcpy(dst + *written, p->out.memory + p->given, static_cast<std::size_t>(n));
    *written += static_cast<std::size_t>(n);
    p->given += n;
    if (p->given == p->out.offset) p->given = p->out.offset = 0;  // all out: start over
}

// The arguments every update and finish call checks.
bool buffers_valid(const void* src, std::size_t src_size, const void* dst, std::size_t dst_capacity,
                   const std::size_t* dst_size) {
    return dst_size != nullptr && (src != nullptr || src_size == 0) &&
           (dst != nullptr || dst_capacity == 0);
}

}  // namespace

// ---- The compressor ------------------------------------------------------------------
//
// Members: the input is gathered into `gathering` (member_bytes at most). A full buffer
// of two values or more becomes the member `ready`, after the stretch counted before it;
// a full buffer of one value only joins that stretch, counted, not held. `ready` is
// coded only once the input after it shows whether a stretch at the end must join it:
// so no member ever holds one value only.

struct eon_compressor {
    library_call call;
    member_coder coder;
    std::int64_t member_bytes;
    unsigned char* buffer[2];
    int gathering;  // the buffer being filled; the other is ready's
    std::int64_t gathered;
    unsigned char first_value;  // of the gathered bytes
    bool two_values;            // the gathered bytes hold another value than first_value
    bool has_ready;
    member_source ready;
    std::int64_t stretch;  // bytes of stretch_value counted since the last member
    unsigned char stretch_value;
    pending_output pending;
    int failed;  // the code every call answers after a failure
    bool finishing;
};

namespace {

int code_ready(eon_compressor* c) {
    if (!c->has_ready) return 0;
    c->has_ready = false;
    return code_one_member(&c->coder, c->ready, &c->pending.out, &c->call.context);
}

// The member of the stretch and the gathered bytes (two values between them) becomes
// ready, after the member ready before it is coded.
int make_ready(eon_compressor* c) {
    if (c->stretch + c->gathered > MAX_UNCOMPRESSED_SIZE) return RESULT_COMPRESS_RUN_TOO_LONG;
    int status = code_ready(c);
    if (status != 0) return status;
    c->ready = memory_member(c->buffer[c->gathering], c->gathered);
    c->ready.lead = c->stretch;
    c->ready.lead_value = c->stretch_value;
    c->has_ready = true;
    c->gathering = 1 - c->gathering;
    c->gathered = 0;
    c->two_values = false;
    c->stretch = 0;
    return 0;
}

// A full buffer: a member, or more of the stretch.
int close_gathered(eon_compressor* c) {
    bool other = c->stretch > 0 && c->stretch_value != c->first_value;
    if (c->two_values || other) return make_ready(c);
    c->stretch += c->gathered;
    c->stretch_value = c->first_value;
    c->gathered = 0;
    // A stretch leaves room for another value beside it in its member, or none can hold it.
    return c->stretch < MAX_UNCOMPRESSED_SIZE ? 0 : RESULT_COMPRESS_RUN_TOO_LONG;
}

// Takes up to n bytes into the gathering buffer; answers their count.
std::size_t gather(eon_compressor* c, const unsigned char* src, std::size_t n) {
    std::int64_t room = c->member_bytes - c->gathered;
    if (static_cast<std::int64_t>(n) > room) n = static_cast<std::size_t>(room);
    if (n == 0) return 0;
    unsigned char* into = c->buffer[c->gathering] + c->gathered;
    std::memcpy(into, src, n);
    if (c->gathered == 0) c->first_value = src[0];
    for (std::size_t i = 0; !c->two_values && i < n; ++i) c->two_values = src[i] != c->first_value;
    c->gathered += static_cast<std::int64_t>(n);
    return n;
}

// The input has ended: the last member, or the stretch at the end joined to ready.
int end_members(eon_compressor* c) {
    bool other = c->stretch > 0 && c->gathered > 0 && c->stretch_value != c->first_value;
    if (c->two_values || other) {
        int status = make_ready(c);
        return status != 0 ? status : code_ready(c);
    }
    if (!c->has_ready) return RESULT_COMPRESS_TOO_FEW_VALUES;
    std::int64_t tail = c->stretch + c->gathered;  // all of one value
    if (member_size(c->ready) + tail > MAX_UNCOMPRESSED_SIZE) return RESULT_COMPRESS_RUN_TOO_LONG;
    c->ready.trail = tail;
    c->ready.trail_value = c->gathered > 0 ? c->first_value : c->stretch_value;
    return code_ready(c);
}

}  // namespace

int eon_compressor_create(eon_compressor** made, const eon_options* o) {
    if (made == nullptr) return RESULT_BAD_ARGUMENT;
    *made = nullptr;
    void* room = engine_alloc(sizeof(eon_compressor));
    if (room == nullptr) return RESULT_COMPRESS_OUT_OF_MEMORY;
    eon_compressor* c = new (room) eon_compressor();
    int status = begin_call(&c->call, o);
    if (status != 0) {
        eon_compressor_free(c);
        return status;
    }
    std::int64_t size = c->call.context.options.member_size;
    c->member_bytes = size > 0 ? size : STREAM_MEMBER_BYTES;
    c->pending.out = memory_sink(nullptr, 0, /* grows */ true);
    for (unsigned char*& buffer : c->buffer) {
        buffer = static_cast<unsigned char*>(
            engine_alloc(static_cast<std::size_t>(c->member_bytes)));
        if (buffer == nullptr) status = RESULT_COMPRESS_OUT_OF_MEMORY;
    }
    // A member holds the gathered bytes and a stretch: up to the largest a member can.
    if (status == 0) {
        status = begin_member_coder(&c->coder, MAX_UNCOMPRESSED_SIZE, &c->call.context);
    }
    if (status != 0) {
        eon_compressor_free(c);
        return status;
    }
    *made = c;
    return RESULT_OK;
}

int eon_compressor_update(eon_compressor* c, const void* src, std::size_t src_size,
                          std::size_t* src_used, void* dst, std::size_t dst_capacity,
                          std::size_t* dst_size) {
    if (c == nullptr || src_used == nullptr ||
        !buffers_valid(src, src_size, dst, dst_capacity, dst_size)) {
        return RESULT_BAD_ARGUMENT;
    }
    *src_used = 0;
    *dst_size = 0;
    if (c->failed != 0) return c->failed;
    if (c->finishing) return RESULT_CONTEXT_MISUSE;
    const unsigned char* from = static_cast<const unsigned char*>(src);
    for (;;) {
        hand_out(&c->pending, static_cast<unsigned char*>(dst), dst_capacity, dst_size);
        if (pending_bytes(c->pending) > 0 || *src_used == src_size) return RESULT_OK;
        *src_used += gather(c, from + *src_used, src_size - *src_used);
        if (c->gathered < c->member_bytes) continue;
        int status = told_from_memory(close_gathered(c), c->call);
        if (status != 0) return c->failed = status;
    }
}

int eon_compressor_finish(eon_compressor* c, void* dst, std::size_t dst_capacity,
                          std::size_t* dst_size, int* done) {
    if (c == nullptr || done == nullptr ||
        !buffers_valid(nullptr, 0, dst, dst_capacity, dst_size)) {
        return RESULT_BAD_ARGUMENT;
    }
    *dst_size = 0;
    *done = 0;
    if (c->failed != 0) return c->failed;
    if (!c->finishing) {
        c->finishing = true;
        int status = told_from_memory(end_members(c), c->call);
        if (status != 0) return c->failed = status;
    }
    hand_out(&c->pending, static_cast<unsigned char*>(dst), dst_capacity, dst_size);
    *done = pending_bytes(c->pending) == 0 ? 1 : 0;
    return RESULT_OK;
}

void eon_compressor_free(eon_compressor* c) {
    if (c == nullptr) return;
    end_member_coder(&c->coder);
    for (unsigned char* buffer : c->buffer) engine_free(buffer);
    engine_free(c->pending.out.memory);
    c->~eon_compressor();
    engine_free(c);
}

// ---- The decompressor ----------------------------------------------------------------
//
// The input goes into the member reader's window; the reader is run once the window has
// gained FEED_STEP bytes (or is full, or the input has ended), so that input in pieces
// of one byte costs no more than a window's move per FEED_STEP bytes.

struct eon_decompressor {
    library_call call;
    member_reader* reader;
    pending_output pending;
    std::size_t fresh;  // bytes put into the window since the reader last ran
    bool read_all;      // the reader is done: what follows is ignored, counted
    std::int64_t ignored_after;
    int failed;
    bool finishing;
};

namespace {

constexpr std::size_t FEED_STEP = 16 * 1024;

// Runs the reader over the window: 0 where it wants more input or is done, or its
// failure.
int run_reader(eon_decompressor* d) {
    d->fresh = 0;
    for (;;) {
        int status = read_members(d->reader);
        if (status == READ_NEEDS_OUTPUT) {
            attach_output(d->reader, &d->pending.out, /* in_place */ true);
            continue;
        }
        if (status == READ_NEEDS_INPUT) return 0;
        if (status == 0) d->read_all = true;
        return told_from_memory(status, d->call);
    }
}

// Puts up to n bytes into the window; answers their count (0 when it is full).
std::size_t feed(eon_decompressor* d, const unsigned char* src, std::size_t n) {
    input_window* w = &d->reader->window;
    std::size_t room = IO_BLOCK_BYTES - static_cast<std::size_t>(w->data_end - w->r.block);
    if (room == 0) window_room(w, &room);  // lets go of what the reader has passed
    if (n > room) n = room;
    if (n > 0) std::memcpy(w->data_end, src, n);
    window_added(w, n);
    d->fresh += n;
    return n;
}

}  // namespace

int eon_decompressor_create(eon_decompressor** made, const eon_options* o) {
    if (made == nullptr) return RESULT_BAD_ARGUMENT;
    *made = nullptr;
    void* room = engine_alloc(sizeof(eon_decompressor));
    if (room == nullptr) return RESULT_DECOMPRESS_OUT_OF_MEMORY;
    eon_decompressor* d = new (room) eon_decompressor();
    int status = begin_call(&d->call, o);
    d->pending.out = memory_sink(nullptr, 0, /* grows */ true);
    if (status == 0) {
        d->reader = static_cast<member_reader*>(engine_alloc(sizeof(member_reader)));
        status = d->reader == nullptr ? RESULT_DECOMPRESS_OUT_OF_MEMORY
                                      : begin_reader_over(d->reader, nullptr, nullptr,
                                                          /* listing */ false, &d->call.context);
    }
    if (status != 0) {
        eon_decompressor_free(d);
        return status;
    }
    *made = d;
    return RESULT_OK;
}

int eon_decompressor_update(eon_decompressor* d, const void* src, std::size_t src_size,
                            std::size_t* src_used, void* dst, std::size_t dst_capacity,
                            std::size_t* dst_size) {
    if (d == nullptr || src_used == nullptr ||
        !buffers_valid(src, src_size, dst, dst_capacity, dst_size)) {
        return RESULT_BAD_ARGUMENT;
    }
    *src_used = 0;
    *dst_size = 0;
    if (d->failed != 0) return d->failed;
    if (d->finishing) return RESULT_CONTEXT_MISUSE;
    const unsigned char* from = static_cast<const unsigned char*>(src);
    for (;;) {
        hand_out(&d->pending, static_cast<unsigned char*>(dst), dst_capacity, dst_size);
        if (pending_bytes(d->pending) > 0 || *src_used == src_size) return RESULT_OK;
        if (d->read_all) {
            d->ignored_after += static_cast<std::int64_t>(src_size - *src_used);
            *src_used = src_size;
            return RESULT_OK;
        }
        std::size_t taken = feed(d, from + *src_used, src_size - *src_used);
        *src_used += taken;
        if (taken > 0 && d->fresh < FEED_STEP && *src_used == src_size) return RESULT_OK;
        int status = run_reader(d);
        if (status != 0) return d->failed = status;
    }
}

int eon_decompressor_finish(eon_decompressor* d, void* dst, std::size_t dst_capacity,
                            std::size_t* dst_size, int* done) {
    if (d == nullptr || done == nullptr ||
        !buffers_valid(nullptr, 0, dst, dst_capacity, dst_size)) {
        return RESULT_BAD_ARGUMENT;
    }
    *dst_size = 0;
    *done = 0;
    if (d->failed != 0) return d->failed;
    if (!d->finishing) {
        d->finishing = true;
        input_ended(d->reader);
        int status = d->read_all ? 0 : run_reader(d);
        if (status != 0) return d->failed = status;
    }
    hand_out(&d->pending, static_cast<unsigned char*>(dst), dst_capacity, dst_size);
    if (pending_bytes(d->pending) > 0) return RESULT_OK;
    *done = 1;
    return eon_decompressor_ignored_bytes(d) > 0 ? RESULT_IGNORED_BYTES : RESULT_OK;
}

unsigned long long eon_decompressor_ignored_bytes(const eon_decompressor* d) {
    if (d == nullptr || d->reader == nullptr) return 0;
    return static_cast<unsigned long long>(d->reader->totals.ignored_bytes + d->ignored_after);
}

void eon_decompressor_free(eon_decompressor* d) {
    if (d == nullptr) return;
    if (d->reader != nullptr) {
        release_reader(d->reader);
        engine_free(d->reader);
    }
    engine_free(d->pending.out.memory);
    d->~eon_decompressor();
    engine_free(d);
}
