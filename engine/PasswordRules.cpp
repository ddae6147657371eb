#include "engine/PasswordRules.h"

#include "core/EditionTraits.h"
#include "engine/DeviceHttp.h"

PasswordRules PasswordRules::FromReply(const JsonField& password)
{
    PasswordRules rules;
    if (password["min_length"].Present())
        rules.minLength = password["min_length"].Int();
    if (password["max_length"].Present())
        rules.maxLength = password["max_length"].Int();
    rules.notSameUsername = password["not_same_username"].Bool();
    if (password["character_combinations_num"].Present())
        rules.combinationsNum = password["character_combinations_num"].Int();
    const JsonField classes = password["character_combinations"];
    for (int i = 0; i < classes.Size(); ++i)
    {
        const std::string name = classes[i].Text();
        rules.allowUpper |= name == "ALPHA";
        rules.allowLower |= name == "alpha";
        rules.allowDigit |= name == "digit";
        rules.allowSpecial |= name == "special";
    }
    rules.special = password["special"].Text();
    return rules;
}

int PasswordRules::Check(const std::string& newPassword, const std::string& user) const
{
    if (notSameUsername && newPassword == user)
        return kTextRuleSameAsUser;
    const long long length = static_cast<long long>(newPassword.size());
    if (length < minLength)
        return kTextRuleTooShort;
    if (length > maxLength)
        return kTextRuleTooLong;
    bool lower = false, upper = false, digit = false, other = false;
    for (const char byte : newPassword)
    {
        const unsigned char c = static_cast<unsigned char>(byte);
        if (c >= 'a' && c <= 'z')
        {
            if (!allowLower)
                return kTextRuleNoLower;
            lower = true;
        }
        else if (c >= 'A' && c <= 'Z')
        {
            if (!allowUpper)
                return kTextRuleNoUpper;
            upper = true;
        }
        else if (c >= '0' && c <= '9')
        {
            if (!allowDigit)
                return kTextRuleNoDigit;
            digit = true;
        }
        else
        {
            if (!allowSpecial)
                return kTextRuleNoSpecial;
            if (special.find(byte) == std::string::npos)
                return kTextRuleSpecialNotListed;
            other = true;
        }
    }
    const int classes = int(lower) + int(upper) + int(digit) + int(other);
    return classes < combinationsNum ? kTextRuleFewClasses : kTextValid;
}

int CheckPasswordRules(const EditionTraits& edition, HttpClient& client, const DeviceWebTarget& target,
                       const std::string& newPassword, const std::string& user)
{
    if (!edition.ChecksPasswordRules())
        return kTextValid;
    const DeviceHttpReply reply =
        DeviceHttp::Post(client, target, PasswordRules::kPath, std::string(), ReplyCheck::Json);
    const PasswordRules rules = PasswordRules::FromReply(reply.Data()["password"]);
    if (!reply.Ok())
        return kTextRulesUnreadable;
    return rules.Check(newPassword, user);
}
