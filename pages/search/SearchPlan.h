#pragma once

#include <QByteArray>
#include <QStringList>

#include <cstdint>

// Which of the three LAN searches a search runs and with what parameters, by edition,
// protocol and the tool bar's protocol view.
class SearchPlan
{
public:
    enum Path
    {
        PATH_MULTI_JSON = 0, // multi-device library, JSON request and replies
        PATH_ONVIF = 1,      // ONVIF library
        PATH_PRIVATE = 2,    // private-protocol library
    };

    // protocol: the current DeviceProtocol; searchProto: edition 42's search-protocol choice;
    // onvifView: the tool bar shows the ONVIF view.
    static Path ChoosePath(int edition, int protocol, int searchProto, bool onvifView);

    // Search-kind byte of the private-protocol and ONVIF search parameter.
    static uint8_t SearchKind(int edition);

    // The JSON search request of the edition, as text.
    static QByteArray MultiSearchRequest(int edition);
};
