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

// "a.b.c.d" of an address with the first part in its top byte.
QString FormatIpv4(quint32 address);
// A mask whose one bits are all above its zero bits (255.255.255.0, not 255.0.255.0); 0.0.0.0
// and 255.255.255.255 are not masks a device can take.
bool IsContiguousNetMask(quint32 mask);
// An address a device may take in the subnet of mask: neither the subnet's own address nor
// its broadcast, no last part 0 or 255, not 0.0.0.0.
bool IsHostAddress(quint32 address, quint32 mask);
// The address after current that a device may take in the subnet of current and mask (the
// carry moves into the upper parts; .0 and .255 are skipped). false when the subnet has none
// left. Every page that hands out consecutive addresses steps with this.
bool NextIPv4(quint32 current, quint32 mask, quint32& next);
