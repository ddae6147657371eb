#include "devicetable/core/DeviceFilter.h"

bool DeviceFilter::SetKeyColumn(int column)
{
    if (column == m_nKeyColumn)
        return false;
    m_nKeyColumn = column;
    return true;
}

bool DeviceFilter::SetText(const QString& text)
{
    if (text == m_strText)
        return false;
    m_strText = text;
    m_regex = QRegularExpression(text, QRegularExpression::CaseInsensitiveOption);
    m_regex.optimize();
    return true;
}

bool DeviceFilter::Accepts(const QString& keyText) const
{
    if (m_strText.isEmpty())
        return true;
    // A pattern that does not compile (the user is still typing "(") matches nothing, as the
    // base proxy's own filter did.
    return m_regex.isValid() && m_regex.match(keyText).hasMatch();
}
