// devsim's ONVIF side: WS-Discovery responder and the device service (under /onvif/ on each device's
// web port, through the fleet's SimWebServer) of every device with onvif on.
#pragma once

#include <memory>

#include "ProtocolSide.h"

// Environment: DEVSIM_ONVIF_JITTER_MS, the largest random delay of a discovery reply (default 200).
std::unique_ptr<ProtocolSide> MakeOnvifSide();
