#pragma once

// For tests and benchmarks: a UDP port that is free on every local address right now (the
// kernel picks it), so that runs side by side do not meet on a fixed port. 0 when none could be
// had.
unsigned short FreeUdpPort();
