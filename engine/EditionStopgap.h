#pragma once

#include <cstdint>

// TEMPORARY: the login mode byte of the private-protocol session start, by edition. It is an
// edition trait that the edition rows in core/ do not hold yet; until they do, this is the one
// table outside them that names edition codes (the branch scan lists it). Callers pass the
// current code and never compare it themselves.
class EditionStopgap
{
public:
    static uint8_t PrivateLoginMode(int edition);
};
