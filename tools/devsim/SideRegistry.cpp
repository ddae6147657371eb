/*
 * Turns a SideSelection into protocol side objects and lists the names that can be selected. The
 * same DEVSIM_HAS_ macros guard both, so a side that is selected but not compiled in is left out
 * without an error.
 */
#include "SideRegistry.h"

#ifdef DEVSIM_HAS_ZOVAD
#include "zovad/ZovadSide.h"
#endif
#ifdef DEVSIM_HAS_ONVIF
#include "onvif/OnvifSide.h"
#endif
#ifdef DEVSIM_HAS_MULTIDEV
#include "multidev/MultidevSide.h"
#endif
#ifdef DEVSIM_HAS_HTTP
#include "http/HttpSide.h"
#endif

std::vector<std::unique_ptr<ProtocolSide>> MakeSides(const SideSelection& which)
{
    std::vector<std::unique_ptr<ProtocolSide>> sides;
#ifdef DEVSIM_HAS_ZOVAD
    if (which.zovad)
        sides.push_back(MakeZovadSide());
#endif
#ifdef DEVSIM_HAS_ONVIF
    if (which.onvif)
        sides.push_back(MakeOnvifSide());
#endif
#ifdef DEVSIM_HAS_MULTIDEV
    if (which.multidev)
        sides.push_back(MakeMultidevSide());
#endif
#ifdef DEVSIM_HAS_HTTP
    if (which.http)
        sides.push_back(MakeHttpSide());
#endif
    (void)which;
    return sides;
}

std::string AvailableSides()
{
    std::string names;
#ifdef DEVSIM_HAS_ZOVAD
    names += "zovad ";
#endif
#ifdef DEVSIM_HAS_ONVIF
    names += "onvif ";
#endif
#ifdef DEVSIM_HAS_MULTIDEV
    names += "multidev ";
#endif
#ifdef DEVSIM_HAS_HTTP
    names += "http ";
#endif
    // Drops the last separator, so "zovad onvif " becomes "zovad onvif"; pop_back on an empty
    // string would be undefined.
    if (!names.empty())
        names.pop_back();
    return names;
}
