// open(), close() and their kin, defined in every program that holds a
// bench, so that threads opening and closing device nodes at once keep
// umockdev's table of emulated files whole (preload_file_table_guard.cpp).
#pragma once

namespace sim {

// Finds the lock the guard takes, now rather than at the first open; the
// bench calls it, which also links the guard into each program with a bench.
// False where no umockdev preload is loaded (nothing to guard).
bool preloadFileTableGuarded();

}  // namespace sim
