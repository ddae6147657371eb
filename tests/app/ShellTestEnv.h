#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A private program folder (language files whose text n reads "<letter><n>") and settings
// folder, used by the settings object instead of the real ones while the object lives.
// Letters: ENU.xml E, CHS.xml C, ENG.xml G, KOR.xml K, JPN.xml J, any other file X.
class ShellTestEnv
{
public:
    ShellTestEnv();
    ~ShellTestEnv();

    // Writes config.xml for the edition with these language files, current file index and
    // saved protocol (below 0: no curpro attribute), then loads it and the current language's texts.
    void Load(int edition, const QStringList& files = {QStringLiteral("ENU.xml"), QStringLiteral("CHS.xml")},
              int cursel = 0, int curpro = 0);

    QString ConfigFileText() const;
    QString ProgramDir() const { return m_program.path(); }
    QString ConfigDir() const { return m_config.path(); }
    static QString Text(const QString& file, int id);

private:
    QTemporaryDir m_program;
    QTemporaryDir m_config;
};
