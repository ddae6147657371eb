#pragma once

#include <QString>
#include <QVector>

// Test seam for refusals: while an instance lives, LKMessageBox::ShowRefusal records the
// (text id, title id) it was asked to show instead of running the modal box. GUI thread only.
class MessageSink
{
public:
    struct Record
    {
        int textId = -1; // -1 for a composed text
        int titleId = -1;
        QString text;
    };

    MessageSink();
    ~MessageSink();
    MessageSink(const MessageSink&) = delete;
    MessageSink& operator=(const MessageSink&) = delete;

    // The sink that records right now, or null when refusals are shown for real.
    static MessageSink* Active();

    void Add(const Record& record);
    const QVector<Record>& Records() const { return m_vecRecords; }
    int Count() const { return m_vecRecords.size(); }
    Record Last() const;
    void Clear() { m_vecRecords.clear(); }

private:
    MessageSink* m_pPrevious = nullptr;
    QVector<Record> m_vecRecords;
};
