#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What config.xml holds. Element names play no part except Company and Version (and the
// optional credential overrides); the attributes cursel, name and curpro carry the rest.
struct SettingsFileValues
{
    bool bHasCursel = false;
    int nCursel = 0;          // index of the current language's file among the names
    QStringList listLangFile; // refused names are kept as empty entries so indexes hold
    int nSavedProtocol = -1;  // -1: no curpro attribute
    int nCompany = 0;
    QString strVersion;
    // Null when the file does not set them.
    QString strDefaultUser;
    QString strDefaultPwd;
    QString strDefaultPwd2;
};

class SettingsFile
{
public:
    // Reads every start element in document order; an XML error ends the reading and what
    // was read so far stays.
    static SettingsFileValues Parse(const QByteArray& content);

    // Replaces the characters between the double quotes of the first attribute named
    // `name` with `value`, leaving every other byte alone. False when there is no such
    // attribute with double quotes.
    static bool ReplaceAttributeValue(QByteArray& content, const QByteArray& name, const QByteArray& value);

    // A plain file name inside Language/: no separators, no "..", not absolute.
    static bool IsSafeLanguageFileName(const QString& name);

    // The name of a temporary file that a save of config.xml leaves behind when the process is
    // killed between writing and renaming: "config.xml." and six letters.
    static bool IsSaveFileLeftover(const QString& name);
};
