#pragma once

// Counts and time-outs of the sessions and the dispatch. The defaults are the product's;
// tests and benchmarks shorten them. Read from any thread.
class SessionSettings
{
public:
    static constexpr int kDefaultReconnectLimit = 3;
    static constexpr int kDefaultWebLogoutTimeoutMs = 5000;

    // Reconnect attempts of the automatic-upgrade chain after a lost connection.
    static int ReconnectLimit();
    static void SetReconnectLimit(int limit);

    // Total time-out of the web logout request at the end of an HTTP session.
    static int WebLogoutTimeoutMs();
    static void SetWebLogoutTimeoutMs(int ms);

    // Back to the defaults.
    static void Reset();
};
