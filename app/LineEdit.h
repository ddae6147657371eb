#pragma once

#include <QLineEdit>

// A line edit whose text, converted to Latin-1, never exceeds a number of bytes (one byte
// per UTF-16 code unit; characters outside Latin-1 count as one byte each).
class LineEdit : public QLineEdit
{
    Q_OBJECT

public:
    LineEdit(QWidget* parent, int maxBytes);

    int MaxBytes() const { return m_nMaxBytes; }

public slots:
    void doTextChanged();

private:
    int m_nMaxBytes;
    bool m_bTrimming = false;
};
