#pragma once

#include <QtGlobal>

// Time-outs, the upload rate and the reply cap of the HTTP client, one set for the process.
// A client takes the current values when it is made; tests shorten them before that.
struct HttpSettings
{
    int connectTimeoutMs = 10000;
    int totalTimeoutMs = 60000;
    int uploadConnectTimeoutMs = 30000;
    int uploadTotalTimeoutMs = 360000;
    qint64 uploadBytesPerSecond = 524288; // per unit of an upload's speed factor
    qint64 maxReplyBytes = 1024 * 1024;   // a longer reply is a failed request

    static HttpSettings Current();
    static void SetCurrent(const HttpSettings& settings);
};
