// Parts a description builds that could never show what they are for are warned of as the
// description is built (the docs check and the gallery's page check fail on the warning): a
// message popup whose message or buttons have no text colour, and a result list that lies in
// no scrolling view of its own.

#include "BuilderTestSupport.h"

namespace
{

using namespace BuilderTestSupport;

// Builds small descriptions and checks which warnings the builder logs about parts that would show
// nothing. Popup assembles a message popup from attribute text for its message and its two
// buttons, so a case can leave out a colour or add a font size, while kList supplies a result list
// to place bare or inside a scrolling view. The test runs each case through its own builder and
// compares the filtered log with the expected parts.
std::string Popup(const std::string& messageText, const std::string& buttonText)
{
    std::string popup = R"(<message-popup x="300" y="200" w="400" h="200" title="MessagePopup" hide="1">
        <button x="0" y="0" w="400" h="30" title="MessagePopup Title" text-color="#FFFFFFFF"/>
        <component x="20" y="40" w="360" h="60" title="MessagePopup Message" )" +
                        messageText + "/>";
    // The titles are numbered from 1, and x steps by 120: the buttons start at 20 and 140, leaving
    // 20 between them at a width of 100.
    for (int i = 1; i <= 2; ++i)
        popup += R"(<button x=")" + std::to_string(20 + 120 * (i - 1)) +
                 R"(" y="150" w="100" h="30" title="MessagePopup Buttons )" + std::to_string(i) + R"(" )" + buttonText +
                 "/>";
    return popup + "</message-popup>";
}

// Holds two sibling elements, the list and the button that goes with it, so both end up inside the
// view when the constant is wrapped.
constexpr const char* kList = R"(<midiassignmentresultlist title="MidiList" x="0" y="0" w="500" h="200"
    text-color="#FFFFFFFF" title-color="#FFFFFFFF" header-color="#FF202020" bar-color="#FF303030"
    bg-hover-color="#FF101010" bg-active-color="#FF000080" text-hover-color="#FFFFFFFF"
    text-active-color="#FFFFFFFF" text-color-grey="#FF808080" font="Inter" fontsize-title="14" fontsize="14" scrollbar-width="6"
    row-height="30" slider-margin="4" slider-empty-color="#FF000000" slider-fill-color="#FF000000"
    slider-border-color="#FF000000" slider-text-color="#FFFFFFFF" slider-background-transparency="0"
    slider-border-thickness="1"/><button title="Midi Assign From List" x="500" y="0" w="100" h="40"/>)";

TEST_F(BuilderTest, PartsThatCanShowNothingAreWarnedOf)
{
    const std::string colour = R"(text-color="#FFFFFFFF")";
    struct Case
    {
        const char* what;
        std::string components;
        // Pieces of text to find in the warnings, one for each expected warning; an empty list
        // means the case must raise none.
        std::vector<std::string> warned;
    };
    const Case cases[] = {
        {"a drawn popup", Popup(colour, colour), {}},
        {"a bare message", Popup("", colour), {"\"MessagePopup Message\" draws no text"}},
        {"bare buttons",
         Popup(colour, ""),
         {"\"MessagePopup Buttons 1\" draws no text", "\"MessagePopup Buttons 2\" draws no text"}},
        {"a message of no size", Popup(colour + R"( text-fontsize="0")", colour), {"\"MessagePopup Message\""}},
        {"a list in its view",
         R"(<zoomablecomponent title="View" x="0" y="0" w="500" h="200" attached_comp="MidiList" zooming="0">)" +
             std::string(kList) + "</zoomablecomponent>",
         {}},
        {"a list alone", kList, {"\"MidiList\" lies in no zoomablecomponent"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Created inside the loop so that warnings from an earlier case are not counted again.
        TestSupport::LogCapture log;
        // A fresh root and builder for each.
        DeclarativeUI::SmartComponent fresh("root");
        fresh.setSize(800, 600);
        RecordingBuilder own(&presets, &midi, &fresh);
        ASSERT_TRUE(own.BuildUI(Write("case.xml", R"(<ui><components x="0" y="0" w="800" h="600">)" + c.components +
                                                      "</components></ui>")));
        // Other lines may be logged during a build, so only those with one of the two warning
        // phrases are counted.
        std::vector<std::string> warnings;
        for (const std::string& line : log.lines)
            if (line.find("draws no text") != std::string::npos ||
                line.find("no zoomablecomponent") != std::string::npos)
                warnings.push_back(line);
        // The count catches a surplus warning, which the search below would miss; the search in
        // turn checks the channel, the level and the part named.
        EXPECT_EQ(warnings.size(), c.warned.size()) << ::testing::PrintToString(warnings);
        for (const std::string& part : c.warned)
            EXPECT_TRUE(log.Contains("description", CLog::Warning, part)) << part;
    }
}

} // namespace
