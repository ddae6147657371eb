#pragma once
// Resource limits the program sets for itself at start-up.

#include <cstdint>

// Raises the soft limit of open files to the hard limit: a batch over many devices holds a socket
// per device in flight, and the usual soft limit of 1,024 is far below the usual hard limit.
// Returns the soft limit in force afterwards (0 when it cannot be read).
uint64_t RaiseOpenFileLimit();
