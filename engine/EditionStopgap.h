#pragma once

#include <cstdint>
#include <string>

// TEMPORARY: the edition questions the session asks, kept in this one place until the
// edition rows in core/ answer them as named traits. Nothing else in the engine compares an
// edition number; once the traits exist, this file goes and its callers ask the traits.
class EditionStopgap
{
public:
    // Editions that always take the HTTP path, whatever the current protocol.
    static bool AlwaysHttp(int edition);
    // "oem type" of the multi-device login object: the edition's OEM code, or "default".
    static std::string LoginOemType(int edition);
    // Login mode byte of the private-protocol session start.
    static uint8_t PrivateLoginMode(int edition);
};
