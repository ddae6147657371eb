#include "engine/SecretWipe.h"

#include <string.h>

void WipeSecret(std::string& text)
{
    if (!text.empty())
        explicit_bzero(&text[0], text.size()); // never optimised away, unlike memset
    text.clear();
}
