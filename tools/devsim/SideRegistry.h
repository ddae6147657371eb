// Builds the protocol sides this devsim build was linked with.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ProtocolSide.h"

struct SideSelection
{
    bool zovad = true;
    bool onvif = true;
    bool multidev = true;
    bool http = true;
};

std::vector<std::unique_ptr<ProtocolSide>> MakeSides(const SideSelection& which);
// Names of the sides compiled in, e.g. "zovad onvif".
std::string AvailableSides();
