// devsim's multi-device side: the JSON-over-UDP search responder, range probes, activation and
// network update of every device with multidev on.
#pragma once

#include <memory>

#include "ProtocolSide.h"

// Environment: MULTIDEV_PORT, the UDP port the devices listen on (default 35602), the same
// variable the library reads.
//
// Switches per device (ops map, e.g. `set <dev> op.multidev.answer_twice "1"`):
//   multidev.answer_twice   every reply is sent twice
// The device faults silence, delay_ms, drop_mid_reply (a cut datagram), malformed_reply and
// wrong_kinds apply to every reply; a rebooting device is silent.
std::unique_ptr<ProtocolSide> MakeMultidevSide();
