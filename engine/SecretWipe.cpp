#include "engine/SecretWipe.h"

#include <string.h>

void WipeSecret(std::string& text)
{
    if (!text.empty())
        explicit_bzero(&text[0], text.size()); // never optimised away, unlike memset
    text.clear();
}

void WipeSecret(void* p, size_t size)
{
    if (p != nullptr && size > 0)
        explicit_bzero(p, size);
}

ScopedSecretWipe::~ScopedSecretWipe()
{
    for (std::string* text : m_texts)
        WipeSecret(*text);
    for (const auto& block : m_blocks)
        WipeSecret(block.first, block.second);
}

ScopedSecretWipe& ScopedSecretWipe::Add(std::string& text)
{
    m_texts.push_back(&text);
    return *this;
}

ScopedSecretWipe& ScopedSecretWipe::Add(void* p, size_t size)
{
    m_blocks.emplace_back(p, size);
    return *this;
}
