#pragma once
// The JSON texts of the multi-device library: what the program hands in, the UDP frames exchanged
// with devices, the login replies of a device, and the texts handed to the program's callbacks.
// Everything read from outside is bounded and checked by kind; nothing here throws.

#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

namespace multidev
{

constexpr int kProtocolVersion = 1;
constexpr size_t kMaxFrame = 65000;
constexpr size_t kMaxInputText = 4 * 1024 * 1024;

// Whole-text, strict JSON parse of an object; false for anything else or more than maxSize bytes.
bool ParseJsonObject(const char* data, size_t size, Json::Value& out, size_t maxSize = kMaxFrame);
// One-line text without a trailing newline.
std::string WriteJson(const Json::Value& value);

// Strict dotted-quad IPv4 (four decimal parts 0-255, no leading zeros); host byte order.
bool ParseIpv4(const std::string& text, uint32_t& address);
std::string FormatIpv4(uint32_t address);

// Copies at most width - 1 bytes, never splitting a UTF-8 sequence.
std::string CutText(const std::string& text, size_t width);

// The caller's "delay" (between repeats) and "timeout" of a search, activation or update: these
// when missing, clamped to these ranges when given.
constexpr int kDefaultDelayMs = 200;
constexpr int kDefaultTimeoutMs = 3000;
constexpr int kDefaultUpdateTimeoutMs = 8000;
constexpr int kMinDelayMs = 20, kMaxDelayMs = 10000;
constexpr int kMinTimeoutMs = 100, kMaxTimeoutMs = 120000;

struct SearchRequest
{
    int delayMs = kDefaultDelayMs;
    int timeoutMs = kDefaultTimeoutMs;
    bool mustUnderstand = false;
    std::vector<std::string> manufactures;
};
// False for a text that is not a JSON object; missing or ill-kinded members keep their defaults,
// and the times are clamped to sane ranges.
bool ParseSearchRequest(const char* json, SearchRequest& out);

struct RangeRequest
{
    std::string oemType;
    uint32_t first = 0;
    uint32_t last = 0;
};
constexpr uint32_t kMaxRangeAddresses = 65536;
// False when the range may not be probed (see lk_search_device).
bool ParseRangeRequest(const char* json, RangeRequest& out);

// One device named by an activation or update request.
struct TaskDevice
{
    std::string id;
    std::string key;     // the device's Base64 X25519 public key ("dev enc")
    Json::Value secrets; // what is sealed to the device
    bool valid = false;  // false: reported with result, nothing is sent
    std::string result;
};
struct TaskRequest
{
    int delayMs = kDefaultDelayMs;
    int timeoutMs = kDefaultTimeoutMs;
    std::vector<TaskDevice> devices;
};
enum class TaskKind
{
    Activate,
    Update
};
constexpr size_t kMaxTaskDevices = 4096;
// False when the text does not parse or names no device. Devices without an id are skipped (they
// cannot be reported); a device id named twice is kept once.
bool ParseTaskRequest(const char* json, TaskKind kind, TaskRequest& out);

// UDP frames. Every frame is {"v":1,"cmd":..,"task":..,...}.
std::string BuildSearchFrame(const std::string& task, const SearchRequest& request);
std::string BuildProbeFrame(const std::string& task, const std::string& oemType);
std::string BuildSealedFrame(TaskKind kind, const std::string& task, const std::string& id,
                             const std::string& peerKey, const std::string& box);
// The additional data bound into a sealed box.
std::string SealedAad(TaskKind kind, const std::string& task, const std::string& id);
// The text sealed for one device.
std::string SealedPlainText(const TaskDevice& device);

// A device's search or probe reply: the text handed to the program, or false to drop the frame.
// dedupKey names the device for the duplicate check.
bool ParseSearchReply(const char* data, size_t size, const std::string& task, bool rangeKeys,
                      std::string& callbackText, std::string& dedupKey);
// A device's activation or update result.
bool ParseResultReply(const char* data, size_t size, TaskKind kind, const std::string& task, std::string& id,
                      std::string& result);
std::string BuildResultText(const std::string& id, const std::string& result);

// Login.
struct LoginRequest
{
    std::string ip;
    int port = 0;
    std::string user;
    std::string password;
    enum class Scheme
    {
        Auto,
        Http,
        Https
    } scheme = Scheme::Auto;
};
bool ParseLoginRequest(const char* json, LoginRequest& out);

enum class DeviceAnswer
{
    Accepted,
    Rejected,
    Unreadable
};
struct Challenge
{
    std::string salt;
    int iterations = 0;
    std::string nonce;
    int64_t seq = 0;
};
// A device picks the key-derivation count of the login proof. Below the floor a captured proof
// (from an impostor device or a man in the middle) could be brute-forced offline in moments, so
// such a challenge is refused; above the ceiling a login would hang for seconds.
constexpr int kMinLoginIterations = 10000;
constexpr int kMaxLoginIterations = 1000000;
DeviceAnswer ParseChallengeReply(const std::string& body, Challenge& out);
struct LoginGrant
{
    std::string token;
    int deviceType = 0;
};
DeviceAnswer ParseLoginReply(const std::string& body, LoginGrant& out);
// "name=value" of one Set-Cookie header line, or empty when the line is not one.
std::string ParseSetCookie(const std::string& headerLine);

std::string BuildChallengeBody(const std::string& user);
std::string BuildLoginBody(const std::string& user, int64_t seq, const std::string& proof);
std::string LoginSuccessText(const std::string& cookie, const std::string& token, bool https, int port);
std::string LoginStatusText(const char* status);

} // namespace multidev
