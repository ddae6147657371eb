#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// The program's one IPv4 text rule (that of inet_pton): exactly four decimal parts separated by
// single dots, each 0-255, no leading zero in a part of more than one digit, nothing else.

// On success writes the four bytes in network order to out and returns 1; else 0, out untouched.
int ParseIPv4(const char* text, uint8_t out[4]);
// Same rule on a QString or a bounded 8-bit field; the address has the first part in its top byte.
bool ParseIPv4(const QString& text, quint32& address);
bool ParseIPv4(const char* text, int length, quint32& address);
// "a.b.c.d" into buffer; null when the text and its terminator do not fit in size bytes.
char* FormatIpv4(const uint8_t address[4], char* buffer, size_t size);
