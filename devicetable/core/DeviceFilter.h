#pragma once

#include <QRegularExpression>
#include <QString>

// The filter rule of a device table: a row passes when the display text of its key column
// matches the filter text as a case-insensitive regular expression. The setters report
// whether anything changed so that the proxy re-filters only then.
class DeviceFilter
{
public:
    // -1: any column matches.
    bool SetKeyColumn(int column);
    bool SetText(const QString& text);

    int KeyColumn() const { return m_nKeyColumn; }
    QString Text() const { return m_strText; }
    bool IsEmpty() const { return m_strText.isEmpty(); }

    bool Accepts(const QString& keyText) const;

private:
    int m_nKeyColumn = 0;
    QString m_strText;
    QRegularExpression m_regex;
};
