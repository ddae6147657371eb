#pragma once
// UTF-8 care for texts that devices send: names reach fixed record fields and then the table.

#include <cstddef>
#include <string>

namespace onvif
{

// The text with every ill-formed UTF-8 sequence (stray continuation bytes, truncated, overlong or
// surrogate forms, values above U+10FFFF) replaced by U+FFFD.
std::string ValidUtf8(const std::string& text);
// Copies valid UTF-8 into a field of width bytes: at most width-1 bytes, cut before a character
// that would not fit whole, zero-filled to the end.
void CopyUtf8Field(char* field, size_t width, const std::string& text);

} // namespace onvif
