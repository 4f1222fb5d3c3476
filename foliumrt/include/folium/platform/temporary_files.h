#pragma once
// Files the library is writing under a temporary name. TFolium::GenerateToFile
// writes beside its target and renames the finished file over it; while it
// writes, the temporary file is listed here, so that a program stopped by a
// signal can remove it instead of leaving it behind.

#include <folium/export.h>

namespace folium {

// Removes every temporary file the library is writing at this moment.
// Async-signal-safe: for a program's own handler of SIGINT or SIGTERM, which
// then ends the program (a generation it interrupted cannot go on).
FOLIUM_API void RemoveTemporaryFiles() noexcept;

// Installs handlers for SIGINT, SIGTERM, SIGHUP and SIGQUIT that remove the
// temporary files and then end the program as the signal would have. A
// signal the program ignores stays ignored. For programs that have no
// handlers of their own for these signals.
FOLIUM_API void RemoveTemporaryFilesOnSignals();

}  // namespace folium
