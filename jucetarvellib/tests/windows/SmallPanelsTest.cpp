// The small panels built from descriptions: the CPU meter, the about panel and the web-view
// placeholder.
#include <gtest/gtest.h>

#include <regex>

#include "BuilderTestSupport.h"
#include "core/widgets/meters/CpuMeter.h"
#include "core/widgets/windows/AboutPanel.h"
#include "core/widgets/windows/SampleMissingPopup.h"
#include "core/widgets/windows/TextInputPopup.h"
#include "core/widgets/windows/WebBrowser.h"

namespace
{

using namespace BuilderTestSupport;

class SmallPanelsTest : public BuilderTest
{
protected:
    // The result is null when the component has another type than T, so callers check it before
    // use. This also lets a test prove which class a tag creates.
    template <class T>
    T* Find(const std::string& name)
    {
        return dynamic_cast<T*>(builder->FindComponent(name));
    }
};

TEST_F(SmallPanelsTest, EachTagBuildsFromASmallDescription)
{
    // The children carry the names their popups look for. The text-input popup, for one, can't be
    // built without a textbox named "TextInputPopup Text Entry".
    ASSERT_TRUE(Build(R"(<ui><components x="0" y="0" w="800" h="600">
        <text-input-popup x="0" y="0" w="300" h="200" title="TextInputPopup" hide="1">
          <component x="0" y="0" w="300" h="30" title="TextInputPopup Title"/>
          <component x="0" y="40" w="300" h="30" title="TextInputPopup Message"/>
          <textbox x="0" y="80" w="300" h="30" title="TextInputPopup Text Entry"/>
        </text-input-popup>
        <sample-missing-popup x="0" y="0" w="400" h="100" title="SampleMissingPopup" hide="1">
          <component x="0" y="0" w="400" h="40" title="SampleMissingPopup Top"/>
          <component x="0" y="60" w="400" h="40" title="SampleMissingPopup Bottom">
            <button x="150" y="5" w="100" h="30" title="SampleMissingPopup Ok Button"/>
          </component>
        </sample-missing-popup>
        <aboutpanel x="0" y="0" w="300" h="200" title="About" hide="1"/>
        <cpumeter x="0" y="0" w="60" h="20" title="Load" param="1"/>
        <webbrowser x="0" y="0" w="300" h="200" title="Web"/>
        </components></ui>)"));
    EXPECT_NE(Find<TextInputPopup>("TextInputPopup"), nullptr);
    ASSERT_NE(Find<SampleMissingPopup>("SampleMissingPopup"), nullptr);
    // A popup fresh from the description is not in the reimport state.
    EXPECT_FALSE(Find<SampleMissingPopup>("SampleMissingPopup")->IsReimport());
    ASSERT_NE(Find<AboutPanel>("About"), nullptr);
    // The flags are compared as one value, so a missing bit fails the test as much as an extra
    // one.
    EXPECT_EQ(Find<AboutPanel>("About")->GetTopLevelFlags(), 0x1B);
    EXPECT_NE(Find<CpuMeter>("Load"), nullptr);
    EXPECT_NE(Find<WebBrowser>("Web"), nullptr);
}

TEST_F(SmallPanelsTest, CpuMeterShowsWholePercentsAndWritesOnlyChanges)
{
    // The parameter is in place before Build, because param="1" in the description refers to it.
    builder->parameters[1] = FakeParameter{"cpu", {}, 0, 0.0f};
    ASSERT_TRUE(Build(R"(<ui><components x="0" y="0" w="800" h="600">
        <cpumeter x="10" y="10" w="60" h="20" title="Load" param="1" bg-color="#FF204080"
                  rounded-corners-size="8" text-color="#FFFFFFFF"/></components></ui>)"));
    CpuMeter* meter = Find<CpuMeter>("Load");
    ASSERT_NE(meter, nullptr);
    // A reference to the builder's own entry, not a copy: writing to load.normalized changes what
    // the meter reads at its next update.
    FakeParameter& load = builder->parameters[1];

    // The first update writes even 0; later ones only a changed percentage.
    meter->SetDrawableText("");
    meter->UpdateViewFromModel(1);
    EXPECT_EQ(meter->GetText(), "0%");
    const struct
    {
        float value;
        const char* shown;
    } cases[] = {{0.999f, "99%"}, {1.0f, "100%"}, {1.5f, "150%"}, {0.371f, "37%"}};
    // The percentage is cut, not rounded: 0.999 gives 99.9 and shows 99%. Values above one are not
    // limited, so 1.5 shows 150%. Each case differs from the one before, so each one is written,
    // and the last leaves 37 as the percentage shown.
    for (const auto& c : cases)
    {
        load.normalized = c.value;
        meter->UpdateViewFromModel(1);
        EXPECT_EQ(meter->GetText(), c.shown) << c.value;
    }
    // The marker replaces the text without the meter noticing. 0.379 gives 37.9, cut to 37, which
    // equals the last percentage, so nothing is written and the marker survives. A comparison with
    // the current text would overwrite it.
    meter->SetDrawableText("marker");
    load.normalized = 0.379f;
    meter->UpdateViewFromModel(1);
    EXPECT_EQ(meter->GetText(), "marker") << "37% is shown already";

    // The background fills the whole bounds: its rounded corners are not drawn.
    juce::Image image(juce::Image::ARGB, meter->getWidth(), meter->getHeight(), true);
    // The image starts transparent, and the two pixels read below are opposite corners of the 60 x
    // 20 meter. With corners rounded by 8 they would stay transparent, so finding the full
    // background colour there shows a plain rectangle.
    juce::Graphics g(image);
    meter->PaintDrawables(g);
    EXPECT_EQ(image.getPixelAt(0, 0), juce::Colour(0xFF204080u));
    EXPECT_EQ(image.getPixelAt(59, 19), juce::Colour(0xFF204080u));
}

TEST_F(SmallPanelsTest, AboutPanelFillsItsEmptyTextsAndClosesOnItsContent)
{
    // The description mixes the cases: texts to be filled in directly below the panel, one inside
    // "Box", one that already has a text and must keep it, and "Other_Version", whose name doesn't
    // match and which is left alone.
    ASSERT_TRUE(Build(R"(<ui><components x="0" y="0" w="800" h="600">
        <aboutpanel x="100" y="100" w="400" h="300" title="About" hide="1">
          <component x="0" y="0" w="400" h="20" title="About_Version"/>
          <component x="0" y="20" w="400" h="20" title="About_Name" text="kept name"/>
          <component x="0" y="40" w="400" h="20" title="Box">
            <component x="0" y="0" w="400" h="20" title="About_BuildArch"/>
            <component x="0" y="0" w="100" h="20" title="AboutPanel_Content"/>
            <component x="100" y="0" w="100" h="20" title="AboutPanel_ScrollableContent"/>
          </component>
          <component x="0" y="60" w="400" h="20" title="About_BuildTime"/>
          <component x="0" y="80" w="400" h="20" title="Other_Version"/>
        </aboutpanel></components></ui>)"));
    AboutPanel* panel = Find<AboutPanel>("About");
    ASSERT_NE(panel, nullptr);
    const std::string version = builder->FindComponent("About_Version")->GetText();
    // The whole text must match: four groups of digits with dots between them.
    EXPECT_TRUE(std::regex_match(version, std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << version;
    EXPECT_EQ(builder->FindComponent("About_Name")->GetText(), "kept name");
    EXPECT_EQ(builder->FindComponent("About_BuildArch")->GetText(), "(x64)");
    const std::string buildTime = builder->FindComponent("About_BuildTime")->GetText();
    const std::string buildNumber = version.substr(version.rfind('.') + 1);
    // The day needs two digits, so a day below ten must be written with a leading zero. The build
    // number is made of digits alone and can be added to the pattern without escaping.
    EXPECT_TRUE(
        std::regex_match(buildTime, std::regex(R"([A-Z][a-z]{2} \d{2} \d{4}-\d{2}:\d{2}:\d{2}_)" + buildNumber)))
        << buildTime;
    EXPECT_EQ(builder->FindComponent("Other_Version")->GetText(), "");

    // The content child counts only directly below the panel; the scrollable one at any depth.
    EXPECT_EQ(panel->GetContent(), nullptr);
    // Both content children sit inside "Box". That is too deep for GetContent but not for
    // GetScrollableContent.
    ASSERT_NE(panel->GetScrollableContent(), nullptr);
    // The panel was built hidden, so it is shown before the clicks. The click that must do nothing
    // comes first, because the second one closes the panel and would hide a wrong reaction to the
    // other.
    panel->Show();
    Click(*builder->FindComponent("AboutPanel_Content"));
    EXPECT_TRUE(panel->isVisible());
    Click(*panel->GetScrollableContent());
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(SmallPanelsTest, WebBrowserIsAWhitePlaceholderThatLogsTheMissingRuntime)
{
    // The log lines and the placeholder state checked below hold only where the folder is absent,
    // so a machine that has it skips the test instead of failing.
    if (std::filesystem::exists(WebBrowser::RuntimeFolderCandidate()))
        GTEST_SKIP() << "a web view runtime folder exists on this machine";
    // The capture starts before Build because the browsers write their lines while they are being
    // built.
    TestSupport::LogCapture log;
    ASSERT_TRUE(Build(R"(<ui><components x="0" y="0" w="800" h="600">
        <webbrowser x="0" y="0" w="300" h="200" title="Web 1"/>
        <webbrowser x="0" y="200" w="300" h="200" title="Web 2"/></components></ui>)"));
    const std::string line =
        "[WebBrowser] unable to find webview2 folder in ProgramData folder: " + WebBrowser::RuntimeFolderCandidate();
    // Each browser reports the folder for itself, so two browsers give two lines. The text is
    // searched for inside each captured line, so anything logged around it doesn't matter.
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [&](const std::string& l) { return l.find(line) != std::string::npos; }),
              2);
    EXPECT_TRUE(log.Contains("gui", CLog::Error, line));

    WebBrowser* web = Find<WebBrowser>("Web 1");
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->GetRuntimeFolder(), "");
    EXPECT_EQ(web->GetText(), "Loading...");
    EXPECT_EQ(web->GetBackground().GetColour(), juce::Colours::white);
    // The placeholder still offers both signals with their type, so connections to them can be
    // made without a runtime.
    for (const std::string name : {"newurl", "newurlfinished"})
    {
        SignalSlotEntry entry;
        EXPECT_TRUE(web->GetSignal(name, entry)) << name;
        EXPECT_EQ(web->GetSignalType(name), e_void_string) << name;
    }
}

} // namespace
