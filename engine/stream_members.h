// stream_members.h -- an input stream (standard input) cut into members as it is read
// once, in order, into two member buffers: on a helper thread one member ahead of the
// coding, so that each member is coded on every core while the next one is read. A
// stretch of one value is counted, not held (member_bounds.h), so memory stays at the
// two buffers whatever the input.
#ifndef EON_STREAM_MEMBERS_H
#define EON_STREAM_MEMBERS_H

#include "encoder.h"
#include "member_bounds.h"

#include <cstdint>
#include <cstdio>

struct stream_members;

// Takes two buffers of member_bytes and, with use_helper, starts the helper thread
// that reads input (where the system refuses it, the calling thread reads each member
// when it asks for it). Answers nullptr when memory is short.
stream_members* begin_stream_members(std::FILE* input, std::int64_t member_bytes,
                                     std::int64_t largest, bool use_helper,
                                     operation_context* context);

// The next member and where its bytes are. Answers next_member's answers: 0,
// MEMBERS_END or a code; for a failed read, the system's reason is noted in the
// context. While it waits for the helper it reports progress (nothing
// done), which is where a caller notices an interrupt.
int take_stream_member(stream_members* members, planned_member* member, member_source* source);

// The calling thread is done with member: its buffer may be read into again.
void give_back_stream_member(stream_members* members, const planned_member& member);

// Stops the reading and releases everything; the helper has ended when this returns.
// Answers the bytes read from the input.
std::int64_t end_stream_members(stream_members* members);

#endif  // EON_STREAM_MEMBERS_H
