// Shared helpers of the button tests: description elements, clicks, painting and signal
// recording.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ComponentTestSupport.h"
#include "GraphicsTestSupport.h"
#include "ImageFixtures.h"
#include "FakeParameters.h"
#include "SliderTestSupport.h"
#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "ParsedXmlDocument.h"
#include "XmlTools.h"

namespace ButtonTest
{
using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;
using ComponentTest::SignalRecorder;
using GraphicsTest::Canvas;
using SliderTest::ExpectRect;
using SliderTest::FakeGenerator;
using SliderTest::FakeRegistry;
using SliderTest::SliderErrorOf;

// One parsed element with a build context whose parameter names are their ids.
class Element
{
public:
    // Wraps the element in a throwaway root, so that "<a/>" is parsed as "<r><a/></r>" and the
    // root's first child is the element under test. When the string holds several elements, node
    // is the first of them.
    explicit Element(const std::string& element, IParameterControllerGenerator* generator = nullptr)
    {
        m_document = std::make_unique<ParsedXmlDocument>("<r>" + element + "</r>", false, "test");
        node = m_document->GetRootNode()->first_node();
        context.dollarSyntax = true;
        context.doubleConstants["TWO"] = 2.0;
        context.parameterControllerGenerator = generator;
        // Ids are read straight from the text: the name "3" resolves to parameter 3, and a name
        // that does not start with a number makes std::stol throw.
        context.parameterIdResolver = [](const std::string&, const std::string& name, bool&) {
            return static_cast<int32_t>(std::stol(name));
        };
    }
    const XmlNode& operator*() const { return *node; }
    // Points into the tree owned by m_document, so it must not be used after this Element is gone.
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

// Calls the handlers directly, without JUCE's own hit testing and dispatch. The same event serves
// for press and release, so the pointer never moves between them.
inline void Click(juce::Component& c, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const juce::MouseEvent e = MouseAt(c, 2.0f, 2.0f, mods);
    c.mouseDown(e);
    c.mouseUp(e);
}

inline Canvas PaintOf(juce::Component& c)
{
    // The canvas takes the component's present size, so the bounds must be set before painting.
    // The true passed below makes JUCE ignore the component's own alpha.
    Canvas canvas(c.getWidth(), c.getHeight());
    canvas.Paint([&](juce::Graphics& g) { c.paintEntireComponent(g, true); });
    return canvas;
}

// Parameter 3 of a fake registry, continuous or with n values.
class ParameterFixture : public ::testing::Test
{
protected:
    // Discrete(3) gives the names v0, v1 and v2; Discrete(0) leaves the list empty, which the
    // controllers report as continuous. The value stays as it was and no view is told.
    void Discrete(int n)
    {
        registry.At(3).items.clear();
        for (int i = 0; i < n; ++i)
            registry.At(3).items.push_back("v" + std::to_string(i));
    }
    float Value() { return registry.At(3).value; }
    void SetValue(float v)
    {
        // The value is stored before the views hear of it, because they read it back through their
        // controllers. This path bypasses the controller, so the registry's history and write
        // count do not change.
        registry.At(3).value = v;
        registry.Notify(3);
    }

    // Controllers reach into the registry from their destructors, so it must outlive them. As a
    // fixture member it outlasts the locals of a test body.
    FakeRegistry registry;
};

} // namespace ButtonTest
