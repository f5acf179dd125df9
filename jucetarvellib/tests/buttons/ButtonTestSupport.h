// Shared helpers of the button tests: description elements, clicks, painting and signal
// recording.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "../component/ComponentTestSupport.h"
#include "../graphics/GraphicsTestSupport.h"
#include "../graphics/ImageFixtures.h"
#include "../sliders/FakeParameters.h"
#include "CException.h"
#include "DeclarativeUI/Language/SShared.h"
#include "DeclarativeUI/Language/XMLUtils.h"
#include "ParsedXmlDocument.h"
#include "XmlTools.h"

namespace ButtonTest
{
using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;
using ComponentTest::SignalRecorder;
using GraphicsTest::Canvas;
using SliderTest::FakeGenerator;
using SliderTest::FakeRegistry;

// The message of the exception an action throws, without its location; "<no error>".
inline std::string ErrorOf(const std::function<void()>& action)
{
    // The CException clause stands first, so one also derived from std::exception still loses its
    // location. An exception of neither type passes through to the test framework.
    try
    {
        action();
    }
    catch (const Tarvel::CException& e)
    {
        const std::string what = e.what();
        // Cuts at the last '(', so brackets earlier in the message survive. Without any '(' rfind
        // returns npos and the whole text is kept.
        return what.substr(0, what.rfind('('));
    }
    catch (const std::exception& e)
    {
        // The prefix keeps a library exception, such as the one std::stol throws for a parameter
        // name that is no number, from matching an expected CException message.
        return std::string("std: ") + e.what();
    }
    return "<no error>";
}

// One parsed element with a build context whose parameter names are their ids.
class Element
{
public:
    explicit Element(const std::string& element, IParameterControllerGenerator* generator = nullptr)
    {
        // The element is wrapped in a root "r", so it is the root's first child. The node points
        // into the document, which therefore has to live as long as this object.
        m_document = std::make_unique<ParsedXmlDocument>("<r>" + element + "</r>", false, "test");
        node = m_document->GetRootNode()->first_node();
        context.dollarSyntax = true;
        context.doubleConstants["TWO"] = 2.0;
        context.parameterControllerGenerator = generator;
        // Turns param="3" into id 3.
        context.parameterIdResolver = [](const std::string&, const std::string& name, bool&) {
            return static_cast<int32_t>(std::stol(name));
        };
    }
    const XmlNode& operator*() const { return *node; }
    const XmlNode* node = nullptr;
    SShared context;

private:
    std::unique_ptr<ParsedXmlDocument> m_document;
};

// A press and a release at (x, y) with the given buttons.
inline juce::MouseEvent MouseAt(juce::Component& c, float x = 2.0f, float y = 2.0f,
                                juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    return MakeSyntheticMouseEvent({x, y}, &c, {x, y}, mods);
}

// Calls the handlers directly, with no window or JUCE dispatch involved. Press and release share
// one event, so the pointer does not move between them.
inline void Click(juce::Component& c, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const juce::MouseEvent e = MouseAt(c, 2.0f, 2.0f, mods);
    c.mouseDown(e);
    c.mouseUp(e);
}

// The canvas takes the component's size, so set the bounds first. Children are painted too, and
// the true makes JUCE ignore the component's own alpha.
inline Canvas PaintOf(juce::Component& c)
{
    Canvas canvas(c.getWidth(), c.getHeight());
    canvas.Paint([&](juce::Graphics& g) { c.paintEntireComponent(g, true); });
    return canvas;
}

inline void ExpectRect(const juce::Rectangle<float>& actual, const juce::Rectangle<float>& expected,
                       const std::string& what = {})
{
    EXPECT_NEAR(actual.getX(), expected.getX(), 1e-4) << what;
    EXPECT_NEAR(actual.getY(), expected.getY(), 1e-4) << what;
    EXPECT_NEAR(actual.getWidth(), expected.getWidth(), 1e-4) << what;
    EXPECT_NEAR(actual.getHeight(), expected.getHeight(), 1e-4) << what;
}

} // namespace ButtonTest
