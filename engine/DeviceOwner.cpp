/*
 * Forwards the three-argument hand-back to the page's own two-argument override.
 */
#include "engine/DeviceOwner.h"

DeviceOwner::~DeviceOwner() = default;

void DeviceOwner::RemoveWorkDevice(DeviceInfo* device, bool wholeRow, bool done)
{
    (void)wholeRow;
    RemoveWorkDevice(device, done);
}
