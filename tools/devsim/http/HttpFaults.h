// Per-path faults of the HTTP side, chosen per device with two switches:
//   op.http.fault       what goes wrong (below)
//   op.http.fault_path  the API path it hits (exact); empty or unset: every path
// Kinds:
//   status:<n>      HTTP status n with the reply's usual JSON body
//   not_json        status 200 with an HTML page
//   wrong_kinds     every value of "data" of the wrong kind (numbers as texts, texts as arrays,
//                   bools as texts), "result" kept
//   result:<text>   "result" replaced by text (e.g. "Success")
//   delay:<ms>      the reply after ms
//   drop            the status line, the headers and half the body, then the connection closes
//   redirect:<url>  302 to url, with the usual body
//   huge:<bytes>    a valid JSON reply padded to about that many bytes
//   lying_length    Content-Length announces more than the body, then the connection stays silent
#pragma once

#include <string>

#include <json/value.h>

#include "SimWebRequest.h"

class SimDevice;

struct HttpFault
{
    std::string kind; // empty: none
    std::string arg;
};

HttpFault HttpFaultFor(const SimDevice& device, const std::string& path);
// Applies the fault to a reply whose body is the route's JSON text.
void ApplyHttpFault(const HttpFault& fault, SimWebReply& reply);
Json::Value WrongKinds(const Json::Value& v);
