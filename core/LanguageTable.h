#pragma once

#include <QString>
#include <QStringList>

// Every user-visible text is a number into the current language file: the n-th <string>
// element of Language/<file>.xml is text n, counting from 0.
//
// Convention for text ids (a test scans the sources for it): call GetLangText(<number>) with
// a literal where you can; where an id sits in a table or is passed around, wrap the literal
// in TextId(<number>) (or name a constexpr array k...TextIds holding plain literals,
// a negative entry meaning no text). The test
// then checks that every such id has a text in every shipped language file.
constexpr int TextId(int id)
{
    return id;
}

// The process-wide text table. Written on the GUI thread only; read from any thread.
class LanguageTable
{
public:
    // Loads the file into the table; an unreadable file leaves the table as it was and
    // returns false. An XML error ends the reading, the texts before it stay.
    bool Load(const QString& path);

    QString Text(int id) const;
    int Count() const;

    // Pure parse of a language document (also used by the fuzz target).
    static QStringList ParseTexts(const QByteArray& content);

private:
    QStringList m_listTexts;
    int m_nCount = 0;
};

// Creates the table (no texts) and loads the file into it.
void CreateLanguageTable(const QString& path);
// Loads the file into the existing table (creates one when there is none).
void ReloadLanguageTable(const QString& path);
// Deletes the table; does nothing when there is none.
void ReleaseLanguageTable();
// Text number id of the current language; empty for an id out of range or with no table.
// Safe to call from any thread.
QString GetLangText(int id);
