#pragma once

#include "DevLibRecords.h"

// Turns one device's reply text of the multi-device JSON search into a search record.
class SearchJsonRecord
{
public:
    // Fills a zeroed record from the text. False when the text is not a JSON object, which
    // the search treats as its end. Members that are missing or of another kind leave their
    // field zero; texts are cut to their field's width less one byte.
    static bool Fill(const char* text, SearchDevRsp* record);
};
