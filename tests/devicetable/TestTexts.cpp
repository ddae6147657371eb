/*
 * Writes a small XML language file into a temporary directory and loads it as the current table,
 * with entry n reading the prefix followed by n.
 */
#include "tests/devicetable/TestTexts.h"

#include "core/LKAppSetting.h"

#include <QFile>

TestTexts::TestTexts(int count) : m_nCount(count)
{
    LKAppSetting::SetProgramDirOverride(m_dir.path());
    LKAppSetting::SetConfigDirOverride(m_dir.path());
    CreateLanguageTable(Write(QStringLiteral("T")));
}

void TestTexts::Reload(const QString& prefix)
{
    ReloadLanguageTable(Write(prefix));
}

QString TestTexts::Text(int id, const QString& prefix)
{
    return prefix + QString::number(id);
}

QString TestTexts::Write(const QString& prefix)
{
    const QString path = m_dir.filePath(QStringLiteral("texts-%1.xml").arg(prefix));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Language>\n";
    // Ids are positions, so entry 0 is written too: a count of 320 gives ids 0 to 319.
    for (int i = 0; i < m_nCount; ++i)
        xml += "  <string>" + Text(i, prefix).toUtf8() + "</string>\n";
    xml += "</Language>\n";
    file.write(xml);
    return path;
}
