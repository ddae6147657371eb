// The private protocol as the simulated devices speak it: discovery, network change and
// key requests on UDP; one TCP listener per device for sessions.
#pragma once

#include <memory>

#include "ProtocolSide.h"

std::unique_ptr<ProtocolSide> MakeZovadSide();
