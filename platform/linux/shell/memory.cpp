/*
 * Keeps at most one pending trim timer, restarted by each call.
 */
#include "platform/linux/shell/memory.h"

#include <glib.h>
#include <malloc.h>

namespace lumvex::linux_shell {

namespace {

guint trim_source = 0;

gboolean run_trim(gpointer) {
  // Cleared because returning G_SOURCE_REMOVE ends this source; its id must not be removed again.
  trim_source = 0;
  malloc_trim(0);
  return G_SOURCE_REMOVE;
}

}  // namespace

void limit_allocator_arenas() { mallopt(M_ARENA_MAX, 4); }

void trim_when_quiet(std::chrono::milliseconds quiet) {
  if (trim_source != 0) g_source_remove(trim_source);
  trim_source = g_timeout_add(static_cast<guint>(quiet.count()), run_trim, nullptr);
}

}  // namespace lumvex::linux_shell
