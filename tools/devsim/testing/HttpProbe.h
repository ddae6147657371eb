// A bare HTTP probe for tests: which side of a device answers a path, without any client library.
#pragma once

#include <string>

// One POST on a fresh connection; the HTTP status, or 0 when nothing listens or answers in 3 s.
int PostStatus(const std::string& ip, int port, const std::string& path, const std::string& body);
