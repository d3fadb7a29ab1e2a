// How many times the process has been forked since this library first looked.
#pragma once

#include <cstdint>

namespace trelvanic {

// The number of forks between the process that first called this function and
// the calling process: 0 there, 1 in its forked child, 2 in a grandchild.
// State copied from a parent at fork (a generator's stream, the helper
// threads, which a child does not have) can record the count it was made
// under and be made afresh when the count differs. A count, not the pid,
// since pids are reused. The first call registers a fork handler; if that
// fails for want of memory, throws std::bad_alloc and tries again on the next
// call.
std::uint64_t forkCount();

}  // namespace trelvanic
