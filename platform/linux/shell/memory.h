#pragma once

// Keeping the program's resident memory near what it uses. glibc's allocator
// gives every thread that allocates an arena of its own and keeps what a
// burst of work freed (the start-up scan on worker threads, a large answer
// to the page) inside those arenas, so after the start a library of ten
// thousand files held about twice its live heap. A few arenas instead of one
// per thread, and a trim once the program has been quiet for a moment, hand
// most of that back.

#include <chrono>

namespace lumvex::linux_shell {

// At most four allocator arenas; call before any other thread starts.
void limit_allocator_arenas();

// Returns freed memory to the system once nothing has called this for
// `quiet`: every answer and event to the page calls it, so the trim follows
// the end of a burst of work rather than running inside one. Main thread
// only.
void trim_when_quiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(1500));

}  // namespace lumvex::linux_shell
