#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Build settings per edition, one row per edition code. An edition's "own" language files
// are plain names here; the settings file of that edition names them.
struct EditionInfo
{
    int nCode;                 // edition code (the settings file's <Company>)
    QStringList listLanguages; // language files in menu order
    QVector<int> vecProtocol;  // DeviceProtocol values in menu order
    int nDefaultProtocol;      // current protocol before the saved one is applied
    const char* pszDefaultPwd; // nullptr: the shared default password
    const char* pszDefaultPwd2;
};

// What the program knows about a language file by its name.
struct LanguageFileInfo
{
    const char* pszName;
    int nNameTextId;       // display name (language menu)
    const char* pszQmFile; // Qt's own translation
};

class EditionTable
{
public:
    // The row of an edition; every code without a row of its own (negative, 3, 9, ..., above
    // 58) gets the English-only row.
    static const EditionInfo& Edition(int code);
    // Codes that have a row of their own.
    static QVector<int> KnownCodes();

    // Display-name text id and Qt translation of a language file; unknown names are English.
    static int LanguageNameTextId(const QString& fileName);
    static QString QtTranslationFile(const QString& fileName);
    // Every language file name some edition uses.
    static QStringList KnownLanguageFiles();

    static QString DefaultUser();
    static QString SharedDefaultPassword();
};
