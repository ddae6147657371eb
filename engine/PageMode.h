#pragma once

// The page a device table serves; selects the column set, the display function and the
// per-page row state kept in every DeviceInfo.
enum PageMode
{
    PAGE_SEARCH = 0,
    PAGE_UPGRADE = 1,
    PAGE_DEVICE_INFO = 2,
    PAGE_IMPORT_EXPORT = 3,
    PAGE_CHANGE_PASSWORD = 4,
    PAGE_EXPORT_EXCEL = 5,
    PAGE_REMOTE_SEARCH = 6,
    PAGE_STREAM = 7,
    PAGE_OSD = 8,
    PAGE_FACTORY_RESET = 9,
    PAGE_INITIALISE = 10,
    PAGE_REBOOT = 11,
    PAGE_DEVICE_CHANGE = 12,
    PAGE_DEVELOPER = 13,
    PAGE_AUTO_UPGRADE = 14,
};

constexpr int PAGE_MODE_COUNT = 15;
