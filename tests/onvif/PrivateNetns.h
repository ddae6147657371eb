// Moves the test process into a network namespace of its own with multicast on loopback, so that
// discovery probes reach only the simulator. Call first in main, before any thread exists.
#pragma once

#include <string>

bool EnterPrivateNetns(std::string& why);
// The same with loopback as it comes: up, without the multicast flag (as on a user's machine).
bool EnterPlainNetns(std::string& why);
