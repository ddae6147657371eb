#pragma once
// Namespace-tolerant helpers over pugixml: ONVIF peers choose their own prefixes, so elements are
// matched by local name.

#include <pugixml.hpp>

#include <cstdint>
#include <string>

namespace onvif
{

const char* LocalName(const char* qualified);
pugi::xml_node Child(pugi::xml_node parent, const char* localName);
// Text of the first child with that local name, trimmed; empty when missing.
std::string ChildText(pugi::xml_node parent, const char* localName);
std::string NodeText(pugi::xml_node node);
// Escapes text for use as element content or an attribute value.
std::string XmlEscape(const std::string& text);
// Strict decimal parse of a trimmed text into [min, max].
bool ParseInt(const std::string& text, long min, long max, long& out);
bool ParseBool(const std::string& text, bool& out);
// Dotted-quad IPv4 text to 4 bytes in network order; false for anything else.
bool ParseIpv4Text(const std::string& text, uint8_t out[4]);
std::string FormatIpv4Bytes(const uint8_t ip[4]);

} // namespace onvif
