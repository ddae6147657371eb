// One protocol a devsim process speaks for its devices (private protocol, ONVIF, ...).
#pragma once

#include <string>

class SimFleet;

class ProtocolSide
{
public:
    virtual ~ProtocolSide() = default;
    virtual const char* name() const = 0;
    // Binds the side's sockets for every device of the fleet that serves it.
    virtual bool start(SimFleet& fleet, std::string& error) = 0;
    // Closes every socket and joins the side's threads.
    virtual void stop() = 0;
};
