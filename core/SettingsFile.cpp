/*
 * Reads config.xml into plain values, edits single attributes in its raw bytes, and judges file
 * names. Parse goes by attributes first and element names second, and uses the name check to
 * filter languages. ReplaceAttributeValue works on text instead of writing the XML anew, so a save
 * changes nothing but the value.
 */
#include "core/SettingsFile.h"

#include <QDebug>
#include <QRegularExpression>
#include <QXmlStreamReader>

SettingsFileValues SettingsFile::Parse(const QByteArray& content)
{
    SettingsFileValues values;
    QXmlStreamReader reader(content);
    while (!reader.atEnd())
    {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attrs = reader.attributes();
        // The first match wins: an element with both cursel and name sets the index and adds no
        // language. A value that is not a number reads as 0.
        if (attrs.hasAttribute(QLatin1String("cursel")))
        {
            values.bHasCursel = true;
            values.nCursel = attrs.value(QLatin1String("cursel")).toInt();
        }
        else if (attrs.hasAttribute(QLatin1String("name")))
        {
            const QString name = attrs.value(QLatin1String("name")).toString();
            if (IsSafeLanguageFileName(name))
            {
                values.listLangFile.append(name);
            }
            else
            {
                qWarning() << "refusing language file name" << name;
                // Keeps later indexes valid: for the names "a.xml", "../b.xml", "c.xml", a cursel
                // of 2 still means "c.xml".
                values.listLangFile.append(QString());
            }
        }
        else if (attrs.hasAttribute(QLatin1String("curpro")))
        {
            // Any value other than 1 becomes 0, so -1 is left to mean that the attribute is
            // absent.
            values.nSavedProtocol = attrs.value(QLatin1String("curpro")).toInt() == 1 ? 1 : 0;
        }

        const QStringRef element = reader.name();
        QString* text = nullptr;
        if (element == QLatin1String("DefaultUser"))
            text = &values.strDefaultUser;
        else if (element == QLatin1String("DefaultPassword"))
            text = &values.strDefaultPwd;
        else if (element == QLatin1String("DefaultPassword2"))
            text = &values.strDefaultPwd2;
        if (element == QLatin1String("Company"))
        {
            // Reading the text moves past the end tag, so attributes of nested elements are not
            // seen by the loop.
            values.nCompany = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed().toInt();
        }
        else if (element == QLatin1String("Version"))
        {
            values.strVersion = reader.readElementText(QXmlStreamReader::SkipChildElements);
        }
        else if (text)
        {
            const QString value = reader.readElementText(QXmlStreamReader::SkipChildElements);
            // Text cut off by an XML error is dropped and the field stays null, while an empty
            // element becomes an empty, non-null string.
            if (!reader.hasError())
                *text = value.isNull() ? QStringLiteral("") : value;
        }
    }
    return values;
}

bool SettingsFile::ReplaceAttributeValue(QByteArray& content, const QByteArray& name, const QByteArray& value)
{
    // Only a real attribute counts: `name` after white space, then optional blanks, '=' and
    // a double quote. A longer name that ends in `name` is not it.
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    int from = 0;
    while (true)
    {
        const int pos = content.indexOf(name, from);
        if (pos < 0)
            return false;
        from = pos + 1;
        // Searching for cursel skips the match inside `oldcursel="1"`, since the byte before it is
        // a letter.
        if (pos == 0 || !isSpace(content.at(pos - 1)))
            continue;
        int i = pos + name.size();
        while (i < content.size() && isSpace(content.at(i)))
            ++i;
        if (i >= content.size() || content.at(i) != '=')
            continue;
        ++i;
        while (i < content.size() && isSpace(content.at(i)))
            ++i;
        if (i >= content.size() || content.at(i) != '"')
            continue;
        const int open = i;
        const int close = content.indexOf('"', open + 1);
        if (close < 0)
            return false;
        // In `cursel="12"` the quotes are at 7 and 10, so the two bytes from 8 are replaced; the
        // new value may differ in length.
        content.replace(open + 1, close - open - 1, value);
        return true;
    }
}

bool SettingsFile::IsSafeLanguageFileName(const QString& name)
{
    // Refuses ".." anywhere in the name, so "a..b.xml" fails too.
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name)
    {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    }
    return true;
}

bool SettingsFile::IsSaveFileLeftover(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^config\\.xml\\.[A-Za-z]{6}$"));
    return pattern.match(name).hasMatch();
}
