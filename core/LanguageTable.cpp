#include "core/LanguageTable.h"

#include <QDebug>
#include <QFile>
#include <QXmlStreamReader>

#include <mutex>
#include <shared_mutex>

namespace
{

// Guards the table pointer and the table's texts: a reload on the GUI thread and a read on
// a worker exclude each other.
std::shared_mutex g_lockTable;
LanguageTable* g_pLanguageTable = nullptr;

} // namespace

QStringList LanguageTable::ParseTexts(const QByteArray& content)
{
    QStringList texts;
    QXmlStreamReader reader(content);
    while (!reader.atEnd())
    {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("string"))
        {
            // A <string> holding child elements is an XML error and ends the reading.
            const QString text = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (reader.hasError())
                break;
            texts.append(text);
        }
    }
    return texts;
}

bool LanguageTable::Load(const QString& path)
{
    qDebug() << "language file" << path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QStringList texts = ParseTexts(file.readAll());
    // Parsed outside the lock; only the swap is exclusive.
    if (this == g_pLanguageTable)
    {
        std::unique_lock<std::shared_mutex> lock(g_lockTable);
        m_listTexts.swap(texts);
        m_nCount = m_listTexts.size();
    }
    else
    {
        m_listTexts.swap(texts);
        m_nCount = m_listTexts.size();
    }
    // The old texts are freed here, outside the lock.
    return true;
}

QString LanguageTable::Text(int id) const
{
    if (id < 0 || id >= m_nCount)
        return QString();
    return m_listTexts.at(id);
}

int LanguageTable::Count() const
{
    return m_nCount;
}

void CreateLanguageTable(const QString& path)
{
    auto* table = new LanguageTable;
    table->Load(path);
    LanguageTable* old = nullptr;
    {
        std::unique_lock<std::shared_mutex> lock(g_lockTable);
        old = g_pLanguageTable;
        g_pLanguageTable = table;
    }
    delete old;
}

void ReloadLanguageTable(const QString& path)
{
    LanguageTable* table = nullptr;
    {
        std::shared_lock<std::shared_mutex> lock(g_lockTable);
        table = g_pLanguageTable;
    }
    // The table is only created, replaced and deleted on the GUI thread, the caller's.
    if (!table)
        CreateLanguageTable(path);
    else
        table->Load(path);
}

void ReleaseLanguageTable()
{
    LanguageTable* old = nullptr;
    {
        std::unique_lock<std::shared_mutex> lock(g_lockTable);
        old = g_pLanguageTable;
        g_pLanguageTable = nullptr;
    }
    delete old;
}

QString GetLangText(int id)
{
    std::shared_lock<std::shared_mutex> lock(g_lockTable);
    return g_pLanguageTable ? g_pLanguageTable->Text(id) : QString();
}
