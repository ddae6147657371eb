#pragma once
// VODuzavo: the ONVIF device library (WS-Discovery search and the SOAP 1.2 device service).
//
// Callback contract, kept by every entry point below:
// - A start either returns 0 and never calls back, or returns a handle and is answered through its
//   callback: a search always ends with one null record; a session start always reports exactly one
//   status code (unless stopped or released first).
// - Callbacks run on library threads, before or after the starting call returns, and never while a
//   library lock is held, so a callback may call back into the library (even stop its own handle).
// - After VODuzavOearchDevStop, LKOnvifConnectionStop or LKOnvifRelease returns, no callback of the
//   stopped handle(s) runs any more (a stop made from inside the callback takes effect on return).
// - Text fields of delivered records are cut to their width less one byte and zero-terminated; the
//   rest of every record is zero.
// - Handles are never reused and never 0; a 0, stale or foreign handle makes a call fail cleanly.
// - No password, digest or nonce is ever written to a log.
//
// Search targets: besides the multicast group on every multicast-capable IPv4 interface, the Probe is
// sent by unicast to each entry of the environment variable ONVIF_SEARCH_TARGETS, a list of
// "a.b.c.d" or "a.b.c.d:port" items separated by commas or spaces (port 3702 by default).

#include "DevLibRecords.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C"
{
#endif

#if defined(__GNUC__)
#define VODUZAVO_API __attribute__((visibility("default")))
#else
#define VODUZAVO_API
#endif

    // Library start; safe to call more than once. Returns 1.
    VODUZAVO_API int LKOnvifInit(void);
    // probeCount: Probe messages sent within a search window; windowSeconds: how long a search listens;
    // soapTimeoutSeconds: time-out of each device-service request. Each must be 1-60; otherwise nothing
    // changes and the result is false.
    VODUZAVO_API bool VODuzavOetSearchTimeout(int probeCount, int windowSeconds, int soapTimeoutSeconds);
    // Stops every search and session (their callbacks have finished when it returns).
    VODUZAVO_API void LKOnvifRelease(void);

    // Starts a search; one 452-byte SdkSearchRecord per device to the callback, then a null record.
    // Returns the search handle, 0 when the parameter or its callback is missing. Devices are told apart
    // by the host and port of their service address; a search keeps at most 65,536 of them, and the
    // answers beyond are counted and reported once on stderr when it ends.
    VODUZAVO_API int VODuzavOearchDevStart(SearchDevParam* param);
    VODUZAVO_API void VODuzavOearchDevStop(int* handle);

    // Starts a session: one status code (101 logged in, 103 address or user missing, 104 unreachable,
    // 105 login rejected, 3 unreadable reply, 109 other failure) to the status callback. Returns 0 when
    // the parameter or its status callback is missing. An idle session holds no connection.
    VODUZAVO_API int LKOnvifConnectionStart(OnvifConnectParam* param);
    // Returns at once: a request in flight is cancelled and the session ends on a library thread.
    VODUZAVO_API void LKOnvifConnectionStop(int* handle);

    // Parameter 511 (OnvifNetRecord): 1 on success, 0 on failure. Both block the caller for the requests.
    // The set reads the block's size word first (it must be 460), checks every field before the first
    // request, reads the device's state, then sends only what changes, in this order: gateway, DNS
    // (the device's other servers and search domains kept), HTTP port, interface, reboot when asked
    // for. A refusal stops the set: the calls before it stay applied, none after it is sent.
    VODUZAVO_API int LKOnvifQueryParamEx(int handle, SdkQueryRequest* request);
    VODUZAVO_API int VODuzavOetParam(int handle, SdkSetRequest* request);

#ifdef __cplusplus
}
#endif
