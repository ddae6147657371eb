// devsim's ONVIF side: WS-Discovery responder and the device service of every device with onvif on.
#pragma once

#include <memory>

#include "ProtocolSide.h"

// Environment: DEVSIM_ONVIF_JITTER_MS, the largest random delay of a discovery reply (default 200).
std::unique_ptr<ProtocolSide> MakeOnvifSide();
