#pragma once

#include <string>

// Overwrites the text's bytes before emptying it, so that a session's cookie, token or a
// password does not linger in freed memory.
void WipeSecret(std::string& text);
