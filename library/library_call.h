// library_call.h -- what every call of the library shares: the caller's options turned
// into the engine's operation context, the progress callback that may stop it, and
// the engine's codes told as the library tells them.
#ifndef EON_LIBRARY_CALL_H
#define EON_LIBRARY_CALL_H

#include "eon.h"

#include "engine_internal.h"

// One call (or one context): the engine's context with the caller's options, and the
// caller's progress. It must stay where it is while the engine runs: the engine hands
// its address back to stop_requested.
struct library_call {
    operation_context context;
    operation_report report;
    eon_progress_fn progress;
    void* progress_user;
};

// Answers EON_BAD_ARGUMENT where o is out of range (threads below 0), else fills call
// from o (nullptr: eon_options_init's defaults) and answers EON_OK.
int begin_call(library_call* call, const eon_options* o);

// The engine's code of a call whose output was the caller's memory: a write that
// failed there found the buffer full.
int told_from_memory(int result, const library_call& call);

#endif  // EON_LIBRARY_CALL_H
