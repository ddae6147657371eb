#pragma once

#include <QString>

#include <cstddef>

// Writes the Latin-1 bytes of text into buffer, cut to size - 1 bytes and zero-terminated;
// returns buffer. Characters outside Latin-1 become '?'. Nothing is written when size is 0.
char* CopyToCharBuffer(const QString& text, char* buffer, size_t size);

// Reads a fixed text field of a record: 8-bit text up to the first zero byte, never past
// the field's width (a full field may carry no terminator).
QString ReadCharField(const char* field, size_t width);
