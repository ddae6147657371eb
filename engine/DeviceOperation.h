#pragma once

// The pending operation of a DeviceInfo (m_nOperation). Values 12 and 28 are unused.
enum DeviceOperation
{
    OP_NONE = -1, // before the first task entry ran; selects no status slot
    OP_MODIFY_NETWORK = 0,
    OP_UPGRADE = 1,
    OP_WRITE_IDENTITY = 2,
    OP_RESTORE_DEFAULTS = 3,
    OP_PTZ_DEFAULT = 4,
    OP_EXPORT_PARAMS = 5,
    OP_IMPORT_PARAMS = 6,
    OP_SET_TIME_NTP = 7,
    OP_ONVIF_SET_NETWORK = 8,
    OP_ONVIF_QUERY_NETWORK = 9,
    OP_QUERY_VERSION = 10,
    OP_MATCH_VERSION = 11,
    OP_CHANGE_PASSWORD = 13,
    OP_GET_STREAM = 14,
    OP_SET_STREAM = 15,
    OP_SYNC_TIME = 16,
    OP_SET_OSD = 17,
    OP_GET_OSD = 18,
    OP_FACTORY_RESET = 19,
    OP_ACTIVATE = 20,
    OP_REBOOT = 21,
    OP_RECOVERY_REBOOT = 22,
    OP_CUSTOM_FACTORY = 23,
    OP_GET_DEVELOPER_MODE = 24,
    OP_SET_DEVELOPER_MODE = 25,
    OP_AUTO_UPGRADE = 26,
    OP_REDISCOVERY = 27,
    OP_RESET_AFTER_UPGRADE = 29,
    OP_AUTO_ACTIVATE = 30,
};

// Kind of factory-reset range (m_nResetMode).
enum ResetMode
{
    RESET_MODE_SDK_GROUPS = 0,
    RESET_MODE_HTTP_GROUPS = 1,
    RESET_MODE_FACTORY_TYPE = 2,
};
