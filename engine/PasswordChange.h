#pragma once

#include "DevLibRecords.h"

#include <QString>

#include <string>
#include <vector>

class EditionTraits;
class HttpClient;
struct DeviceWebTarget;

// The password change of the device account the device reports as "ADMIN" (operation 13), over
// either transport. The body on the device object gathers its inputs, calls one of the two
// paths below on its worker and stores the status they return (slot 2); this unit holds the
// steps and no device object, so that both paths run against devsim or a fake in tests.
//
// Statuses: 5 changed, 6 any failure (library call, request, unreadable reply, "result" not
// "success", a salt or encryption refused), 48-56 a rule broken (the rule's text id minus 202),
// 26 the rules could not be read. A new password that cannot reach the device as typed is
// refused with a rule status before anything is sent: empty (49, too short), longer than its
// field (50, too long), a character without a Latin-1 byte (55, a character not allowed).
namespace PasswordChange
{

constexpr int kStatusChanged = 5;
constexpr int kStatusFailed = 6;
constexpr int kStatusRulesUnreadable = 26;
constexpr int kStatusTooShort = 49;
constexpr int kStatusTooLong = 50;
constexpr int kStatusCharNotAllowed = 55;

// Password bytes each field takes: the HTTP path's encryption, the long and the short record.
constexpr size_t kHttpPasswordBytes = 127;
constexpr size_t kLongPasswordBytes = sizeof(UserRecord::longPassword);
constexpr size_t kShortPasswordBytes = sizeof(UserRecord::password);
constexpr size_t kLongUserBytes = sizeof(UserRecord::longUserName);
// Bit 3 of byte 228 of the device information block: the device keeps the long record form.
constexpr uint8_t kLongFormFlag = 0x08;
// More accounts than any device has; a longer list is not a device's.
constexpr size_t kMaxUserRecords = 256;

// What the page wrote into the device before queuing the change.
struct Request
{
    QString user;            // login user; the long record form also writes it
    QString password;        // login password; input of the secondary authentication
    QString newPassword;     // the password to set
    QString confirmPassword; // its confirmation (the short record form writes it)
};

// The status of a rule text id (250-258 -> 48-56, 79 -> 0, anything else -> 26).
int StatusOfRuleText(int textId);

// The new password (or its confirmation) as the bytes of a field of fieldBytes: 0 with latin1
// set, or the refusal status (49 empty, 55 not Latin-1, 50 too long).
int FieldBytes(const QString& text, size_t fieldBytes, std::string& latin1);

// ---- HTTP path: User/Get, the rule check where the edition asks for it, the transfer keys,
// User/Set with the secondary authentication and the encrypted new password.
constexpr const char* kUserGetPath = "/API/SystemConfig/User/Get";
constexpr const char* kUserSetPath = "/API/SystemConfig/User/Set";
int ChangeOverHttp(const Request& request, const EditionTraits& edition, HttpClient& client,
                   const DeviceWebTarget& target);

// ---- private-protocol path: the user records of parameter type 505, changed in the first
// record and all sent back.
struct UserList
{
    UserList();
    UserParamHeader header;
    std::vector<UserRecord> items;
    bool overflow = false; // more records than kMaxUserRecords came
};
// The collectors of the type-505 query (called on a library thread during the query call;
// user is the UserList).
void CollectUserHeader(void* data, void* user);
void CollectUser(void* data, void* user);

// The three library calls the path makes; the library in production, a recording fake in tests.
class UserParamAccess
{
public:
    virtual ~UserParamAccess() = default;
    // The type-505 query with both collectors; false when the library call returns 0.
    virtual bool QueryUsers(UserList& list) = 0;
    // The device information block; false when the library call fails.
    virtual bool GetDevInfo(ZOVadDevInfoBlock& block) = 0;
    // The type-505 set of the whole list; the library's result (1 is success).
    virtual int SetUsers(std::vector<UserRecord>& items) = 0;
};

// The private-protocol library on an open session handle.
class LibraryUserParamAccess : public UserParamAccess
{
public:
    explicit LibraryUserParamAccess(int handle) : m_nHandle(handle) {}
    bool QueryUsers(UserList& list) override;
    bool GetDevInfo(ZOVadDevInfoBlock& block) override;
    int SetUsers(std::vector<UserRecord>& items) override;

private:
    int m_nHandle;
};

int ChangeOverPrivate(const Request& request, UserParamAccess& access);

} // namespace PasswordChange
