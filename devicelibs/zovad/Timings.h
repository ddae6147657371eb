// Every time the private-protocol library waits for, in one place (the search window and the
// heartbeat are environment settings, see Settings.h).
#pragma once

namespace zovad
{

// LAN search: probes at 0 ms and after each of these gaps (0, 300 and 800 ms).
constexpr int kLanProbeGapsMs[] = {300, 500};
// Range search: kProbesPerTick unicast probes every tick, then answers are awaited for at most
// the search window, and never longer than this.
constexpr int kRangeTickMs = 100;
constexpr int kRangeLingerMs = 2000;
// Session: connect plus key exchange and login must be done within this.
constexpr int kConnectTimeoutMs = 5000;
// A request and its reply, and how often a waiting caller looks at its cancel flag.
constexpr int kRequestTimeoutMs = 5000;
constexpr int kRequestPollMs = 50;
// The end of an upgrade: the device writes the image to flash before it answers.
constexpr int kUpgradeEndTimeoutMs = 30000;
// Heartbeats missed in a row before the connection counts as lost (104).
constexpr int kHeartbeatMisses = 3;
// Network change without a session: the key request is repeated every retry for its window,
// then the sealed change likewise for its own window (about 6 s in all at the most).
constexpr int kKeyRequestWindowMs = 2000;
constexpr int kKeyRequestRetryMs = 300;
constexpr int kSetNetWindowMs = 4000;
constexpr int kSetNetRetryMs = 500;

} // namespace zovad
