/*
 * Loads and queries rapidxml trees, builds and copies them, reads boolean attributes, and finds
 * elements and attribute values in raw XML text. Parsed nodes point into the text buffer they were
 * read from, so that buffer must stay alive and unchanged as long as the document is used; built
 * nodes keep their names and values in the document's pool instead. The boolean readers all end in
 * GetBoolAttribute, some of them after expanding or looking up constants. A missing required node
 * or a bad boolean throws, while the text searches report failure through an empty result or npos.
 */
#include "XmlTools.h"

#include "CException.h"
#include "XmlToolsInternal.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace
{

constexpr size_t MaxExcerptLength = 100;

// The copy lives as long as the document's pool, so callers may pass temporary strings. With a
// null source, allocate_string only reserves the bytes.
char* PoolCopy(rapidxml::xml_document<>& document, std::string_view text)
{
    // Zero-terminated as well, for callers that read names as C strings.
    char* copy = document.allocate_string(nullptr, text.size() + 1);
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!text.empty())
        std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

// The view copies nothing and is valid only while the document and its text are. An attribute
// without a value gives an empty view.
std::string_view XmlToolsValueOf(const rapidxml::xml_attribute<>* attribute)
{
    return {attribute->value(), attribute->value_size()};
}

std::string_view XmlToolsNameOf(const rapidxml::xml_attribute<>* attribute)
{
    return {attribute->name(), attribute->name_size()};
}

// Reports a null attribute pointer; an attribute that is there with an empty value does not come
// here. Being noreturn, it lets callers use the pointer right after their check.
[[noreturn]] void ThrowAttributeEmpty(std::string_view nodeName)
{
    THROW_TARVEL_EXCEPTION("Attribute empty for node " + std::string(nodeName));
}

} // namespace

bool LoadXmlFile(const std::string& path, rapidxml::xml_document<>& document, std::string& text)
{
    text = ReadFileToString(path);
    // A missing file and an empty one look the same here; in both cases the document is left
    // untouched.
    if (text.empty())
        return false;
    XmlToolsDetail::ParseInPlace(document, text, false, path);
    return true;
}

rapidxml::xml_node<>* GetRootNode(const std::string& path, rapidxml::xml_document<>& document, std::string& text)
{
    if (!LoadXmlFile(path, document, text))
        return nullptr;
    // Null here means the file was parsed but has no such element. A caller can tell this from a
    // failed read by text, which is empty only after the latter.
    return document.first_node("rootnode");
}

std::unique_ptr<ParsedXmlDocument> ParseXmlString(std::string&& text, bool fullMode)
{
    return std::make_unique<ParsedXmlDocument>(std::move(text), fullMode, "<string>");
}

void ReportXmlParseError(const rapidxml::parse_error& error, std::string_view text, std::string_view fileName)
{
    // The excerpt runs from the error's position to the end of its line or tag.
    std::string excerpt;
    const char* where = error.where<char>();
    // std::less orders pointers even into different buffers, where a plain < has no specified
    // result. A position outside text, or at its very end, leaves the excerpt empty.
    const std::less<const char*> before;
    if (where != nullptr && !before(where, text.data()) && before(where, text.data() + text.size()))
    {
        for (size_t i = static_cast<size_t>(where - text.data()); i < text.size() && excerpt.size() < MaxExcerptLength;
             ++i)
        {
            const char c = text[i];
            // The parser writes zero bytes into the text behind names and values it has already
            // read, so a zero ends the excerpt just as a line feed does. The ">" itself is kept:
            // from "x=1><c/>" the excerpt is "x=1>".
            if (c == '\0' || c == '\n')
                break;
            excerpt.push_back(c);
            if (c == '>')
                break;
        }
    }
    THROW_TARVEL_EXCEPTION("Failed to parse file: " + std::string(fileName) + "\nwith message: \"" + error.what() +
                           "\"\nat location: " + excerpt);
}

// Never returns null. A null parent ends in the same exception as a missing child, so the result
// of an optional lookup can be passed in unchecked.
rapidxml::xml_node<>* GetRequiredXmlNode(const rapidxml::xml_node<>* parent, std::string_view name,
                                         std::string_view context, const char* callerFile, unsigned int callerLine)
{
    rapidxml::xml_node<>* node = nullptr;
    // The size goes along because a string_view need not end in a zero.
    if (parent != nullptr && !name.empty())
        node = parent->first_node(name.data(), name.size());
    else if (parent != nullptr)
    {
        // rapidxml reads a zero size as "measure the name": look for an empty name by hand.
        for (rapidxml::xml_node<>* child = parent->first_node(); child != nullptr; child = child->next_sibling())
        {
            // Text and comment nodes have no name either, so the first of them matches too.
            if (child->name_size() == 0)
            {
                node = child;
                break;
            }
        }
    }
    if (node != nullptr)
        return node;

    std::string message;
    if (!context.empty())
        message.append(context).append(": ");
    message.append("Node (").append(name).append(") required not defined ");
    // Carries the caller's file and line, as a location in this function would not tell which
    // lookup failed.
    throw Tarvel::CException(message, GetFileNameFromPath(callerFile != nullptr ? callerFile : "", "/\\"), callerLine);
}

rapidxml::xml_node<>* CreateXmlDocument(rapidxml::xml_document<>* document)
{
    if (document == nullptr)
        return nullptr;
    // The literals need no pool copy, since they outlive any document. The declaration is appended
    // before the root element because nodes are kept in the order they are added.
    rapidxml::xml_node<>* declaration = document->allocate_node(rapidxml::node_declaration);
    declaration->append_attribute(document->allocate_attribute("version", "1.0"));
    declaration->append_attribute(document->allocate_attribute("encoding", "utf-8"));
    document->append_node(declaration);
    return CreateXmlNode(*document, "rootnode", document);
}

rapidxml::xml_node<>* CreateXmlNode(rapidxml::xml_document<>& document, std::string_view name,
                                    rapidxml::xml_node<>* parent)
{
    rapidxml::xml_node<>* node = document.allocate_node(rapidxml::node_element);
    node->name(PoolCopy(document, name), name.size());
    // Without a parent the node stays detached, still owned by the pool, until the caller appends
    // it.
    if (parent != nullptr)
        parent->append_node(node);
    return node;
}

void AppendAttribute(rapidxml::xml_document<>& document, rapidxml::xml_node<>* node, std::string_view name,
                     std::string_view value)
{
    if (node == nullptr)
        return;
    // rapidxml measures a string whose size is given as zero, so an empty value relies on the
    // terminating zero from PoolCopy. An attribute of the same name is not replaced; the new one
    // is added behind it.
    node->append_attribute(
        document.allocate_attribute(PoolCopy(document, name), PoolCopy(document, value), name.size(), value.size()));
}

// Recurses once per element level; only the top element takes the given name, the ones below keep
// theirs. The parent must be neither source nor inside it: the copy is attached before source's
// children are walked, and the walk would meet its own output.
rapidxml::xml_node<>* CopyXmlNode(rapidxml::xml_document<>& document, std::string_view name,
                                  rapidxml::xml_node<>* parent, const rapidxml::xml_node<>* source)
{
    rapidxml::xml_node<>* copy = CreateXmlNode(document, name, parent);
    // A null source still yields the new element, without attributes or children.
    if (source == nullptr)
        return copy;
    for (const rapidxml::xml_attribute<>* attribute = source->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
        AppendAttribute(document, copy, XmlToolsNameOf(attribute), XmlToolsValueOf(attribute));
    // Only element children are copied: text, comments and the like have no name and
    // would become nameless elements, which no parser reads back.
    for (const rapidxml::xml_node<>* child = source->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() == rapidxml::node_element)
            CopyXmlNode(document, std::string_view(child->name(), child->name_size()), copy, child);
    }
    return copy;
}

// The comparison takes case and blanks into account, so "True", " 1" and an empty value throw. The
// two names serve only the message.
bool GetBoolAttribute(std::string_view valueText, std::string_view nodeName, std::string_view attributeName)
{
    if (valueText == "0" || valueText == "false")
        return false;
    if (valueText == "1" || valueText == "true")
        return true;
    THROW_TARVEL_EXCEPTION("Invalid argument for attribute " + std::string(attributeName) + " in node " +
                           std::string(nodeName) +
                           ": required one of 0, false, 1, true instead of : " + std::string(valueText));
}

bool ReadBoolAttribute(const rapidxml::xml_attribute<>* attribute, std::string_view nodeName)
{
    if (attribute == nullptr)
        ThrowAttributeEmpty(nodeName);
    return GetBoolAttribute(XmlToolsValueOf(attribute), nodeName, XmlToolsNameOf(attribute));
}

// Unlike ReadBoolAttribute, accepts the name of a numeric constant: with ON = 1, both "ON" and
// "${ON}" give true.
bool ReadNodeAttribute(const rapidxml::xml_attribute<>* attribute, std::string_view nodeName,
                       const ArithmeticExpression::ConstantMap& numericConstants)
{
    if (attribute == nullptr)
        ThrowAttributeEmpty(nodeName);
    return ResolveBoolValue(XmlToolsValueOf(attribute), nodeName, XmlToolsNameOf(attribute), numericConstants);
}

bool ReadExpandedBoolAttribute(const rapidxml::xml_attribute<>* attribute, std::string_view nodeName,
                               const ArithmeticExpression::ConstantMap& numericConstants,
                               const StringConstantMap& stringConstants, bool newSyntax)
{
    if (attribute == nullptr)
        ThrowAttributeEmpty(nodeName);
    const std::string_view value = XmlToolsValueOf(attribute);
    // Plain literals skip the expansion and the constant lookup, so a constant that happens to be
    // named "1" or "true" cannot change them here.
    if (value == "0" || value == "1" || value == "true" || value == "false")
        return GetBoolAttribute(value, nodeName, XmlToolsNameOf(attribute));
    const std::string text(value);
    // String constants are expanded first; the outcome may be a literal or, in turn, the name of a
    // numeric constant.
    const std::string expanded =
        newSyntax ? ExpandConstantReferences(text, stringConstants) : ExpandConstantsByName(text, stringConstants);
    return ResolveBoolValue(expanded, nodeName, XmlToolsNameOf(attribute), numericConstants);
}

bool ResolveBoolValue(std::string_view valueText, std::string_view nodeName, std::string_view attributeName,
                      const ArithmeticExpression::ConstantMap& numericConstants)
{
    std::string_view key = valueText;
    // Cuts two characters in front and one behind: "${AB}" has 5, so substr(2, 2) leaves "AB".
    if (valueText.size() >= 3 && valueText.starts_with("${") && valueText.ends_with("}"))
        key = valueText.substr(2, valueText.size() - 3);

    const auto found = numericConstants.find(std::string(key));
    // Passes on the value as written, not the key, so an unknown "${AB}" is quoted in full by the
    // exception.
    if (found == numericConstants.end())
        return GetBoolAttribute(valueText, nodeName, attributeName);

    // Halves round away from zero; what does not fit an int counts as 0.
    const double rounded = std::round(found->second);
    int32_t number = 0;
    // Checked before the cast, because converting a NaN or an out-of-range double to an integer is
    // undefined behaviour.
    if (std::isfinite(rounded) && rounded >= std::numeric_limits<int32_t>::min() &&
        rounded <= std::numeric_limits<int32_t>::max())
        number = static_cast<int32_t>(rounded);
    // Going through text again lets only 0 and 1 pass: 0.4 becomes "0" and gives false, 0.5
    // becomes "1" and gives true, while 1.5 becomes "2" and throws.
    return GetBoolAttribute(std::to_string(number), nodeName, attributeName);
}

std::string GetStyleName(const rapidxml::xml_node<>* node)
{
    if (node == nullptr)
        return {};
    const std::string_view name(node->name(), node->name_size());
    // A "predefined-style" element carries its own name in "title"; other elements name the style
    // they use in an attribute called "predefined-style".
    const rapidxml::xml_attribute<>* attribute =
        node->first_attribute(name == "predefined-style" ? "title" : "predefined-style");
    if (attribute == nullptr)
        return {};
    return std::string(XmlToolsValueOf(attribute));
}

size_t FindAttributeAssignment(std::string_view text, std::string_view attributeName)
{
    static const char* const patterns[] = {"=\"", "= \"", " =\"", " = \""};
    // The order of the patterns outranks the order in the text: for x = "1" x="2" the result is 8,
    // the second assignment, as the form without blanks is tried first. Single quotes and wider
    // spacing are not matched.
    for (const char* pattern : patterns)
    {
        const size_t position = text.find(std::string(attributeName) + pattern);
        if (position != std::string_view::npos)
            return position;
    }
    return std::string_view::npos;
}

std::string FindAttributeValueInText(std::string_view text, std::string_view attributeName, bool stopAtColon)
{
    if (text.empty() || attributeName.empty())
        return {};
    const size_t assignment = FindAttributeAssignment(text, attributeName);
    if (assignment == std::string_view::npos)
        return {};
    const size_t open = text.find('"', assignment);
    if (open == std::string_view::npos)
        return {};
    const size_t start = open + 1;
    size_t stop = text.find('"', start);
    // Without a closing quote the value runs to the end of the text.
    if (stop == std::string_view::npos)
        stop = text.size();
    if (stopAtColon)
    {
        const size_t colon = text.find(':', start);
        // When there is no colon, npos is the largest size_t and never shortens the value. For
        // a="x:y" the value starts at 3 and the colon is at 4, leaving "x".
        if (colon < stop)
            stop = colon;
    }
    return std::string(text.substr(start, stop - start));
}

// Finds the start through the title and the end by descending along the last children. Each
// element on that path needs a title, written in the text exactly as the node holds it, with
// double quotes and no blanks around "=". Of several equal titles, the first at or after from is
// taken.
std::optional<XmlTextSpan> LocateNodeInText(std::string_view text, const rapidxml::xml_node<>* node, size_t from)
{
    if (node == nullptr)
        return std::nullopt;
    const rapidxml::xml_attribute<>* title = node->first_attribute("title");
    if (title == nullptr)
        return std::nullopt;

    const std::string needle = "title=\"" + std::string(XmlToolsValueOf(title)) + "\"";
    const size_t found = text.find(needle, from);
    if (found == std::string_view::npos)
        return std::nullopt;
    // The title stands inside the start tag, so the nearest "<" before it opens the element.
    const size_t start = text.rfind('<', found);
    if (start == std::string_view::npos)
        return std::nullopt;

    // rapidxml's last_node is only valid when there is a first one.
    const rapidxml::xml_node<>* lastChild = node->first_node() != nullptr ? node->last_node() : nullptr;
    size_t end = std::string_view::npos;
    if (lastChild == nullptr)
    {
        // A childless element is taken to be written in the self-closing form, and its end lies
        // just behind the "/>".
        const size_t close = text.find("/>", start + 1);
        if (close != std::string_view::npos)
            end = close + 2;
    }
    else
    {
        // Only the last child matters, since the next ">" after it closes this element. In <a
        // title="x"><b title="y"/></a> the child spans 13 to 27, the next ">" is at 30, and the
        // span becomes 0 to 31. A last child without a title, such as a text node, makes the whole
        // search fail.
        const std::optional<XmlTextSpan> child = LocateNodeInText(text, lastChild, start + 1);
        if (!child)
            return std::nullopt;
        const size_t close = text.find('>', child->end);
        if (close != std::string_view::npos)
            end = close + 1;
    }
    if (end == std::string_view::npos)
        return std::nullopt;
    return XmlTextSpan{start, end};
}
