/*
 * Moves the calling thread into a new network namespace with unshare, then configures its loopback
 * through the ip tool. On false, why holds the reason; if only the second step failed, the thread
 * is already in the new namespace.
 */
#include "PrivateNetns.h"

#include <sched.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

bool EnterPrivateNetns(std::string& why)
{
    if (unshare(CLONE_NEWNET) != 0)
    {
        why = std::string("cannot create a network namespace: ") + std::strerror(errno);
        return false;
    }
    // A new namespace starts with loopback down and no routes.
    if (std::system("ip link set lo up && ip link set lo multicast on && ip route add 224.0.0.0/4 dev lo") !=
        0)
    {
        why = "cannot set up loopback multicast in the namespace (ip from iproute2 needed)";
        return false;
    }
    return true;
}

bool EnterPlainNetns(std::string& why)
{
    if (unshare(CLONE_NEWNET) != 0)
    {
        why = std::string("cannot create a network namespace: ") + std::strerror(errno);
        return false;
    }
    if (std::system("ip link set lo up") != 0)
    {
        why = "cannot bring loopback up in the namespace (ip from iproute2 needed)";
        return false;
    }
    return true;
}
