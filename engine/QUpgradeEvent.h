#pragma once

#include "engine/DeviceEvent.h"

#include <cstdint>

// EVENT_UPGRADE_STATUS, EVENT_AUTO_UPGRADE_STATUS, EVENT_REDISCOVERY_STATUS (and the
// network-update result 11008 that names another device, type 1023).
class QUpgradeEvent : public DeviceEvent
{
public:
    QUpgradeEvent(QEvent::Type type, int code);
    // For code 402 the value is the address of the private-protocol library's progress
    // record: code, value and extra are then read from it (bytes 8 and 9, int at 4).
    QUpgradeEvent(QEvent::Type type, int code, intptr_t value);

    int Value() const;
    int Extra() const;

private:
    static int CodeFrom(int code, intptr_t value);

    int m_nValue = 0;
    int m_nExtra = -1;
};
