#pragma once
// What the handle table holds: a search or a session, each with its own thread.

namespace onvif
{

class OnvifWork
{
public:
    virtual ~OnvifWork() = default;
    // No callback after it returns (one from the callback's own thread takes effect on return).
    virtual void Stop() = 0;
    // Waits for the work's thread (at once when it has ended).
    virtual void Join() = 0;
};

} // namespace onvif
