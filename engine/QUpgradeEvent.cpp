/*
 * Builds an upgrade event from a code and an integer, which is a plain value or, for
 * UPGRADE_PROGRESS_RECORD, a record's address. The record is read entirely during construction and
 * its address is not kept.
 */
#include "engine/QUpgradeEvent.h"

#include "engine/EngineEvents.h"

#include <cstring>

namespace
{
const unsigned char* ProgressRecord(int code, intptr_t value)
{
    return code == UPGRADE_PROGRESS_RECORD ? reinterpret_cast<const unsigned char*>(value) : nullptr;
}
} // namespace

QUpgradeEvent::QUpgradeEvent(QEvent::Type type, int code) : DeviceEvent(type, code) {}

QUpgradeEvent::QUpgradeEvent(QEvent::Type type, int code, intptr_t value)
    : DeviceEvent(type, CodeFrom(code, value)), m_nValue(static_cast<int>(value))
{
    if (code != UPGRADE_PROGRESS_RECORD)
        return;
    const unsigned char* record = ProgressRecord(code, value);
    if (record == nullptr)
    {
        // A 402 without its record carries nothing readable; it maps like an unknown code.
        m_nValue = -1;
        return;
    }
    // Read as signed, so a byte of 0xFF gives -1.
    m_nValue = static_cast<signed char>(record[9]);
    int32_t extra = 0;
    // Copied bytewise because the record's address need not be aligned for an int.
    std::memcpy(&extra, record + 4, sizeof(extra));
    m_nExtra = extra;
}

// Static because it runs while the base class is being initialised, before this object's members
// exist.
int QUpgradeEvent::CodeFrom(int code, intptr_t value)
{
    const unsigned char* record = ProgressRecord(code, value);
    if (record == nullptr)
        return code;
    return static_cast<signed char>(record[8]);
}

int QUpgradeEvent::Value() const
{
    Acquire();
    return m_nValue;
}

int QUpgradeEvent::Extra() const
{
    Acquire();
    return m_nExtra;
}
