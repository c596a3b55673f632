// stream_members.cpp -- an input stream read into two member buffers for the planner
// (member_bounds.h), by a helper thread that hands the calling thread one member at a
// time (stream_members.h).
//
// Who owns what: a buffer is busy from the start of the member read into it until the
// calling thread gives back the last member that uses it. The helper reads into a
// buffer only once it is free, and hands over a member only when the calling thread
// has taken the one before it; both wait on the handoff's condition, the calling
// thread in short steps that report progress.
#include "stream_members.h"

#include "allocation.h"
#include "system_files.h"
#include "work_threads.h"

#include <cassert>
#include <cerrno>
#include <cstring>

// How often the calling thread looks up from a wait for the helper to report progress.
constexpr int WAIT_STEP_MS = 50;

struct stream_members {
    std::FILE* input;
    operation_context* context;
    member_planner planner;
    unsigned char* buffer[2];
    std::int64_t buffer_bytes;
    // The reader's own: where each buffer's first byte is in the input, the buffer of
    // the member being read and what it holds, the bytes read so far and the length
    // of the last take that was not kept.
    std::int64_t buffer_start[2];
    int current;
    std::int64_t fill;
    std::int64_t read;
    std::int64_t last_take;
    int read_error;  // errno of a read that failed
    // Shared with the helper, under `shared` (nullptr: no helper).
    handoff* shared;
    thread_handle helper;
    bool helper_running;
    bool busy[2];
    bool has_posted;  // posted waits for the calling thread
    planned_member posted;
    member_source posted_source;
    bool helper_done;  // the helper has answered its last: end_status
    int end_status;
    bool stop;  // the calling thread asks for no more
};

namespace {

bool stopped(stream_members* s) {
    if (s->shared == nullptr) return false;
    handoff_lock(s->shared);
    bool stop = s->stop;
    handoff_unlock(s->shared);
    return stop;
}

// Reads up to n bytes into at: all of them unless the input ends (or a read fails: -1).
// A read that a signal cut short goes on; on the calling thread it first reports
// progress, where the caller notices an interrupt.
std::int64_t read_input(stream_members* s, unsigned char* at, std::int64_t n) {
    if (stopped(s)) return -1;
    // The end stays the end: a terminal would give more after its end of file.
    if (std::feof(s->input)) return 0;
    std::int64_t got = 0;
    while (got < n) {
        got += static_cast<std::int64_t>(
            std::fread(at + got, 1, static_cast<std::size_t>(n - got), s->input));
        if (got == n || !std::ferror(s->input)) break;
        if (errno != EINTR) {
            s->read_error = errno;
            return -1;
        }
        std::clearerr(s->input);
        if (s->shared == nullptr) report_progress(s->context, 0);
    }
    s->read += got;
    return got;
}

int stream_begin_member(void* source) {
    stream_members* s = static_cast<stream_members*>(source);
    int next = s->current < 0 ? 0 : 1 - s->current;
    if (s->shared != nullptr) {
        handoff_lock(s->shared);
        while (s->busy[next] && !s->stop) handoff_wait(s->shared, WAIT_STEP_MS);
        bool stop = s->stop;
        s->busy[next] = !stop;
        handoff_unlock(s->shared);
        // Whatever it answers: the calling thread that stopped it answers its own code.
        if (stop) return RESULT_COMPRESS_READ_FAILED;
    } else {
        assert(!s->busy[next]);  // the calling thread gave back each member it took
        s->busy[next] = true;
    }
    s->current = next;
    s->fill = 0;
    s->buffer_start[next] = s->read;
    return next;
}

std::int64_t stream_take(void* source, std::int64_t n, bool keep, const unsigned char** bytes) {
    stream_members* s = static_cast<stream_members*>(source);
    // A stretch's bytes are only looked at: the buffer, which holds none yet, is room.
    assert(keep ? s->fill + n <= s->buffer_bytes : s->fill == 0 && n <= s->buffer_bytes);
    unsigned char* at = s->buffer[s->current] + (keep ? s->fill : 0);
    std::int64_t got = read_input(s, at, n);
    if (got < 0) return -1;
    if (keep) {
        s->fill += got;
    } else {
        s->last_take = got;
    }
    *bytes = at;
    return got;
}

std::int64_t stream_skip(void* source, std::int64_t n) {
    // A MiB at a time, so that a stop is seen between them.
    const unsigned char* bytes = nullptr;
    return stream_take(source, n < (1 << 20) ? n : (1 << 20), /* keep */ true, &bytes);
}

void stream_hold_from(void* source, std::int64_t from) {
    stream_members* s = static_cast<stream_members*>(source);
    unsigned char* buffer = s->buffer[s->current];
    std::memmove(buffer, buffer + from, static_cast<std::size_t>(s->last_take - from));
    s->fill = s->last_take - from;
    s->buffer_start[s->current] = s->read - s->fill;
}

void stream_drop_held(void* source) {
    stream_members* s = static_cast<stream_members*>(source);
    s->fill = 0;
    s->buffer_start[s->current] = s->read;
}

const unsigned char* held_bytes(const stream_members* s, const planned_member& member) {
    return s->buffer[member.buffer] + (member.start + member.lead - s->buffer_start[member.buffer]);
}

std::int64_t stream_last_other(void* source, const planned_member& member, unsigned char value) {
    stream_members* s = static_cast<stream_members*>(source);
    const unsigned char* bytes = held_bytes(s, member);
    for (std::int64_t i = member.held; i-- > 0;) {
        if (bytes[i] != value) return member.start + member.lead + i;
    }
    return -1;
}

member_source source_of(const stream_members* s, const planned_member& member) {
    return {nullptr,
            0,
            held_bytes(s, member),
            member.held,
            member.lead,
            member.trail,
            member.lead_value,
            member.trail_value};
}

// The helper: each member as the planner cuts it, handed over one at a time.
void read_members(void* argument) {
    stream_members* s = static_cast<stream_members*>(argument);
    for (;;) {
        planned_member member;
        int status = next_member(&s->planner, &member);
        handoff_lock(s->shared);
        while (s->has_posted && !s->stop) handoff_wait(s->shared, WAIT_STEP_MS);
        bool last = s->stop || status != 0;
        if (!s->stop && status == 0) {
            s->posted = member;
            s->posted_source = source_of(s, member);
            s->has_posted = true;
        }
        if (last) {
            s->end_status = status;
            s->helper_done = true;
        }
        handoff_notify(s->shared);
        handoff_unlock(s->shared);
        if (last) return;
    }
}

// With the lock held: waits in steps for ready(s), reporting progress between them.
template <typename ready_fn>
void wait_reporting(stream_members* s, ready_fn ready) {
    while (!ready(s)) {
        handoff_wait(s->shared, WAIT_STEP_MS);
        if (ready(s)) break;
        handoff_unlock(s->shared);
        report_progress(s->context, 0);
        handoff_lock(s->shared);
    }
}

}  // namespace

stream_members* begin_stream_members(std::FILE* input, std::int64_t member_bytes,
                                     std::int64_t largest, bool use_helper,
                                     operation_context* context) {
    stream_members* s = static_cast<stream_members*>(engine_alloc(sizeof(stream_members)));
    if (s == nullptr) return nullptr;
    std::memset(static_cast<void*>(s), 0, sizeof(stream_members));
    s->input = input;
    s->context = context;
    s->current = -1;
    input_scan scan = {s,
                       stream_begin_member,
                       stream_take,
                       stream_skip,
                       stream_hold_from,
                       stream_drop_held,
                       stream_last_other};
    begin_member_planner(&s->planner, scan, member_bytes, largest);
    s->buffer_bytes = s->planner.member_bytes;
    for (unsigned char*& buffer : s->buffer) {
        buffer = static_cast<unsigned char*>(
            engine_alloc(static_cast<std::size_t>(s->buffer_bytes)));
    }
    if (use_helper) s->shared = make_handoff();
    if (s->buffer[0] == nullptr || s->buffer[1] == nullptr ||
        (use_helper && s->shared == nullptr)) {
        end_stream_members(s);
        return nullptr;
    }
    widen_pipe(input);
    if (s->shared != nullptr) {
        s->helper_running = start_helper(&s->helper, read_members, s);
        if (!s->helper_running) {  // the calling thread reads, as on one thread
            free_handoff(s->shared);
            s->shared = nullptr;
        }
    }
    return s;
}

int take_stream_member(stream_members* s, planned_member* member, member_source* source) {
    if (s->shared == nullptr) {
        int status = next_member(&s->planner, member);
        if (status == 0) *source = source_of(s, *member);
        if (status == RESULT_COMPRESS_READ_FAILED) {
            note_system_error(s->context, s->read_error, status);
        }
        return status;
    }
    handoff_lock(s->shared);
    wait_reporting(s, [](stream_members* t) { return t->has_posted || t->helper_done; });
    int status = s->end_status;
    // The helper's errno is its own: noted here, on the calling thread.
    if (status == RESULT_COMPRESS_READ_FAILED) note_system_error(s->context, s->read_error, status);
    if (s->has_posted) {
        *member = s->posted;
        *source = s->posted_source;
        s->has_posted = false;
        status = 0;
        handoff_notify(s->shared);
    }
    handoff_unlock(s->shared);
    return status;
}

void give_back_stream_member(stream_members* s, const planned_member& member) {
    if (!member.frees_buffer) return;
    if (s->shared == nullptr) {
        s->busy[member.buffer] = false;
        return;
    }
    handoff_lock(s->shared);
    s->busy[member.buffer] = false;
    handoff_notify(s->shared);
    handoff_unlock(s->shared);
}

std::int64_t end_stream_members(stream_members* s) {
    if (s->helper_running) {
        handoff_lock(s->shared);
        s->stop = true;
        handoff_notify(s->shared);
        wait_reporting(s, [](stream_members* t) { return t->helper_done; });
        handoff_unlock(s->shared);
        join_helper(&s->helper);
    }
    std::int64_t read = s->read;
    free_handoff(s->shared);
    engine_free(s->buffer[1]);
    engine_free(s->buffer[0]);
    engine_free(s);
    return read;
}
