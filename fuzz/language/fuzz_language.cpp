#include "core/LanguageTable.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const QStringList texts = LanguageTable::ParseTexts(content);
    // Each text needs at least one "<string" in the input.
    if (texts.size() > content.count("<string"))
        std::abort();
    return 0;
}
