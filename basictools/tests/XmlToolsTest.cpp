/*
 * Checks the XML helpers on top of rapidxml by comparing exact bytes: trees are built or parsed,
 * printed back to text and held against literals. Failures are compared as message texts, which
 * the helpers below catch and strip of their source location. Later tests go from text to disk: an
 * element is found in its file's text by its title, replaced there, and whole documents are saved.
 * Those tests also count folder entries, so a leftover temporary file fails them. Since rapidxml
 * nodes point into the text they came from, that text has to outlive every use of the tree.
 */
#include "XmlTools.h"
#include "XmlToolsInternal.h"

#include "CException.h"
#include "BasicToolsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include <utf8.h>

namespace fs = std::filesystem;

namespace
{

using TestSupport::TempFolder;

// The exception text without its "(file:line)" suffix.
std::string MessageOf(const Tarvel::CException& exception)
{
    // Anchored at the end and free of inner parentheses, the pattern removes just the last group,
    // so "Node (b) required" keeps its own. The line number would otherwise tie each expected text
    // to the place of a throw.
    static const std::regex location(R"(\([^()]*:[0-9]+\)$)");
    return std::regex_replace(exception.what(), location, "");
}

// Only CException is turned into text; another exception type escapes and fails the calling test.
// The marker returned without a throw matches none of the expected messages, so a missing
// exception shows up as a plain mismatch.
std::string ThrownMessage(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const Tarvel::CException& exception)
    {
        return MessageOf(exception);
    }
    return "<no exception>";
}

void WriteText(const std::string& path, const std::string& text)
{
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the caller reads it.
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path)
{
    // Binary mode keeps the bytes as stored. A file that cannot be opened reads as empty text.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string PrintParsed(std::string text, bool fullMode)
{
    // The document has to live until the print is done, because its nodes refer to the text it
    // took over.
    const auto document = ParseXmlString(std::move(text), fullMode);
    return NodeToString(&document->GetDocument());
}

} // namespace

// ---- Printing ----

TEST(XmlToolsPrint, EmptyCreatedDocumentHasExactBytes)
{
    rapidxml::xml_document<> document;
    ASSERT_NE(CreateXmlDocument(&document), nullptr);
    // The second line feed at the end comes from printing the document itself; a single element
    // prints with one.
    EXPECT_EQ(NodeToString(&document), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode/>\n\n");
    EXPECT_EQ(CreateXmlDocument(nullptr), nullptr);
    // Null is accepted on both sides: no document gives no root, and no node prints as nothing.
    EXPECT_EQ(NodeToString(nullptr), "");
}

TEST(XmlToolsPrint, LayoutOfBuiltDocument)
{
    rapidxml::xml_document<> document;
    rapidxml::xml_node<>* root = CreateXmlDocument(&document);
    rapidxml::xml_node<>* preset = CreateXmlNode(document, "preset", root);
    AppendAttribute(document, preset, "name", "Lead");
    AppendAttribute(document, preset, "id", "3");

    // One text child: on one line between the tags.
    rapidxml::xml_node<>* label = CreateXmlNode(document, "label", preset);
    // rapidxml stores the pointer and does not copy the value, so the text must outlive the
    // document. A literal does; a temporary string would not.
    label->append_node(document.allocate_node(rapidxml::node_data, nullptr, "Hi & bye"));
    // A value without children is printed as text too.
    rapidxml::xml_node<>* note = CreateXmlNode(document, "note", preset);
    note->value("a<b");
    CreateXmlNode(document, "empty", preset);

    const std::string expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                 "<rootnode>\n"
                                 "\t<preset name=\"Lead\" id=\"3\">\n"
                                 "\t\t<label>Hi &amp; bye</label>\n"
                                 "\t\t<note>a&lt;b</note>\n"
                                 "\t\t<empty/>\n"
                                 "\t</preset>\n"
                                 "</rootnode>\n"
                                 "\n";
    EXPECT_EQ(NodeToString(&document), expected);

    // The stream variant must give the same bytes as the string variant.
    std::ostringstream stream;
    PrintXmlToStream(stream, &document);
    EXPECT_EQ(stream.str(), expected);

    // PrintXmlNode appends.
    std::string output = "x";
    PrintXmlNode(output, preset->first_node("label"));
    EXPECT_EQ(output, "x<label>Hi &amp; bye</label>\n");

    // The printed text reads back to the same print.
    EXPECT_EQ(PrintParsed(expected, true), expected);

    // Text and an element child: each on its own line, one tab deeper.
    rapidxml::xml_node<>* mixed = CreateXmlNode(document, "mixed", preset);
    mixed->append_node(document.allocate_node(rapidxml::node_data, nullptr, "text"));
    CreateXmlNode(document, "empty", mixed);
    // The new element is the last child of preset. Printing starts at depth zero wherever the node
    // stands in its tree, so the outer tag has no tab here.
    EXPECT_EQ(NodeToString(preset->last_node()), "<mixed>\n"
                                                 "\ttext\n"
                                                 "\t<empty/>\n"
                                                 "</mixed>\n");
    // Such text keeps the line breaks around it when read back: they are written as references.
    EXPECT_EQ(PrintParsed("<m>\n\ttext\n\t<e/>\n</m>", false), "<m>\n\t&#10;\ttext&#10;\t\n\t<e/>\n</m>\n\n");
}

TEST(XmlToolsPrint, RawNodeKindsInFullMode)
{
    const std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE note>\n<?style type=\"a&b\"?>\n"
                             "<r>\n<!-- a < b & c -->\n<![CDATA[x < y & z]]>\n</r>";
    // Markup characters stay unescaped inside instructions, comments and CDATA: references are not
    // expanded there, so escaping them would change the content on the next read. The line breaks
    // between the nodes are not kept as text; the printer sets its own.
    const std::string expected = "<?xml version=\"1.0\"?>\n"
                                 "<!DOCTYPE note>\n"
                                 "<?style type=\"a&b\"?>\n"
                                 "<r>\n"
                                 "\t<!-- a < b & c -->\n"
                                 "\t<![CDATA[x < y & z]]>\n"
                                 "</r>\n"
                                 "\n";
    EXPECT_EQ(PrintParsed(text, true), expected);
    // The default mode drops the declaration, DOCTYPE, instructions and comments.
    EXPECT_EQ(PrintParsed(text, false), "<r>\n\t<![CDATA[x < y & z]]>\n</r>\n\n");
}

TEST(XmlToolsPrint, EscapingOfValues)
{
    struct Case
    {
        std::string value;
        std::string attribute; // as printed after "v="
        std::string text;      // as printed as element text
    };
    // Attributes go in double quotes unless the value contains one; then single quotes are used
    // and just the apostrophe is escaped. Element text escapes both kinds. A line feed becomes a
    // reference, while tab and carriage return pass unchanged. Characters beyond ASCII become
    // hexadecimal references: the bytes C3 A9 decode to U+00E9 and print as &#xe9;.
    const Case cases[] = {
        {"plain", "\"plain\"", "plain"},
        {"<&>", "\"&lt;&amp;&gt;\"", "&lt;&amp;&gt;"},
        {"it's", "\"it's\"", "it&apos;s"},
        {"say \"hi\"", "'say \"hi\"'", "say &quot;hi&quot;"},
        {"\"both'", "'\"both&apos;'", "&quot;both&apos;"},
        {"a\nb", "\"a&#10;b\"", "a&#10;b"},
        {"tab\tcr\r", "\"tab\tcr\r\"", "tab\tcr\r"},
        {"\xC3\xA9", "\"&#xe9;\"", "&#xe9;"},
        {"\xE2\x82\xAC", "\"&#x20ac;\"", "&#x20ac;"},
        {"\xF0\x9F\x98\x80!", "\"&#x1f600;!\"", "&#x1f600;!"},
    };
    for (const Case& c : cases)
    {
        rapidxml::xml_document<> document;
        rapidxml::xml_node<>* node = CreateXmlNode(document, "n", &document);
        AppendAttribute(document, node, "v", c.value);
        EXPECT_EQ(NodeToString(node), "<n v=" + c.attribute + "/>\n") << c.value;

        rapidxml::xml_node<>* textNode = CreateXmlNode(document, "t", &document);
        // The node keeps this pointer and length, which is valid because the case outlives the
        // document declared in the loop body.
        textNode->value(c.value.data(), c.value.size());
        EXPECT_EQ(NodeToString(textNode), "<t>" + c.text + "</t>\n") << c.value;
    }
}

TEST(XmlToolsPrint, InvalidUtf8Throws)
{
    // Attribute values and element text are printed by different rules, so every bad sequence is
    // tried in both places. The result is a string of its own and survives the document.
    const auto printValue = [](const std::string& value, bool asAttribute) {
        rapidxml::xml_document<> document;
        rapidxml::xml_node<>* node = CreateXmlNode(document, "n", &document);
        if (asAttribute)
            AppendAttribute(document, node, "v", value);
        else
            node->value(value.data(), value.size());
        return NodeToString(node);
    };
    for (bool asAttribute : {false, true})
    {
        // E9 announces a three-byte character. With the text ending there the bytes run out,
        // whereas in the next case an "x" stands where a continuation byte belongs, which is a
        // different error.
        EXPECT_THROW(printValue("ab\xE9", asAttribute), utf8::not_enough_room);
        EXPECT_THROW(printValue("\xE9x", asAttribute), utf8::invalid_utf8);
        EXPECT_THROW(printValue("\xC0\xAF", asAttribute), utf8::invalid_utf8); // overlong
        // Well-formed bytes can still encode a forbidden number: ED A0 80 gives the surrogate
        // D800, and F4 90 80 80 gives 110000 hexadecimal, one above the last Unicode character.
        EXPECT_THROW(printValue("\xED\xA0\x80", asAttribute), utf8::invalid_code_point);
        EXPECT_THROW(printValue("\xF4\x90\x80\x80", asAttribute), utf8::invalid_code_point);
    }
}

// ---- Parsing and its error report ----

TEST(XmlToolsParse, MalformedInputsGiveTheReport)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool fullMode;
        std::string parserMessage;
        std::string excerpt;
    };
    // The excerpt starts where the parser stopped: for b=1 that is the "1", where a quote was
    // expected, and it runs through the end of that tag. Input that ends too early leaves nothing
    // to show. The zero byte case passes its length of 8, since a string built from the bare
    // literal would end at the zero; the parser itself takes the zero as the end of the data.
    const Case cases[] = {
        {"unclosed tag", "<a><b/>", false, "unexpected end of data", ""},
        {"attribute without quotes", "<a b=1 c=\"2\"/>\n<x/>", false, "expected ' or \"", "1 c=\"2\"/>"},
        {"attribute without value", "<a b c=\"2\"/>", false, "expected =", "c=\"2\"/>"},
        {"truncated text", "<a><b>tex", true, "unexpected end of data", ""},
        {"mismatched closing tag", "<a>\n<b></c>\n</a>", true, "invalid closing tag name", ">"},
        {"text after the root", "<a/>junk\nmore", false, "expected <", "junk"},
        {"zero byte inside", std::string("<a>\0</a>", 8), false, "unexpected end of data", ""},
    };
    for (const Case& c : cases)
    {
        // The parser takes over the string it is given, so a copy is handed in and the constant
        // case stays whole for the failure output.
        std::string text = c.text;
        EXPECT_EQ(ThrownMessage([&] { ParseXmlString(std::move(text), c.fullMode); }),
                  "Failed to parse file: <string>\nwith message: \"" + c.parserMessage +
                      "\"\nat location: " + c.excerpt)
            << c.what;
    }

    // Closing tags are only checked in full mode.
    EXPECT_NO_THROW(ParseXmlString("<a>\n<b></c>\n</a>", false));
}

TEST(XmlToolsParse, ExcerptStopsAtTagEndLineFeedOrHundredCharacters)
{
    const auto excerptOf = [](const std::string& text) {
        const std::string message = ThrownMessage([&] { ParseXmlString(std::string(text), false); });
        const size_t at = message.find("at location: ");
        // The marker is 13 characters long. If it is absent the whole message is returned, so that
        // a failed comparison shows what came instead.
        return at == std::string::npos ? message : message.substr(at + 13);
    };
    // The closing ">" belongs to the excerpt, but a line feed does not. Without either, 150
    // characters are cut to the first 100.
    EXPECT_EQ(excerptOf("<a x=yy>zz"), "yy>");
    EXPECT_EQ(excerptOf("<a x=yy\nzz>"), "yy");
    EXPECT_EQ(excerptOf("<a x=" + std::string(150, 'y') + ">"), std::string(100, 'y'));
}

TEST(XmlToolsParse, DeepNestingIsRefusedNotACrash)
{
    // The parser descends one call per level, so this depth could exhaust the stack. The tags are
    // also left unclosed: the report must name the nesting and not the end of data, which shows
    // that the depth is checked before the parser gets that far.
    std::string deep;
    for (int i = 0; i < 300000; ++i)
        deep += "<a>";
    for (bool fullMode : {false, true})
    {
        EXPECT_EQ(ThrownMessage([&] { ParseXmlString(std::string(deep), fullMode); }),
                  "Failed to parse file: <string>\nwith message: \"elements nested too deeply\"\nat location: <a>");
    }

    // The limit is inclusive: exactly the maximum number of levels, properly closed, still parses.
    std::string limit;
    for (size_t i = 0; i < XmlToolsDetail::MaxXmlNestingDepth; ++i)
        limit += "<a>";
    for (size_t i = 0; i < XmlToolsDetail::MaxXmlNestingDepth; ++i)
        limit += "</a>";
    EXPECT_NE(ParseXmlString(std::move(limit), true)->GetRootNode(), nullptr);
}

TEST(XmlToolsParse, NestingGuardCountsLikeTheParser)
{
    // Markup-like text inside values, comments and the like must neither open nor close levels.
    const struct
    {
        const char* text;
        bool tooDeep; // more than 2 levels
    } cases[] = {
        {"<a x=\"</b>\" y='</b>'><b><c>", true},
        {"<a><!-- </a> --><b><c>", true},
        {"<a><![CDATA[</a>]]><b><c>", true},
        {"<a><?pi </a> ?><b><c>", true},
        {"<a><!other </a><b><c>", true},
        {"<!DOCTYPE x [ <!ENTITY y \"</a>\"> ]><a><b><c>", true},
        {"<a>text</a><a>\n<b>t</b>\n</a >", false},
        {"<a><b/><b/><b></b><b x='>'/></a>", false},
        {"<a><b><!-- <c> --><![CDATA[<c>]]><?c <c>?></b></a>", false},
    };
    for (const auto& c : cases)
    {
        for (bool fullMode : {false, true})
            EXPECT_EQ(XmlToolsDetail::FindExcessiveNesting(c.text, fullMode, 2) != nullptr, c.tooDeep) << c.text;
    }
    // The same at every alignment (and with text after it), so that each ">" and "/" falls
    // at every place of a block the guard reads at once.
    const std::string after(40, ' ');
    for (size_t pad = 0; pad < 40; ++pad)
    {
        const std::string before(pad, ' ');
        // In the second text <c/> leaves the depth at two, and just the <c> after it reaches
        // three. The pointer refers to a temporary string that lives until the end of the
        // statement, so it is compared here and not kept.
        for (const char* text : {"<x/><a><b><c>", "<a><b/><b><c/><c>", "<a x='/'><b y=\"/\"><c>"})
            EXPECT_NE(XmlToolsDetail::FindExcessiveNesting((before + text + after).c_str(), false, 2), nullptr)
                << pad << text;
        // The second text has <c/> below two open levels, which is still allowed because a
        // self-closing tag adds no level.
        for (const char* text : {"<a><b/><b/></a>", "<a><b><c/></b></a>"})
            EXPECT_EQ(XmlToolsDetail::FindExcessiveNesting((before + text + after).c_str(), false, 2), nullptr)
                << pad << text;
    }
}

TEST(XmlToolsParse, ParsedDocumentOwnsTextAndFindsRoot)
{
    std::string text = "<?xml version=\"1.0\"?>\n<root a=\"1\"><child/></root>";
    const auto full = ParseXmlString(std::move(text), true);
    // The document takes the caller's string over, which leaves it empty; nodes can then point
    // into the text for as long as the document lives.
    EXPECT_TRUE(text.empty());
    ASSERT_NE(full->GetRootNode(), nullptr);
    // Full mode keeps the declaration as the first node, so the root has to be found as the first
    // element and not as the first child.
    EXPECT_STREQ(full->GetRootNode()->name(), "root");
    EXPECT_EQ(full->GetName(), "<string>");
    EXPECT_TRUE(full->IsFullMode());

    const auto plain = ParseXmlString("<?xml version=\"1.0\"?><root/>", false);
    ASSERT_NE(plain->GetRootNode(), nullptr);
    EXPECT_STREQ(plain->GetRootNode()->name(), "root");

    // Nothing to parse is no error, but there is no root either.
    EXPECT_EQ(ParseXmlString("", true)->GetRootNode(), nullptr);
    EXPECT_EQ(ParseXmlString(" \n", false)->GetRootNode(), nullptr);
    // A declaration alone is a node in full mode but not an element, so it does not count as a
    // root.
    EXPECT_EQ(ParseXmlString("<?xml version=\"1.0\"?>", true)->GetRootNode(), nullptr);
}

TEST(XmlToolsParse, ParsedDocumentNamesItsSourceInReport)
{
    // The name given to the constructor takes the place of "<string>" in the report. The text ends
    // right after the tag name, hence the empty excerpt.
    EXPECT_EQ(ThrownMessage([] { ParsedXmlDocument("<a", false, "look.xml"); }),
              "Failed to parse file: look.xml\nwith message: \"expected >\"\nat location: ");
}

TEST(XmlToolsParse, LoadFileAndRootNode)
{
    TempFolder folder("xmltools");
    rapidxml::xml_document<> document;
    // This buffer holds the text that the document's nodes point into. Both are reused for each
    // load below, so a call has to replace the earlier contents; otherwise a root from a previous
    // file could turn up for a later one.
    std::string text;

    EXPECT_FALSE(LoadXmlFile(folder.File("missing.xml"), document, text));
    WriteText(folder.File("empty.xml"), "");
    EXPECT_EQ(GetRootNode(folder.File("empty.xml"), document, text), nullptr);

    // The root is looked up by the name "rootnode", so an element standing before it is passed
    // over.
    WriteText(folder.File("prefs.xml"), "<?xml version=\"1.0\"?>\n<other/>\n<rootnode a=\"1\"/>\n");
    rapidxml::xml_node<>* root = GetRootNode(folder.File("prefs.xml"), document, text);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->first_attribute("a")->value(), "1");

    // Paths written with backslashes reach the same file.
    const std::string windowsStyle = folder.Path().string() + "\\prefs.xml";
    EXPECT_NE(GetRootNode(windowsStyle, document, text), nullptr);

    // A valid file without a "rootnode" element is no error; it just gives null, even though the
    // previous load did find one.
    WriteText(folder.File("other.xml"), "<other/>");
    EXPECT_EQ(GetRootNode(folder.File("other.xml"), document, text), nullptr);

    const std::string bad = folder.File("bad.xml");
    // A missing or empty file is reported through the return value, but malformed content throws.
    // Here the attribute "broken" meets ">" where "=" is expected, and the report carries the
    // path.
    WriteText(bad, "<rootnode>\n  <item value=\"1\" broken>\n</rootnode>\n");
    EXPECT_EQ(ThrownMessage([&] { LoadXmlFile(bad, document, text); }),
              "Failed to parse file: " + bad + "\nwith message: \"expected =\"\nat location: >");
}

TEST(XmlToolsParse, ReadFileToStringForms)
{
    TempFolder folder("xmltools");
    const std::string path = folder.File("data.bin");
    // The length is given because the content holds a zero byte. The zero and the carriage return
    // must both come back, so the file has to be read as binary and by size.
    const std::string content("a\0b\r\nc", 6);
    WriteText(path, content);
    EXPECT_EQ(ReadFileToString(path), content);
    const std::string wide = path;
    // Widening character by character is correct only while the path is plain ASCII.
    EXPECT_EQ(ReadFileToString(std::wstring(wide.begin(), wide.end())), content);
    EXPECT_EQ(ReadFileToString(folder.File("none")), "");
    // A FIFO is no file to read: refused at once instead of waiting for a writer.
    const std::string fifo = folder.File("fifo.xml");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadFileToString(fifo), "");
}

TEST(XmlToolsParse, RequiredNodeMessageAndCallerLocation)
{
    const auto document = ParseXmlString("<r><a/>text</r>", false);
    rapidxml::xml_node<>* root = document->GetRootNode();
    EXPECT_EQ(GetRequiredXmlNode(root, "a", "ctx"), root->first_node("a"));
    // A text node has an empty name in rapidxml, so an empty search name matches it and passes
    // over <a/>.
    EXPECT_EQ(GetRequiredXmlNode(root, "", ""), root->last_node()); // the text node

    // ThrownMessage would strip the location, and that is what is checked here: it has to name the
    // calling file, not the one that holds the helper.
    try
    {
        GetRequiredXmlNode(root, "b", "gui.xml");
        FAIL() << "expected an exception";
    }
    catch (const Tarvel::CException& exception)
    {
        EXPECT_EQ(MessageOf(exception), "gui.xml: Node (b) required not defined ");
        EXPECT_NE(std::string(exception.what()).find("(XmlToolsTest.cpp:"), std::string::npos) << exception.what();
    }
    // An empty context drops the "gui.xml: " part together with its colon.
    EXPECT_EQ(ThrownMessage([&] { GetRequiredXmlNode(root, "b", ""); }), "Node (b) required not defined ");
}

// ---- Building ----

TEST(XmlToolsBuild, CopyKeepsAttributesAndElementTree)
{
    // Full mode keeps the comment in the source tree, so its absence from the copy is the copier's
    // doing. The values are decoded here, and the "<" in y is escaped again when the copy is
    // printed.
    const auto source = ParseXmlString("<a x=\"1\" y=\"&lt;\">text<b z=\"2\"><c/>more</b><!-- note --></a>", true);
    rapidxml::xml_document<> document;
    rapidxml::xml_node<>* root = CreateXmlDocument(&document);
    std::string name = "copy";
    rapidxml::xml_node<>* copy = CopyXmlNode(document, name, root, source->GetRootNode());
    name = "overwritten"; // names are pooled copies

    // Only the top element takes the new name; those below keep theirs. Text and comments are left
    // out at both levels.
    EXPECT_EQ(NodeToString(copy), "<copy x=\"1\" y=\"&lt;\">\n"
                                  "\t<b z=\"2\">\n"
                                  "\t\t<c/>\n"
                                  "\t</b>\n"
                                  "</copy>\n");
    // What was copied reads back.
    EXPECT_NO_THROW(ParseXmlString(NodeToString(&document), true));
}

// ---- Boolean attributes ----

TEST(XmlToolsBool, GetBoolAttributeAcceptsExactlyFourTexts)
{
    EXPECT_FALSE(GetBoolAttribute("0", "n", "a"));
    EXPECT_FALSE(GetBoolAttribute("false", "n", "a"));
    EXPECT_TRUE(GetBoolAttribute("1", "n", "a"));
    EXPECT_TRUE(GetBoolAttribute("true", "n", "a"));
    // The comparison is exact: no case folding, no trimming, no reading as a number. The error
    // repeats the rejected text unchanged, including an empty one.
    for (const char* rejected : {"TRUE", " 1", "yes", "", "01", "true "})
    {
        EXPECT_EQ(ThrownMessage([&] { GetBoolAttribute(rejected, "button", "visible"); }),
                  std::string("Invalid argument for attribute visible in node button: required one of 0, false, 1, "
                              "true instead of : ") +
                      rejected);
    }
}

TEST(XmlToolsBool, ResolveBoolValueWithNumericConstants)
{
    // A constant named "true" with the value 0 shows which comes first: the constants are
    // consulted before the four literal texts, so "true" gives false below.
    const ArithmeticExpression::ConstantMap constants = {
        {"ON", 1.0},  {"OFF", 0.0},     {"HALF", 0.5},         {"NEGHALF", -0.5},
        {"TWO", 2.0}, {"ALMOST", 1.49}, {"NAN", std::nan("")}, {"INF", std::numeric_limits<double>::infinity()},
        {"BIG", 3e9}, {"true", 0.0},
    };
    struct Case
    {
        const char* value;
        int expected;      // 0, 1, or -1 for an error
        const char* shown; // the text the error ends with
    };
    // A constant is rounded to a whole number, halves away from zero, before it is judged: 0.5 and
    // 1.49 become 1, while -0.5 becomes -1 and is refused. Values that fit no int, such as NaN,
    // infinity and 3e9, count as false. The error shows the rounded number for a known constant,
    // but the original text for an unknown or unclosed reference.
    const Case cases[] = {
        {"ON", 1, ""},        {"${ON}", 1, ""}, {"OFF", 0, ""},      {"HALF", 1, ""},       {"ALMOST", 1, ""},
        {"NAN", 0, ""},       {"INF", 0, ""},   {"BIG", 0, ""},      {"true", 0, ""},       {"1", 1, ""},
        {"false", 0, ""},     {"TWO", -1, "2"}, {"${TWO}", -1, "2"}, {"NEGHALF", -1, "-1"}, {"${NOPE}", -1, "${NOPE}"},
        {"${ON", -1, "${ON"},
    };
    for (const Case& c : cases)
    {
        if (c.expected >= 0)
        {
            EXPECT_EQ(ResolveBoolValue(c.value, "n", "a", constants), c.expected == 1) << c.value;
        }
        else
        {
            EXPECT_EQ(ThrownMessage([&] { ResolveBoolValue(c.value, "knob", "enabled", constants); }),
                      std::string("Invalid argument for attribute enabled in node knob: required one of 0, false, 1, "
                                  "true instead of : ") +
                          c.shown)
                << c.value;
        }
    }
}

TEST(XmlToolsBool, AttributeReaders)
{
    const auto document = ParseXmlString("<n on=\"true\" off=\"0\" ref=\"${FLAG}\" old=\"FLAG\" num=\"${N}\" "
                                         "bad=\"maybe\"/>",
                                         false);
    const rapidxml::xml_node<>* node = document->GetRootNode();
    const ArithmeticExpression::ConstantMap numbers = {{"N", 1.0}};
    const StringConstantMap strings = {{"FLAG", "false"}};

    EXPECT_TRUE(ReadBoolAttribute(node->first_attribute("on"), "n"));
    EXPECT_FALSE(ReadNodeAttribute(node->first_attribute("off"), "n", numbers));
    // The reference ${N} resolves to 1 through the numeric table, which the plain reader is not
    // given.
    EXPECT_TRUE(ReadNodeAttribute(node->first_attribute("num"), "n", numbers));

    EXPECT_EQ(ThrownMessage([&] { ReadBoolAttribute(node->first_attribute("bad"), "n"); }),
              "Invalid argument for attribute bad in node n: required one of 0, false, 1, true instead of : maybe");
    // A missing attribute has no name to report, so the message gives the node's name. The
    // expanding reader must refuse it too, before it tries to expand a value.
    for (const auto& read : std::vector<std::function<void()>>{
             [&] { ReadBoolAttribute(nullptr, "panel"); },
             [&] { ReadNodeAttribute(nullptr, "panel", numbers); },
             [&] { ReadExpandedBoolAttribute(nullptr, "panel", numbers, strings, true); },
         })
        EXPECT_EQ(ThrownMessage(read), "Attribute empty for node panel");

    // String constants are expanded first, in the syntax asked for.
    EXPECT_TRUE(ReadExpandedBoolAttribute(node->first_attribute("on"), "n", numbers, strings, true));
    // The last argument chooses the syntax: true replaces ${FLAG}, false replaces the bare word
    // FLAG. Both turn into the text "false", which is then read as a boolean.
    EXPECT_FALSE(ReadExpandedBoolAttribute(node->first_attribute("ref"), "n", numbers, strings, true));
    EXPECT_FALSE(ReadExpandedBoolAttribute(node->first_attribute("old"), "n", numbers, strings, false));
    // A reference the string table lacks stays in place and may name a numeric constant.
    EXPECT_TRUE(ReadExpandedBoolAttribute(node->first_attribute("num"), "n", numbers, strings, true));
    // With an empty numeric table nothing resolves ${N}, so it reaches the error message as
    // written.
    EXPECT_EQ(ThrownMessage([&] { ReadExpandedBoolAttribute(node->first_attribute("num"), "n", {}, strings, true); }),
              "Invalid argument for attribute num in node n: required one of 0, false, 1, true instead of : ${N}");
}

// ---- Text-level helpers ----

TEST(XmlToolsText, AttributeAssignmentAndValue)
{
    // The first title starts at offset 2 and the second at 14. An assignment without spaces wins
    // although it stands later; next comes a space before "=" only, and the form with spaces on
    // both sides is used when neither of those is found.
    EXPECT_EQ(FindAttributeAssignment("a title = \"x\" title=\"y\"", "title"), 14u); // "=\"" preferred
    EXPECT_EQ(FindAttributeAssignment("a title = \"x\" title =\"y\"", "title"), 14u);
    EXPECT_EQ(FindAttributeAssignment("a title = \"x\"", "title"), 2u);
    EXPECT_EQ(FindAttributeAssignment("a title", "title"), std::string::npos);

    EXPECT_EQ(FindAttributeValueInText("<a style= \"s:1\"/>", "style", false), "s:1");
    // The flag cuts the value at its colon, so "s:1" gives "s".
    EXPECT_EQ(FindAttributeValueInText("<a style= \"s:1\"/>", "style", true), "s");
    // Without a closing quote the value runs to the end of the text.
    EXPECT_EQ(FindAttributeValueInText("<a style=\"open", "style", false), "open");
    EXPECT_EQ(FindAttributeValueInText("<a style=\"x\"/>", "", false), "");
    EXPECT_EQ(FindAttributeValueInText("<a other=\"x\"/>", "style", false), "");

    const auto document =
        ParseXmlString("<r><predefined-style title=\"Big\"/><b predefined-style=\"Small\"/><c/></r>", false);
    const rapidxml::xml_node<>* root = document->GetRootNode();
    // A predefined-style element is named by its title, while another element refers to a style
    // through its predefined-style attribute. With neither, or without a node, the name is empty.
    EXPECT_EQ(GetStyleName(root->first_node("predefined-style")), "Big");
    EXPECT_EQ(GetStyleName(root->first_node("b")), "Small");
    EXPECT_EQ(GetStyleName(root->first_node("c")), "");
    EXPECT_EQ(GetStyleName(nullptr), "");
}

// ---- Locating and replacing an element in its file ----

namespace
{
// The font's title also begins with "Big", and the element lies inside the second style, so a span
// has to reach the style's own closing tag and not stop at the first "/>".
const std::string StyleFile = "<rootnode>\n"
                              "\t<predefined-style title=\"Small\" size=\"1\"/>\n"
                              "\t<predefined-style title=\"Big\" size=\"2\">\n"
                              "\t\t<font title=\"Big font\" face=\"Sans\"/>\n"
                              "\t</predefined-style>\n"
                              "</rootnode>\n";
}

TEST(XmlToolsText, LocateNodeInText)
{
    // Parsing changes its buffer in place, so a copy is parsed and the offsets are checked against
    // the untouched text.
    const auto document = ParseXmlString(std::string(StyleFile), false);
    const rapidxml::xml_node<>* small = document->GetRootNode()->first_node();
    const rapidxml::xml_node<>* big = small->next_sibling();

    // The span is half-open: end is the offset just past the element, so end - start is its
    // length. The last argument is the offset where the search begins.
    const auto smallSpan = LocateNodeInText(StyleFile, small, 0);
    ASSERT_TRUE(smallSpan);
    EXPECT_EQ(StyleFile.substr(smallSpan->start, smallSpan->end - smallSpan->start),
              "<predefined-style title=\"Small\" size=\"1\"/>");

    const auto bigSpan = LocateNodeInText(StyleFile, big, 0);
    ASSERT_TRUE(bigSpan);
    EXPECT_EQ(StyleFile.substr(bigSpan->start, bigSpan->end - bigSpan->start),
              "<predefined-style title=\"Big\" size=\"2\">\n\t\t<font title=\"Big font\" face=\"Sans\"/>\n"
              "\t</predefined-style>");

    EXPECT_FALSE(LocateNodeInText(StyleFile, document->GetRootNode(), 0)); // no title
    EXPECT_FALSE(LocateNodeInText(StyleFile, small, smallSpan->end));      // searched past it
}

TEST(XmlToolsFile, ReplaceNodeInFile)
{
    TempFolder folder("xmltools");
    const std::string path = folder.File("styles.xml");
    WriteText(path, StyleFile);

    const auto document = ParseXmlString(std::string(StyleFile), false);
    rapidxml::xml_node<>* big = document->GetRootNode()->first_node()->next_sibling();
    // The tree is changed before the old text is looked up. That works because the element is
    // found by its title, which stays the same.
    AppendAttribute(document->GetDocument(), big, "colour", "red");
    ASSERT_TRUE(ReplaceNodeInFile(path, big));
    // The element is printed as if at depth zero, so the font has one tab and the closing tag
    // none. The tab before the opening tag lies outside the replaced span and stays, and the line
    // feed after the element is not doubled.
    EXPECT_EQ(ReadText(path), "<rootnode>\n"
                              "\t<predefined-style title=\"Small\" size=\"1\"/>\n"
                              "\t<predefined-style title=\"Big\" size=\"2\" colour=\"red\">\n"
                              "\t<font title=\"Big font\" face=\"Sans\"/>\n"
                              "</predefined-style>\n"
                              "</rootnode>\n");

    // A node that cannot be located leaves the file as it is.
    const std::string before = ReadText(path);
    const auto other = ParseXmlString("<predefined-style title=\"Unknown\"/>", false);
    // Three ways to fail: a title the file does not contain, an element without a title, and a
    // file that does not exist.
    EXPECT_FALSE(ReplaceNodeInFile(path, other->GetRootNode()));
    EXPECT_FALSE(ReplaceNodeInFile(path, document->GetRootNode()));
    EXPECT_FALSE(ReplaceNodeInFile(folder.File("missing.xml"), big));
    EXPECT_EQ(ReadText(path), before);
    // A single entry means that no temporary file was left behind and that missing.xml was not
    // created.
    EXPECT_EQ(folder.EntryCount(), 1u);
}

// ---- Saving ----

TEST(XmlToolsFile, SaveWritesThroughTemporaryFile)
{
    TempFolder folder("xmltools");
    const std::string path = folder.File("prefs.xml");
    rapidxml::xml_document<> document;
    AppendAttribute(document, CreateXmlDocument(&document), "v", "\xC3\xA9");
    EXPECT_FALSE(SaveXmlFile(path, nullptr));

    // The old file is given distinct content and permissions: saving has to replace the first and
    // carry the second over to the new file, which would otherwise get the permissions of a fresh
    // one.
    WriteText(path, "old");
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(SaveXmlFile(path, &document));
    EXPECT_EQ(ReadText(path), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode v=\"&#xe9;\"/>\n\n");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(folder.EntryCount(), 1u);

    // A value the printer rejects leaves the old file.
    rapidxml::xml_document<> broken;
    AppendAttribute(broken, CreateXmlDocument(&broken), "v", "\xE9");
    // Text that cannot be printed is reported by an exception, not by a false result, and has to
    // surface before the target is touched.
    EXPECT_THROW(SaveXmlFile(path, &broken), utf8::not_enough_room);
    EXPECT_EQ(ReadText(path), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode v=\"&#xe9;\"/>\n\n");
    EXPECT_EQ(folder.EntryCount(), 1u);
}

TEST(XmlToolsFile, SaveFailuresAreReported)
{
    TempFolder folder("xmltools");
    rapidxml::xml_document<> document;
    CreateXmlDocument(&document);

    // The folder is missing.
    EXPECT_FALSE(SaveXmlFile(folder.File("none/prefs.xml"), &document));

    // The target cannot be replaced (a folder stands there): the temporary file goes away.
    fs::create_directory(folder.File("taken.xml"));
    // An ordinary file cannot be renamed over a folder, so the save fails at its last step, after
    // the temporary file was written. The one entry counted below is the folder itself.
    fs::create_directory(folder.File("taken.xml/inside"));
    EXPECT_FALSE(SaveXmlFile(folder.File("taken.xml"), &document));
    EXPECT_EQ(folder.EntryCount(), 1u);
}

TEST(XmlToolsFile, SaveIntoReadOnlyFolderFails)
{
    TempFolder folder("xmltools");
    const fs::path readOnly = folder.Path() / "locked";
    fs::create_directory(readOnly);
    const std::string path = (readOnly / "prefs.xml").string();
    // The element has a title so that ReplaceNodeInFile can locate it; the failure then comes from
    // writing and not from the search.
    const std::string content = "<item title=\"a\"/>\n";
    WriteText(path, content);
    // Other users need to pass through the outer folder, or the attempt made under another user
    // would fail on the path and not on the locked folder.
    fs::permissions(folder.Path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // Without write permission on the folder no file can be created or renamed in it. An ordinary
    // owner could still write to the file itself, so a save that fell back to overwriting it
    // directly would succeed and fail this test.
    fs::permissions(readOnly,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
    ::chmod(path.c_str(), 0644);

    const auto document = ParseXmlString(std::string(content), false);
    // The added attribute makes the new text differ from the old, so an accidental write would
    // show in the comparison below.
    AppendAttribute(document->GetDocument(), document->GetRootNode(), "b", "1");

    // Root may write anywhere: act as an ordinary user for the attempt.
    const bool dropRoot = ::geteuid() == 0;
    if (dropRoot)
    {
        // Only the effective user changes. The real one remains root, which is what allows the way
        // back after the attempt.
        ASSERT_EQ(::seteuid(65534), 0);
    }
    // The results are stored and checked later, so that a failed expectation cannot come between
    // here and the return to root.
    const bool saved = SaveXmlFile(path, &document->GetDocument());
    const bool replaced = ReplaceNodeInFile(path, document->GetRootNode());
    if (dropRoot)
    {
        ASSERT_EQ(::seteuid(0), 0);
    }

    EXPECT_FALSE(saved);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(ReadText(path), content);
    // Nothing inside the folder can be removed by an ordinary owner until write permission is
    // back.
    fs::permissions(readOnly, fs::perms::owner_all);
    // Just prefs.xml may be there: neither attempt left a temporary file.
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(readOnly), {})), 1u);
}
