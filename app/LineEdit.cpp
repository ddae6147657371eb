#include "app/LineEdit.h"

LineEdit::LineEdit(QWidget* parent, int maxBytes) : QLineEdit(parent), m_nMaxBytes(maxBytes)
{
    connect(this, &QLineEdit::textEdited, this, &LineEdit::doTextChanged);
}

void LineEdit::doTextChanged()
{
    if (m_bTrimming)
        return; // the removals below are edits of their own
    m_bTrimming = true;
    // What the user just typed or pasted sits before the cursor: take it back from there, one
    // character at a time, until the text fits (a paste may overshoot by many).
    while (text().toLatin1().size() > m_nMaxBytes && !text().isEmpty())
    {
        if (hasSelectedText())
            deselect();
        if (cursorPosition() > 0)
            backspace();
        else
            del();
    }
    m_bTrimming = false;
}
