/*
 * Sends one hand-written POST over a plain TCP socket and reads just enough of the answer to take
 * the status number from it; a failure at any step leaves the result at 0.
 */
#include "HttpProbe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

int PostStatus(const std::string& ip, int port, const std::string& path, const std::string& body)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    // Bounds the recv below: a peer that accepts and then says nothing would otherwise block the
    // caller.
    timeval tv{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    int status = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
    {
        const std::string req = "POST " + path + " HTTP/1.1\r\nHost: " + ip +
                                "\r\nConnection: close\r\n"
                                "Content-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
        // One byte more than recv may fill, so the text stays terminated: "HTTP/1.1 404 Not" makes
        // atoi start at "404".
        char buf[64] = {};
        if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) == ssize_t(req.size()) &&
            ::recv(fd, buf, 63, 0) > 12 && std::strncmp(buf, "HTTP/1.1 ", 9) == 0)
            status = std::atoi(buf + 9);
    }
    ::close(fd);
    return status;
}
