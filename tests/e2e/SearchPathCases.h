#pragma once

#include <QString>

class SearchE2e;

// The three search paths run against the fleet: each finds every device with its cells.
// Shared by the loopback test and the network-namespace test; each returns an empty text on
// success, else what went wrong.
namespace SearchPathCases
{

QString JsonPath(SearchE2e& e2e, int devices);
QString PrivatePath(SearchE2e& e2e, int devices);
QString OnvifPathAndBack(SearchE2e& e2e, int devices);
// The private path in an edition that shows the production date or IPv6 column: every row
// shows what its device announced.
QString PrivatePathProductCells(SearchE2e& e2e, int devices, int edition);

} // namespace SearchPathCases
