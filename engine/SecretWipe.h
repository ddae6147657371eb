#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// Overwrites the text's bytes before emptying it, so that a session's cookie, token or a
// password does not linger in freed memory.
void WipeSecret(std::string& text);
// Overwrites size bytes at p.
void WipeSecret(void* p, size_t size);

// Wipes every secret handed to it when the scope ends, on every return path. The secrets must
// outlive the guard (declare them before it).
class ScopedSecretWipe
{
public:
    ScopedSecretWipe() = default;
    ScopedSecretWipe(const ScopedSecretWipe&) = delete;
    ScopedSecretWipe& operator=(const ScopedSecretWipe&) = delete;
    ~ScopedSecretWipe();

    ScopedSecretWipe& Add(std::string& text);
    ScopedSecretWipe& Add(void* p, size_t size);

private:
    std::vector<std::string*> m_texts;
    std::vector<std::pair<void*, size_t>> m_blocks;
};
