#pragma once
// VEDUDIvirudi: the multi-device library. It logs into a device over the device's HTTP(S) port and
// hands back the web session (cookie, CSRF token, HTTPS flag, port), and runs searches, activations
// and network updates over many devices at once with JSON texts over UDP. The wire protocols are
// described in devicelibs/multidev/PROTOCOL.md.
//
// Callback contract, kept by every entry point below:
// - Every start that returns a non-zero handle (or 0 for a login) is answered through its callback:
//   a login gets exactly one reply text; a search, also a range search, always ends with one null
//   text; an activation or update reports every device it names exactly once ("no response" at the
//   time-out).
// - Callbacks run on library threads, never inside the starting call and never while a library lock
//   is held, so a callback may call back into the library (even stop its own task).
// - After a stop (lk_stop_multi_*, or lk_device_logout / lk_destroy_device for a login) returns, no
//   callback of that handle runs any more; a stop made from inside that handle's callback takes
//   effect when the callback returns. Late and duplicate device replies are dropped.
// - Texts handed to callbacks are JSON objects whose text members are cut to the width of the
//   record field they fill, less one byte.
// - Handles are never reused and never 0; a 0, stale or foreign handle makes a call fail cleanly.
// - No password, cookie, token or login reply is ever written to a log.
//
// Environment:
// - MULTIDEV_SEARCH_TARGETS: extra destinations of every search, activation and update frame, a list
//   of "a.b.c.d" or "a.b.c.d:port" items separated by commas or spaces. Frames always go to the
//   broadcast address of every up IPv4 interface as well.
// - MULTIDEV_SEARCH_IFACES: names of the interfaces whose broadcast address is used (comma list);
//   "none" uses none; unset uses all.
// - MULTIDEV_PORT: UDP port of the devices (35602 by default).
// - MULTIDEV_HTTP_TIMEOUT_MS: total time-out of one login request (10000 by default).
// - TELVO_TRUST_DIR: the folder of trusted PEM certificates for HTTPS; unset, it is
//   $XDG_CONFIG_HOME/Telvo/trust (or $HOME/.config/Telvo/trust). HTTPS peers are verified against
//   the system store plus every certificate in that folder, host name (IP address) included.

#include "DevLibRecords.h"

#ifdef __cplusplus
extern "C"
{
#endif

#if defined(__GNUC__)
#define VEDUDI_API __attribute__((visibility("default")))
#else
#define VEDUDI_API
#endif

    // A new device handle for one login session; never 0.
    VEDUDI_API int lk_create_device(void);

    // Starts the login of param->deviceHandle with the login object text param->json ("ip or id",
    // "user", "password", "port", "protocol" "auto" | "http" | "https", ...). Returns 0 when started:
    // param->resultCallback then gets exactly one text {"status":"success","info":{"cookie","token",
    // "is_https","port"}}, {"status":"login_failed_or_block"} (wrong credentials or a device that
    // locked the account) or {"status":"close"} (any other failure). Any other return value: nothing
    // follows (unknown handle, a login already running on it, or an unusable login object). A rejected
    // login is never retried. The texts of param are copied; param may go away after the call.
    VEDUDI_API int lk_device_login_ex(WrapperLoginParam* param);

    // The device type the device gave at its last successful login; 0 before one, -1 for an unknown
    // handle.
    VEDUDI_API int lk_get_device_type(int deviceHandle);

    // Cancels a login that still runs (its reply will not come), and ends the device's web session
    // with POST /API/Web/Logout in the background when one was open.
    VEDUDI_API void lk_device_logout(int deviceHandle);

    // Logs out as lk_device_logout and releases the handle.
    VEDUDI_API void lk_destroy_device(int deviceHandle);

    // LAN search: {"delay":ms,"timeout":ms[,"must understand":bool,"manufactures":[...]]}. One JSON
    // object text per answering device (keys of the LAN search record), then a null text after the
    // time-out. Returns the task handle; 0 only when callback is null.
    VEDUDI_API int lk_start_multi_search(const char* json, DevLibJsonCallback callback, void* user);
    // Stops a LAN search or a range search; nothing is called back for it after the return.
    VEDUDI_API void lk_stop_multi_search(int task);

    // Range search: {"oem type":text,"start ip":text,"stop ip":text}. Each device of the range that
    // answers gives one JSON object text (keys of the range search record), then a null text. A range
    // whose ends are not IPv4 addresses, whose start lies after its stop, that holds more than 65536
    // addresses or that touches 0.0.0.0/8, multicast or reserved addresses is not probed: the null text
    // follows at once. Returns a task handle that lk_stop_multi_search accepts; 0 only when callback is
    // null.
    VEDUDI_API int lk_search_device(const char* json, DevLibJsonCallback callback, void* user);

    // Activation: {"delay":ms,"timeout":ms,"data":"{\"device\":[{\"id\",\"key\",\"password\",
    // \"is sync pwd\",\"conn ipc pwd\"}...]}"}. One {"dev id","result"} text per named device. Returns
    // the task handle; 0 when callback is null or the text does not name any device.
    VEDUDI_API int lk_start_multi_activate(const char* json, DevLibJsonCallback callback, void* user);
    VEDUDI_API void lk_stop_multi_activate(int task);

    // Network update: the same frame, devices {"id","key","username","password","info":"{\"wired ip\",
    // \"wired mask\",\"wired gateway\",\"media port\",\"web port\",\"dhcp\"}"}.
    VEDUDI_API int lk_start_multi_update(const char* json, DevLibJsonCallback callback, void* user);
    VEDUDI_API void lk_stop_multi_update(int task);

#ifdef __cplusplus
}
#endif
