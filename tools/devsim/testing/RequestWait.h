#pragma once

#include <cstdint>
#include <string>

class SimDevice;

// For tests: waits at most timeoutMs until one of the requests the device received after its
// request count was `before` contains `what`. The device logs a request when it arrives, before
// any answer delay, so this tells that the other side got there. The log keeps only its latest
// lines; the running count tells which of them are new.
bool WaitForRequest(const SimDevice& device, uint64_t before, const std::string& what, int timeoutMs = 5000);
