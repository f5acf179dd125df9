#pragma once

#include <map>
#include <string>

// Text constants of interface descriptions, ordered by name (bytewise).
using StringConstantMap = std::map<std::string, std::string>;

// Strict ${NAME} expansion: an unknown name is an error (Tarvel::CException).
std::string ExpandConstants(const std::string& text, const StringConstantMap& constants);
// Lenient ${NAME} expansion: references to unknown names stay as written.
std::string ExpandConstantReferences(const std::string& text, const StringConstantMap& constants);
// The older syntax, in which a constant is referred to by its bare name.
std::string ExpandConstantsByName(const std::string& text, const StringConstantMap& constants);
