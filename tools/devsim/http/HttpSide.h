// devsim's HTTP side: each device's HTTP JSON interface under /API/, plain on its web port and TLS
// on its HTTPS port, with the multi-device library's login, the logout and the transfer keys. The
// listeners are the fleet's SimWebServer, shared with the ONVIF side. Later endpoints are added to
// the route table (HttpRoutes.h).
#pragma once

#include <memory>
#include <string>

#include "ProtocolSide.h"

// Environment:
//   DEVSIM_CA_FILE     where the side writes the PEM certificate of its test CA (generated at
//                      start; the private key never leaves the process)
//   DEVSIM_LOGIN_ITER  PBKDF2 iterations the login challenge asks for (default 10000)
// Switches per device (ops map):
//   tls.untrusted "1"  the device's certificate is signed by a CA nobody trusts
//   http.device_type   the device type the login reports (default 1)
std::unique_ptr<ProtocolSide> MakeHttpSide();

// The PEM certificate of the test CA of the running HTTP side (empty before one started).
std::string HttpSideCaPem();
