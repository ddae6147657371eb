// XML helpers of devsim's ONVIF side: elements are matched by local name (peers choose prefixes).
#pragma once

#include <pugixml.hpp>

#include <string>

bool XmlIsNamed(pugi::xml_node node, const char* local);
pugi::xml_node XmlChild(pugi::xml_node parent, const char* local);
std::string XmlTrimmed(pugi::xml_node node);
std::string XmlEscaped(const std::string& text);
