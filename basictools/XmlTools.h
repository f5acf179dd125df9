#pragma once

#include "ConstantExpansion.h"
#include "ParsedXmlDocument.h"
#include "math/ArithmeticExpression.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include <rapidxml.hpp>

// Functions around rapidxml: reading and parsing with a precise error report, boolean
// attributes, building, printing (the layout and escaping of the files this system
// writes) and saving. Paths accept "\\" as a separator; it is read as "/".

// ---- Reading and parsing ----

// The whole file, read in binary mode; empty when it cannot be opened or measured.
std::string ReadFileToString(const std::string& path);
std::string ReadFileToString(const std::wstring& path);

// Reads path into text (which the document then points into) and parses it in the
// default mode. False for an empty or unreadable file; a syntax error throws
// Tarvel::CException (see ReportXmlParseError).
bool LoadXmlFile(const std::string& path, rapidxml::xml_document<>& document, std::string& text);

// LoadXmlFile, then the top-level element named "rootnode"; null when there is none.
rapidxml::xml_node<>* GetRootNode(const std::string& path, rapidxml::xml_document<>& document, std::string& text);

// Parses text (moved in; the caller's string is left empty) in full or default mode.
std::unique_ptr<ParsedXmlDocument> ParseXmlString(std::string&& text, bool fullMode);

// Throws Tarvel::CException: "Failed to parse file: <fileName>", the parser's message and
// an excerpt of text from the error's position.
[[noreturn]] void ReportXmlParseError(const rapidxml::parse_error& error, std::string_view text,
                                      std::string_view fileName);

// The first child of parent named name (any node kind). Throws Tarvel::CException
// "[<context>: ]Node (<name>) required not defined " with the caller's source location
// (the defaults take it; std::source_location is not there in every compiler we build with).
rapidxml::xml_node<>* GetRequiredXmlNode(const rapidxml::xml_node<>* parent, std::string_view name,
                                         std::string_view context, const char* callerFile = __builtin_FILE(),
                                         unsigned int callerLine = __builtin_LINE());

// ---- Building (names and values are copied into the document's pool) ----

// Adds the declaration (version 1.0, utf-8) and the "rootnode" element; returns that element.
rapidxml::xml_node<>* CreateXmlDocument(rapidxml::xml_document<>* document);
rapidxml::xml_node<>* CreateXmlNode(rapidxml::xml_document<>& document, std::string_view name,
                                    rapidxml::xml_node<>* parent = nullptr);
void AppendAttribute(rapidxml::xml_document<>& document, rapidxml::xml_node<>* node, std::string_view name,
                     std::string_view value);
// Copies the attributes and the element tree of source under parent, as an element named
// name. Values and text content are not copied.
rapidxml::xml_node<>* CopyXmlNode(rapidxml::xml_document<>& document, std::string_view name,
                                  rapidxml::xml_node<>* parent, const rapidxml::xml_node<>* source);

// ---- Printing and saving ----
// Invalid UTF-8 in a value throws utf8::exception (invalid_utf8, invalid_code_point or
// not_enough_room).

void PrintXmlNode(std::string& output, const rapidxml::xml_node<>* node);
void PrintXmlToStream(std::ostream& stream, const rapidxml::xml_node<>* node);
std::string NodeToString(const rapidxml::xml_node<>* node);

// Prints the document and writes it through a temporary file renamed over path. False
// when no document is given or the file cannot be written; the old file then stays, and
// error (when given) receives the reason.
bool SaveXmlFile(const std::string& path, const rapidxml::xml_document<>* document, std::string* error = nullptr);

// ---- Boolean attributes ----

// "0"/"false" and "1"/"true", exactly; anything else throws Tarvel::CException.
bool GetBoolAttribute(std::string_view valueText, std::string_view nodeName, std::string_view attributeName);
bool ReadBoolAttribute(const rapidxml::xml_attribute<>* attribute, std::string_view nodeName);
bool ReadNodeAttribute(const rapidxml::xml_attribute<>* attribute, std::string_view nodeName,
                       const ArithmeticExpression::ConstantMap& numericConstants);
bool ReadExpandedBoolAttribute(const rapidxml::xml_attribute<>* attribute, std::string_view nodeName,
                               const ArithmeticExpression::ConstantMap& numericConstants,
                               const StringConstantMap& stringConstants, bool newSyntax);
// A value naming a numeric constant (NAME or ${NAME}) stands for that constant rounded to
// an integer; any other value is taken as written.
bool ResolveBoolValue(std::string_view valueText, std::string_view nodeName, std::string_view attributeName,
                      const ArithmeticExpression::ConstantMap& numericConstants);

// ---- Text-level helpers of the developer tools ----

std::string GetStyleName(const rapidxml::xml_node<>* node);
// Position of attributeName followed by an assignment ("=\"", "= \"", " =\"", " = \""),
// or std::string::npos.
size_t FindAttributeAssignment(std::string_view text, std::string_view attributeName);
std::string FindAttributeValueInText(std::string_view text, std::string_view attributeName, bool stopAtColon);

// Where an element (found by its "title" attribute) stands in its file text: start is its
// "<", end is just after it.
// Threads: free of shared state; any thread, on a document and a file no other thread writes.
struct XmlTextSpan
{
    size_t start = 0;
    size_t end = 0;
};
std::optional<XmlTextSpan> LocateNodeInText(std::string_view text, const rapidxml::xml_node<>* node, size_t from);

// Replaces the element and the character after it in the file by the printed node.
// False, with the file unchanged, when it cannot be read, located or written.
bool ReplaceNodeInFile(const std::string& path, const rapidxml::xml_node<>* node);
