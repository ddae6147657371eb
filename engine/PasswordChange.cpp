#include "engine/PasswordChange.h"

#include "engine/DeviceHttp.h"
#include "engine/HttpClient.h"
#include "engine/PasswordRules.h"
#include "engine/SecretWipe.h"
#include "engine/SecureFields.h"

#include "ZOVad.h"

#include <cstring>

namespace PasswordChange
{

int StatusOfRuleText(int textId)
{
    if (textId == kTextValid)
        return 0;
    if (textId >= kTextRuleSameAsUser && textId <= kTextRuleFewClasses)
        return textId - 202;
    return kStatusRulesUnreadable;
}

int FieldBytes(const QString& text, size_t fieldBytes, std::string& latin1)
{
    latin1.clear();
    if (text.isEmpty())
        return kStatusTooShort; // a device must not be left without a password
    if (!SecureFields::ToLatin1Exact(text, latin1))
        return kStatusCharNotAllowed;
    if (latin1.size() > fieldBytes)
    {
        WipeSecret(latin1);
        return kStatusTooLong; // never cut: the device would get another password
    }
    return 0;
}

// ---- HTTP path

int ChangeOverHttp(const Request& request, const EditionTraits& edition, HttpClient& client,
                   const DeviceWebTarget& target)
{
    std::string newPassword, password, user, authCipher, ownKey, encCipher, body;
    ScopedSecretWipe wipe;
    wipe.Add(newPassword).Add(password).Add(authCipher).Add(body);
    if (const int refused = FieldBytes(request.newPassword, kHttpPasswordBytes, newPassword))
        return refused;
    // The secondary authentication hashes the login password's Latin-1 bytes; another text
    // would only be refused by the device.
    if (!SecureFields::ToLatin1Exact(request.password, password) ||
        !SecureFields::ToLatin1Exact(request.user, user))
        return kStatusFailed;

    const DeviceHttpReply users =
        DeviceHttp::Post(client, target, kUserGetPath, std::string(), ReplyCheck::Json);
    const bool haveAdmin =
        users.Reply()["result"].Text() == "success" && users.Data()["user_info"]["ADMIN"].Present();
    Json::Value admin =
        haveAdmin ? users.Data()["user_info"]["ADMIN"].Object() : Json::Value(Json::objectValue);
    if (!users.Ok())
        return kStatusFailed;

    if (const int ruleStatus =
            StatusOfRuleText(CheckPasswordRules(edition, client, target, newPassword, user)))
        return ruleStatus;

    SecureFields::SaltReply salt;
    if (!SecureFields::RequestSalt(client, target, true, salt))
        return kStatusFailed;
    if (!SecureFields::MakeSecondaryAuthCipher(password, salt.salt, salt.iterations, authCipher) ||
        !SecureFields::EncryptForDevice(newPassword, salt.publicKey, ownKey, encCipher))
        return kStatusFailed;

    admin["base_enc_password"] = SecureFields::EncPasswordMember(salt.keySeq, encCipher, ownKey);
    Json::Value data(Json::objectValue);
    data["user_info"]["ADMIN"] = admin;
    data["type"] = "SavePassword";
    data["base_secondary_authentication"] = SecureFields::SecondaryAuthMember(authCipher, salt.seq);
    body = DeviceHttp::Envelope(data);
    const DeviceHttpReply set = DeviceHttp::Post(client, target, kUserSetPath, body, ReplyCheck::Result);
    return set.Ok() ? kStatusChanged : kStatusFailed;
}

// ---- private-protocol path

UserList::UserList()
{
    std::memset(&header, 0, sizeof(header));
}

void CollectUserHeader(void* data, void* user)
{
    auto* list = static_cast<UserList*>(user);
    if (data != nullptr && list != nullptr)
        std::memcpy(&list->header, data, sizeof(list->header));
}

void CollectUser(void* data, void* user)
{
    auto* list = static_cast<UserList*>(user);
    if (data == nullptr || list == nullptr)
        return;
    if (list->items.size() >= kMaxUserRecords)
    {
        list->overflow = true;
        return;
    }
    UserRecord record;
    std::memcpy(&record, data, sizeof(record));
    list->items.push_back(record);
}

bool LibraryUserParamAccess::QueryUsers(UserList& list)
{
    SdkListQueryRequest query;
    std::memset(&query, 0, sizeof(query));
    query.type = DEVLIB_PARAM_USERS;
    query.channelMask = nullptr;
    query.headerSize = int32_t(sizeof(UserParamHeader));
    query.headerCallback = &CollectUserHeader;
    query.itemSize = int32_t(sizeof(UserRecord));
    query.itemCallback = &CollectUser;
    query.user = &list;
    return ZOVadQueryParam(m_nHandle, &query) != 0;
}

bool LibraryUserParamAccess::GetDevInfo(ZOVadDevInfoBlock& block)
{
    std::memset(&block, 0, sizeof(block));
    return ZOVadGetDevInfo(m_nHandle, &block, int(sizeof(block))) != 0;
}

int LibraryUserParamAccess::SetUsers(std::vector<UserRecord>& items)
{
    SdkSetRequest set;
    std::memset(&set, 0, sizeof(set));
    set.type = DEVLIB_PARAM_USERS;
    set.items = items.data();
    set.count = int32_t(items.size());
    return ZOVadSetParam(m_nHandle, &set);
}

namespace
{
void WriteField(char* field, size_t width, const std::string& bytes)
{
    // The caller has checked that the bytes fit; a field they fill has no terminator.
    std::memset(field, 0, width);
    std::memcpy(field, bytes.data(), bytes.size() < width ? bytes.size() : width);
}
} // namespace

int ChangeOverPrivate(const Request& request, UserParamAccess& access)
{
    UserList list;
    std::string newPassword, confirm, user;
    ScopedSecretWipe wipe;
    wipe.Add(newPassword).Add(confirm);
    // What fits neither form is refused before the device is asked at all.
    if (const int refused = FieldBytes(request.newPassword, kLongPasswordBytes, newPassword))
        return refused;
    const bool queried = access.QueryUsers(list);
    // The records come back with the new password in them; wiped whatever the outcome.
    struct RecordsWipe
    {
        std::vector<UserRecord>& items;
        ~RecordsWipe() { WipeSecret(items.data(), items.size() * sizeof(UserRecord)); }
    } recordsWipe{list.items};
    if (!queried || list.items.empty() || list.overflow)
        return kStatusFailed;
    ZOVadDevInfoBlock info;
    // Without the block the record form is unknown, and a record of the wrong form would
    // write the password into fields the device does not read.
    if (!access.GetDevInfo(info))
        return kStatusFailed;

    UserRecord& first = list.items.front();
    if (info.userFlags & kLongFormFlag)
    {
        if (!SecureFields::ToLatin1Exact(request.user, user) || user.empty() || user.size() > kLongUserBytes)
            return kStatusFailed;
        WriteField(first.longPassword, sizeof(first.longPassword), newPassword);
        WriteField(first.longUserName, sizeof(first.longUserName), user);
    }
    else
    {
        if (const int refused = FieldBytes(request.newPassword, kShortPasswordBytes, newPassword))
            return refused;
        if (const int refused = FieldBytes(request.confirmPassword, kShortPasswordBytes, confirm))
            return refused;
        WriteField(first.password, sizeof(first.password), newPassword);
        WriteField(first.confirm, sizeof(first.confirm), confirm);
    }
    first.save = 1;
    return access.SetUsers(list.items) == 1 ? kStatusChanged : kStatusFailed;
}

} // namespace PasswordChange
