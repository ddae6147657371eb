// Network change of a found device without a session: a key request by MAC, then the new
// settings sealed to the device's key with a password proof. Blocks up to about 3 s.
#pragma once

#include <vector>

#include "DevLibRecords.h"
#include "Library.h"

namespace zovad
{

// The record's values are checked first: a static address must be a usable host address
// of a contiguous mask, ports 0 (unchanged) or 1-65535.
bool ValidNetworkChange(const NewDevInfoRecord& rec);
int ChangeNetwork(Library& lib, const NewDevInfoRecord& rec);

} // namespace zovad
