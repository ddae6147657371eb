#pragma once

// Counts of the sessions and the dispatch. The defaults are the product's; tests and
// benchmarks shorten them. Read from any thread. (The web requests' time-outs, the logout's
// included, are the HTTP client's settings.)
class SessionSettings
{
public:
    static constexpr int kDefaultReconnectLimit = 3;

    // Reconnect attempts of the automatic-upgrade chain after a lost connection.
    static int ReconnectLimit();
    static void SetReconnectLimit(int limit);

    // Back to the defaults.
    static void Reset();
};
