#pragma once

// Small text helpers of descriptions, and the error a description raises.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CException.h"

class ParsedXmlDocument;

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

// An error of a description, raised with the text of the check that failed and then the
// description file it is in (and the line, for a file the parser refused).
// Threads: a value; raised and caught on the message thread, where descriptions are built.
class DescriptionFileError : public Tarvel::CException
{
public:
    using CException::CException;
};

// std::stoi's rules (leading blanks, a sign, digits, the rest ignored) with its error texts
// fixed: std::invalid_argument "invalid stoi argument", std::out_of_range "stoi argument out of
// range".
int32_t StandardStoi(const std::string& text);
// std::stof's reading (leading blanks, a sign, a number, the rest ignored) with its error texts
// fixed: "invalid stof argument", "stof argument out of range".
float StandardStof(const std::string& text);

// The percentage of a resolution name such as "90%": the name without its last character,
// read as StandardStoi does; none when that fails.
std::optional<int32_t> ReadPercentage(const std::string& name);

// Parses a description. A syntax error raises DescriptionFileError naming the file and the
// line of the error.
std::unique_ptr<ParsedXmlDocument> ParseDescription(std::string&& text, const std::string& path);

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
