#pragma once

#include "DevLibRecords.h"

#include <bitset>
#include <cstring>
#include <string>
#include <vector>

// What a body gathers from the device for its own use while it runs.
//
// Thread rule: touched only by the body that runs on the device (at most one at a time; the
// pool's hand-over orders one body after the next) and by the library collectors that body
// waits for inside its query call. The GUI thread never reads these: whatever the tables or
// pages show travels in an OperationResult (see QResultEvent).

// Items of the private-protocol list queries, kept between the query call and the end of
// the operation.
struct ListQueryItems
{
    ListQueryItems() { std::memset(&userHeader, 0, sizeof(userHeader)); }

    std::vector<UserRecord> userItems;
    std::vector<StreamParamItem> streamItems;
    std::vector<OsdParamItem> osdItems;
    UserParamHeader userHeader; // filled by the user query before each use
};

// Reset groups offered by the device, in this order.
enum OfferedGroup
{
    OFFERED_CHANNEL = 0,
    OFFERED_RECORD = 1,
    OFFERED_EVENT = 2,
    OFFERED_AI = 3,
    OFFERED_NETWORK = 4,
    OFFERED_EXCEPT_NETWORK_PARAM = 5,
    OFFERED_DEVICE = 6,
    OFFERED_SYSTEM = 7,
    OFFERED_ALARM = 8,
    OFFERED_SECONDARY_AUTHENTICATION = 9,
    OFFERED_STORAGE = 10,
    OFFERED_GROUP_COUNT = 11,
};

// What the HTTP reset range query found; a failed query leaves the earlier values.
struct ResetOffer
{
    std::bitset<OFFERED_GROUP_COUNT> offeredGroups;
    std::vector<std::string> factoryTypes;
};
