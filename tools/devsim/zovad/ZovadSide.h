// The private protocol as the simulated devices speak it: discovery, network change and
// key requests on UDP; one TCP listener per device for sessions.
// Environment:
//   DEVSIM_ZOVAD_ITER  PBKDF2 iterations of the password key the hello reply announces
//                      (default 10000; clients derive with the count they are told)
#pragma once

#include <memory>

#include "ProtocolSide.h"

std::unique_ptr<ProtocolSide> MakeZovadSide();
