/*
 * Feeds arbitrary bytes to the settings parser and to the attribute rewrite, and aborts when a
 * result breaks a rule. Parsed values are checked for plain file names and a protocol from -1 to
 * 1. The rewrite is checked by comparing input and output from both ends, which leaves only the
 * changed middle to judge.
 */
#include "core/SettingsFile.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

static void QuietMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A static initializer runs once, so the handler is installed on the first input only.
    static const bool quiet = (qInstallMessageHandler(QuietMessages), true);
    (void)quiet;
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<int>(size));

    const SettingsFileValues values = SettingsFile::Parse(content);
    for (const QString& name : values.listLangFile)
    {
        // A kept name is always a plain file name.
        if (!name.isEmpty() && !SettingsFile::IsSafeLanguageFileName(name))
            std::abort();
    }
    if (values.nSavedProtocol < -1 || values.nSavedProtocol > 1)
        std::abort();

    // The rewrite changes nothing but the quoted value.
    for (const char* attr : {"cursel", "curpro"})
    {
        QByteArray rewritten = content;
        if (!SettingsFile::ReplaceAttributeValue(rewritten, attr, "12"))
        {
            if (rewritten != content)
                std::abort();
            continue;
        }
        int head = 0;
        while (head < content.size() && head < rewritten.size() && content.at(head) == rewritten.at(head))
            ++head;
        // Stopping at the head keeps the two matches from overlapping when the text repeats.
        int tail = 0;
        while (tail < content.size() - head && tail < rewritten.size() - head &&
               content.at(content.size() - 1 - tail) == rewritten.at(rewritten.size() - 1 - tail))
            ++tail;
        // Changing 1 to 12 leaves "2" inserted and nothing removed, as the shared 1 belongs to the
        // head; hence the test for a part of 12.
        const QByteArray inserted = rewritten.mid(head, rewritten.size() - head - tail);
        const QByteArray removed = content.mid(head, content.size() - head - tail);
        if (inserted.contains('"') || removed.contains('"') || !QByteArray("12").contains(inserted))
            std::abort();
    }
    return 0;
}
