/*
 * Builds a throw-away program folder and settings folder and points the settings object at them,
 * so that a test can run under whatever edition, language list and saved protocol it asks for. The
 * constructor sets both overrides, Load writes the language files and config.xml before the
 * settings object reads them, and the destructor clears the overrides. A text is the file's letter
 * plus its id, so one string shows both which table is loaded and which id was asked for.
 */
#include "ShellTestEnv.h"

#include "core/LKAppSetting.h"

#include <QDir>
#include <QFile>

namespace
{
// Ids run from 0 to 319, so a test that looks up a higher id needs a larger count here.
constexpr int kTextCount = 320;

QChar Letter(const QString& file)
{
    if (file == QLatin1String("ENU.xml"))
        return QLatin1Char('E');
    if (file == QLatin1String("CHS.xml"))
        return QLatin1Char('C');
    if (file == QLatin1String("ENG.xml"))
        return QLatin1Char('G');
    if (file == QLatin1String("KOR.xml"))
        return QLatin1Char('K');
    if (file == QLatin1String("JPN.xml"))
        return QLatin1Char('J');
    return QLatin1Char('X');
}

void WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}
} // namespace

ShellTestEnv::ShellTestEnv()
{
    QDir(m_program.path()).mkpath(QStringLiteral("Language"));
    LKAppSetting::SetProgramDirOverride(m_program.path());
    LKAppSetting::SetConfigDirOverride(m_config.path());
}

ShellTestEnv::~ShellTestEnv()
{
    // Runs while both temporary folders still exist: members are destroyed after this body, so the
    // settings object lets go of the paths before the folders are deleted.
    LKAppSetting::SetProgramDirOverride(QString());
    LKAppSetting::SetConfigDirOverride(QString());
}

QString ShellTestEnv::Text(const QString& file, int id)
{
    return Letter(file) + QString::number(id);
}

void ShellTestEnv::Load(int edition, const QStringList& files, int cursel, int curpro)
{
    QByteArray config = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n";
    config += "  <language cursel=\"" + QByteArray::number(cursel) + "\"/>\n";
    for (const QString& name : files)
    {
        config += "  <lang name=\"" + name.toUtf8() + "\"/>\n";
        QByteArray texts = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<language>\n";
        // Strings carry no id of their own; their position in the file is the id, so none may be
        // skipped.
        for (int id = 0; id < kTextCount; ++id)
            texts += "<string>" + Text(name, id).toUtf8() + "</string>\n";
        texts += "</language>\n";
        WriteFile(m_program.path() + QStringLiteral("/Language/") + name, texts);
    }
    if (curpro >= 0)
        config += "  <protocol curpro=\"" + QByteArray::number(curpro) + "\"/>\n";
    config +=
        "  <Company>" + QByteArray::number(edition) + "</Company>\n  <Version>V9.8.7</Version>\n</config>\n";
    WriteFile(LKAppSetting::ConfigFilePath(), config);

    // The order matters: the language list and the current index come from config.xml, and the
    // texts are chosen by them.
    LKAppSetting* settings = LKAppSetting::Instance();
    settings->LoadConfig();
    settings->LoadLanguageTexts();
}

QString ShellTestEnv::ConfigFileText() const
{
    QFile file(LKAppSetting::ConfigFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
