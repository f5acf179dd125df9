// Shared helpers of the slider tests: XML fixtures and exception texts.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "XmlTools.h"

#include <juce_graphics/juce_graphics.h>

namespace SliderTest
{
using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

// The message of the CException an action throws, without its location; "<no error>".
inline std::string SliderErrorOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const Tarvel::CException& e)
    {
        const std::string what = e.what();
        return what.substr(0, what.rfind('('));
    }
    catch (const std::exception& e)
    {
        return std::string("std: ") + e.what();
    }
    return "<no error>";
}

// One parsed element and a build context with a few constants.
class XmlFixture
{
public:
    explicit XmlFixture(const std::string& element)
    {
        m_document = ParseXmlString("<r>" + element + "</r>", false);
        node = m_document->GetRootNode()->first_node();
        context.doubleConstants["HALF"] = 0.5;
        context.stringConstants["POS"] = "middle";
        context.dollarSyntax = true;
        // Parameter names are their ids in these tests.
        context.parameterIdResolver = [](const std::string&, const std::string& name, bool&) {
            return static_cast<int32_t>(std::stol(name));
        };
    }
    const XmlNode* node = nullptr;
    SShared context;

private:
    std::unique_ptr<ParsedXmlDocument> m_document;
};

inline void ExpectRect(const juce::Rectangle<float>& actual, const juce::Rectangle<float>& expected,
                       const std::string& what = {})
{
    EXPECT_NEAR(actual.getX(), expected.getX(), 1e-4) << what;
    EXPECT_NEAR(actual.getY(), expected.getY(), 1e-4) << what;
    EXPECT_NEAR(actual.getWidth(), expected.getWidth(), 1e-4) << what;
    EXPECT_NEAR(actual.getHeight(), expected.getHeight(), 1e-4) << what;
}

} // namespace SliderTest
