#pragma once

#include "core/LanguageTable.h"
#include "engine/JsonReply.h"

#include <string>

class EditionTraits;
class HttpClient;
struct DeviceWebTarget;

// Results of the rule check: language text ids, the valid one never shown.
constexpr int kTextValid = TextId(79);
constexpr int kTextRulesUnreadable = TextId(202);
constexpr int kTextRuleSameAsUser = TextId(250);
constexpr int kTextRuleTooShort = TextId(251);
constexpr int kTextRuleTooLong = TextId(252);
constexpr int kTextRuleNoLower = TextId(253);
constexpr int kTextRuleNoUpper = TextId(254);
constexpr int kTextRuleNoDigit = TextId(255);
constexpr int kTextRuleNoSpecial = TextId(256);
constexpr int kTextRuleSpecialNotListed = TextId(257);
constexpr int kTextRuleFewClasses = TextId(258);

// The password rules a device reports ("data"."password" of /API/AccountRules/Get), with the
// defaults for the members it leaves out. A character class not listed is not allowed.
struct PasswordRules
{
    static constexpr const char* kPath = "/API/AccountRules/Get";

    int minLength = 8;
    int maxLength = 16;
    bool notSameUsername = false;
    int combinationsNum = 2;
    bool allowUpper = false;   // "ALPHA"
    bool allowLower = false;   // "alpha"
    bool allowDigit = false;   // "digit"
    bool allowSpecial = false; // "special"
    std::string special;       // the special characters allowed

    // Reads the rules from the "password" object (a wrong kind makes the reply unreadable).
    static PasswordRules FromReply(const JsonField& password);

    // The first rule the new password breaks, walking it in order, as a text id (250-258), or
    // kTextValid. Both texts are Latin-1 bytes.
    int Check(const std::string& newPassword, const std::string& user) const;
};

// The rule check of a password change: kTextValid at once where the edition does not check;
// otherwise the device's rules are asked for (kTextRulesUnreadable when the request fails or
// the reply is unreadable) and the new password checked against them.
int CheckPasswordRules(const EditionTraits& edition, HttpClient& client, const DeviceWebTarget& target,
                       const std::string& newPassword, const std::string& user);
