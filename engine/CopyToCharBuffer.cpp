/*
 * Converts between QString and fixed-width character fields, bounding each copy or read by the
 * width the caller passes.
 */
#include "engine/CopyToCharBuffer.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

char* CopyToCharBuffer(const QString& text, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return buffer;
    const QByteArray bytes = text.toLatin1();
    // One byte is reserved for the terminator: "abcdef" with size 4 becomes "abc" plus the zero.
    const size_t length = std::min(static_cast<size_t>(bytes.size()), size - 1);
    std::memcpy(buffer, bytes.constData(), length);
    buffer[length] = '\0';
    return buffer;
}

QString ReadCharField(const char* field, size_t width)
{
    if (field == nullptr)
        return QString();
    const void* end = std::memchr(field, '\0', width);
    const size_t length = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - field) : width;
    return QString::fromLatin1(field, static_cast<int>(length));
}
