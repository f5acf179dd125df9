/*
 * Writes a rapidxml tree as indented text, into a string or to a stream. The public functions wrap
 * their target in a small sink and pass it to one set of templates, so both targets get the same
 * characters. PrintNode picks the form by node type, PrintElement calls it back for children, and
 * the indentation level travels down as an argument. Attribute values and element text go through
 * PutEscaped, which emits ASCII only; names, comments, CDATA and doctype text are copied as they
 * are.
 */
#include "XmlTools.h"

#include <cstdint>
#include <ostream>

#include <utf8.h>

// The layout and escaping written here are part of the formats of every XML file the
// system produces (preferences, presets, MIDI configurations, ...): change nothing lightly.

namespace
{

using Node = rapidxml::xml_node<>;

// Holds a reference, so the string must outlive the sink. Text is appended and what the string
// already contains stays.
class StringSink
{
public:
    explicit StringSink(std::string& output)
        : m_output(output)
    {
    }
    void Put(char c) { m_output.push_back(c); }
    void Put(std::string_view text) { m_output.append(text); }

private:
    std::string& m_output;
};

// Offers the same two Put overloads as StringSink; the templates below rely on nothing else. Write
// errors are not checked here and show up in the state of the stream.
class StreamSink
{
public:
    explicit StreamSink(std::ostream& stream)
        : m_stream(stream)
    {
    }
    void Put(char c) { m_stream.put(c); }
    void Put(std::string_view text) { m_stream.write(text.data(), static_cast<std::streamsize>(text.size())); }

private:
    std::ostream& m_stream;
};

// Says where a value is written, which decides the treatment of the two quote characters; the
// other characters are escaped alike in all three cases.
enum class Quote
{
    None,   // element values and data: both quote characters escaped
    Double, // inside "...": single quotes written as they are
    Single, // inside '...': double quotes written as they are
};

// Collects the digits from the lowest to the highest and then writes them backwards: 0xE9 fills
// the buffer with '9', 'e' and comes out as "e9". Eight places hold any 32-bit value, and the
// do-while gives "0" for zero.
template <class Sink>
void PutHex(Sink& sink, uint32_t codePoint)
{
    static const char digits[] = "0123456789abcdef";
    char buffer[8];
    int count = 0;
    do
    {
        buffer[count++] = digits[codePoint & 0xF];
        codePoint >>= 4;
    } while (codePoint != 0);
    while (count > 0)
        sink.Put(buffer[--count]);
}

template <class Sink>
void PutEscaped(Sink& sink, std::string_view value, Quote quote)
{
    const char* it = value.data();
    const char* const end = value.data() + value.size();
    while (it != end)
    {
        const char c = *it;
        switch (c)
        {
        case '<':
            sink.Put("&lt;");
            break;
        case '>':
            sink.Put("&gt;");
            break;
        case '&':
            sink.Put("&amp;");
            break;
        case '"':
            if (quote == Quote::Single)
                sink.Put(c);
            else
                sink.Put("&quot;");
            break;
        case '\'':
            if (quote == Quote::Double)
                sink.Put(c);
            else
                sink.Put("&apos;");
            break;
        case '\n':
            // A parser turns a raw line break in an attribute value into a space; the character
            // reference survives reading.
            sink.Put("&#10;");
            break;
        default:
            // The cast keeps the test independent of whether char is signed. Bytes from 0x80 on
            // start a UTF-8 sequence, which becomes one hexadecimal reference: C3 A9 is written as
            // "&#xe9;".
            if ((static_cast<unsigned char>(c) & 0x80) != 0)
            {
                // Throws utf8::exception for a broken sequence; it advances past the sequence.
                const uint32_t codePoint = utf8::next(it, end);
                sink.Put("&#x");
                PutHex(sink, codePoint);
                sink.Put(';');
                // utf8::next has already moved past the whole sequence; the ++it below would
                // swallow the character after it.
                continue;
            }
            sink.Put(c);
            break;
        }
        ++it;
    }
}

// Built with the stored size, because rapidxml strings need not be zero-terminated.
std::string_view XmlToolsPrintNameOf(const Node* node)
{
    return {node->name(), node->name_size()};
}
std::string_view XmlToolsPrintValueOf(const Node* node)
{
    return {node->value(), node->value_size()};
}

template <class Sink>
void PutTabs(Sink& sink, int level)
{
    for (int i = 0; i < level; ++i)
        sink.Put('\t');
}

// Writes each attribute with a leading space. A value containing a double quote is put in single
// quotes, so a"b'c becomes 'a"b&apos;c'; other values get double quotes.
template <class Sink>
void PutAttributes(Sink& sink, const Node* node)
{
    for (const rapidxml::xml_attribute<>* attribute = node->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
    {
        const std::string_view value(attribute->value(), attribute->value_size());
        const Quote quote = value.find('"') != std::string_view::npos ? Quote::Single : Quote::Double;
        const char quoteChar = quote == Quote::Single ? '\'' : '"';
        sink.Put(' ');
        sink.Put(std::string_view(attribute->name(), attribute->name_size()));
        sink.Put('=');
        sink.Put(quoteChar);
        PutEscaped(sink, value, quote);
        sink.Put(quoteChar);
    }
}

template <class Sink>
void PrintNode(Sink& sink, const Node* node, int level);

// Leaves the line open after the closing tag; PrintNode adds the line break.
template <class Sink>
void PrintElement(Sink& sink, const Node* node, int level)
{
    PutTabs(sink, level);
    sink.Put('<');
    sink.Put(XmlToolsPrintNameOf(node));
    PutAttributes(sink, node);

    const Node* firstChild = node->first_node();
    if (node->value_size() == 0 && firstChild == nullptr)
    {
        sink.Put("/>");
        return;
    }

    sink.Put('>');
    // An element can carry a value without having a data node. Once there are children, the
    // element's own value is ignored and they are printed instead.
    if (firstChild == nullptr)
    {
        PutEscaped(sink, XmlToolsPrintValueOf(node), Quote::None);
    }
    else if (firstChild->next_sibling() == nullptr && firstChild->type() == rapidxml::node_data)
    {
        // A lone text child stays on the line of its tags: line breaks and tabs around it would
        // become part of the text when the file is read again.
        PutEscaped(sink, XmlToolsPrintValueOf(firstChild), Quote::None);
    }
    else
    {
        sink.Put('\n');
        for (const Node* child = firstChild; child != nullptr; child = child->next_sibling())
            PrintNode(sink, child, level + 1);
        PutTabs(sink, level);
    }
    sink.Put("</");
    sink.Put(XmlToolsPrintNameOf(node));
    sink.Put('>');
}

template <class Sink>
void PrintNode(Sink& sink, const Node* node, int level)
{
    switch (node->type())
    {
    case rapidxml::node_document:
        // The document has no tag of its own, so its children keep the same level.
        for (const Node* child = node->first_node(); child != nullptr; child = child->next_sibling())
            PrintNode(sink, child, level);
        break;
    case rapidxml::node_element:
        PrintElement(sink, node, level);
        break;
    case rapidxml::node_data:
        PutTabs(sink, level);
        PutEscaped(sink, XmlToolsPrintValueOf(node), Quote::None);
        break;
    case rapidxml::node_cdata:
        PutTabs(sink, level);
        sink.Put("<![CDATA[");
        // Not escaped, since references are not resolved inside CDATA and would be read back as
        // literal text. The same holds for comments.
        sink.Put(XmlToolsPrintValueOf(node));
        sink.Put("]]>");
        break;
    case rapidxml::node_comment:
        PutTabs(sink, level);
        sink.Put("<!--");
        sink.Put(XmlToolsPrintValueOf(node));
        sink.Put("-->");
        break;
    case rapidxml::node_declaration:
        PutTabs(sink, level);
        sink.Put("<?xml");
        PutAttributes(sink, node);
        sink.Put("?>");
        break;
    case rapidxml::node_doctype:
        PutTabs(sink, level);
        sink.Put("<!DOCTYPE ");
        sink.Put(XmlToolsPrintValueOf(node));
        sink.Put('>');
        break;
    case rapidxml::node_pi:
        PutTabs(sink, level);
        sink.Put("<?");
        sink.Put(XmlToolsPrintNameOf(node));
        sink.Put(' ');
        sink.Put(XmlToolsPrintValueOf(node));
        sink.Put("?>");
        break;
    }
    // Reached by all node types, so a document ends with one more line break after that of its
    // last child.
    sink.Put('\n');
}

} // namespace

// Appends to output, and leaves it untouched for a null node. If broken UTF-8 throws, the part
// printed before it remains in output.
void PrintXmlNode(std::string& output, const rapidxml::xml_node<>* node)
{
    if (node == nullptr)
        return;
    StringSink sink(output);
    PrintNode(sink, node, 0);
}

void PrintXmlToStream(std::ostream& stream, const rapidxml::xml_node<>* node)
{
    if (node == nullptr)
        return;
    StreamSink sink(stream);
    PrintNode(sink, node, 0);
}

// Gives an empty string for a null node.
std::string NodeToString(const rapidxml::xml_node<>* node)
{
    std::string output;
    PrintXmlNode(output, node);
    return output;
}
