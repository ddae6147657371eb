#pragma once

#include <QVariant>

class DeviceInfo;

// The value a column's header text id selects from a device: text, integer or boolean.
class CellValues
{
public:
    // DisplayRole value; an unknown id gives an invalid value.
    static QVariant Display(const DeviceInfo& device, int headerId, int sourceRow, int pageMode, int edition);
    // The raw value the proxy sorts by: integers and booleans as they are, address texts as
    // their number (see CellOrder::TextKey), other texts as they are.
    static QVariant SortKey(const DeviceInfo& device, int headerId, int sourceRow, int pageMode, int edition);
    // Text 146 when the version read from the device equals the one entered, 147 when they
    // differ, empty when either is empty.
    static QString VersionCompareText(const DeviceInfo& device);
};
