// The device object's side of the secure fields and the password change: its arguments and
// session handed to the units that do the work (SecureFields, PasswordRules, PasswordChange).
#include "core/EditionTraits.h"
#include "core/LKAppSetting.h"
#include "engine/DeviceHttp.h"
#include "engine/DeviceInfo.h"
#include "engine/HttpClient.h"
#include "engine/PasswordChange.h"
#include "engine/PasswordRules.h"
#include "engine/SecretWipe.h"
#include "engine/SecureFields.h"

bool DeviceInfo::MakeSecondaryAuthCipher(const std::string& salt, std::string& cipher, int iterations) const
{
    std::string password;
    ScopedSecretWipe wipe;
    wipe.Add(password);
    cipher.clear();
    return SecureFields::ToLatin1Exact(m_loginArgs.strPassword, password) &&
           SecureFields::MakeSecondaryAuthCipher(password, salt, iterations, cipher);
}

bool DeviceInfo::EncryptForDevice(const std::string& devicePublicKey, std::string& ownPublicKey,
                                  std::string& cipher) const
{
    std::string password;
    ScopedSecretWipe wipe;
    wipe.Add(password);
    ownPublicKey.clear();
    cipher.clear();
    return PasswordChange::FieldBytes(m_passwordArgs.strNewPassword, SecureFields::kMaxPlainBytes,
                                      password) == 0 &&
           SecureFields::EncryptForDevice(password, devicePublicKey, ownPublicKey, cipher);
}

int DeviceInfo::CheckPasswordRules() const
{
    std::string password, user;
    ScopedSecretWipe wipe;
    wipe.Add(password);
    // A password that has no Latin-1 form breaks the rules of every device.
    if (!SecureFields::ToLatin1Exact(m_passwordArgs.strNewPassword, password))
        return kTextRuleSpecialNotListed;
    SecureFields::ToLatin1Exact(m_loginArgs.strUser, user);
    DeviceWebTarget target = WebTarget();
    HttpClient client;
    const int text = ::CheckPasswordRules(EditionTraits::Current(), client, target, password, user);
    target.Wipe();
    return text;
}

void DeviceInfo::ChangeUserPassword(void* arg)
{
    auto* device = static_cast<DeviceInfo*>(arg);
    if (device == nullptr)
        return;
    PasswordChange::Request request{device->m_loginArgs.strUser, device->m_loginArgs.strPassword,
                                    device->m_passwordArgs.strNewPassword,
                                    device->m_passwordArgs.strConfirmPassword};
    int status = PasswordChange::kStatusFailed;
    const int protocol = LKAppSetting::Instance()->m_nCurProtocol.load();
    if (EditionTraits::Current().UsesHttpPath(protocol))
    {
        DeviceWebTarget target = device->WebTarget();
        HttpClient client;
        status = PasswordChange::ChangeOverHttp(request, EditionTraits::Current(), client, target);
        target.Wipe();
    }
    else
    {
        PasswordChange::LibraryUserParamAccess access(device->Handle(HANDLE_CONNECTION));
        status = PasswordChange::ChangeOverPrivate(request, access);
    }
    device->SetStatus(status);
    device->HandBackTo(PAGE_CHANGE_PASSWORD, false);
    device->Disconnect(__LINE__);
}
