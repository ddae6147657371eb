#pragma once

#include <QString>
#include <QTemporaryDir>

// A language file whose text n reads "T<n>" (or "<prefix><n>"), loaded as the current table,
// so that tests can tell which text id a widget shows.
class TestTexts
{
public:
    explicit TestTexts(int count = 320);
    // Replaces the table's texts with "<prefix><n>", as a language change does.
    void Reload(const QString& prefix);
    static QString Text(int id, const QString& prefix = QStringLiteral("T"));

private:
    QString Write(const QString& prefix);

    QTemporaryDir m_dir;
    int m_nCount;
};
