// What the shipped device interfaces draw of the values they hold: every bound slider paints
// its value, knobs point where they are turned, and the level faders and trims show their
// value with its unit. Headless: the controls are painted into images and probed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "Resources.h"
#include "gui/app/ConsoleView.h"
#include "core/widgets/ParamTextDisplay.h"
#include "core/widgets/sliders/ISlider.h"

namespace
{

namespace fs = std::filesystem;
using Tarvel::Baltaro::ConsoleView;
using Tarvel::JuceTarvelLib::ISlider;
using Tarvel::JuceTarvelLib::ParamTextDisplay;
using Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent;

constexpr uint32_t kAccent = 0xFF3FA7D6;  // value bars and arcs
constexpr uint32_t kPointer = 0xFFE6E8EB; // the knob's pointer ("TEXT")
constexpr uint32_t kDisc = 0xFF2A2E35;    // the knob's centre ("BUTTON")
constexpr uint32_t kTrack = 0xFF0E1013;   // the empty part of a bar

bool Near(juce::Colour a, uint32_t b)
{
    const juce::Colour c(b);
    return std::abs(a.getRed() - c.getRed()) <= 8 && std::abs(a.getGreen() - c.getGreen()) <= 8 &&
           std::abs(a.getBlue() - c.getBlue()) <= 8;
}

juce::Image ValueDisplayPaint(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, false);
    return image;
}

bool SameImage(const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

void Walk(juce::Component& component, const std::function<void(juce::Component&)>& visit)
{
    visit(component);
    for (int i = 0; i < component.getNumChildComponents(); ++i)
        Walk(*component.getChildComponent(i), visit);
}

class ValueDisplay : public ViewTest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        Tarvel::Resources::GetInstance()->AddNewResourcesPath(env.folder / "resources");
    }
    void TearDown() override
    {
        if (view != nullptr)
            controller->SetView(nullptr);
        view.reset();
        ControllerFixture::TearDown();
    }

    // The model's interface at its design size (the largest resolution).
    void Build(const std::string& model)
    {
        if (view != nullptr)
            controller->SetView(nullptr);
        view = std::make_unique<ConsoleView>();
        view->SetController(controller.get());
        controller->SetView(view.get());
        const std::string source = (fs::path(QC_DEFAULT_SOURCE_DIR) / "resources").string();
        ASSERT_TRUE(view->BuildBaseGUI(source + "/gui_base.xml"));
        ASSERT_TRUE(Registry().LoadDeviceParamFile(env.DeviceMap(model)));
        ASSERT_TRUE(view->BuildDeviceGUI(source + "/devices/" + model + "/gui.xml"));
    }

    SmartComponent& Find(const std::string& name)
    {
        SmartComponent* found = view->GetDeviceBuilder()->FindComponent(name);
        EXPECT_NE(found, nullptr) << name;
        if (found == nullptr)
            throw std::runtime_error("no " + name);
        return *found;
    }

    void Set(const std::string& parameter, float normalised)
    {
        Registry().SetParamValue(Registry().GetParamByName(parameter).id, normalised, true);
    }

    void SetMapped(const std::string& parameter, float mapped)
    {
        const auto& record = Registry().GetParamByName(parameter);
        Registry().SetParamValue(record.id, record.mapping.ToNormalized(mapped), true);
    }

    std::vector<ISlider*> Sliders()
    {
        std::vector<ISlider*> found;
        Walk(*view->GetBaseBuilder().FindComponent("Device View"), [&](juce::Component& c) {
            if (auto* slider = dynamic_cast<ISlider*>(&c))
                found.push_back(slider);
        });
        return found;
    }

    std::unique_ptr<ConsoleView> view;
};

// Written values are drawn: each slider of each interface looks different at its minimum,
// its middle and its maximum.
TEST_F(ValueDisplay, EverySliderDrawsItsValue)
{
    for (const char* model : {"QL4", "QL1", "QL2"})
    {
        SCOPED_TRACE(model);
        Build(model);
        const std::vector<ISlider*> sliders = Sliders();
        EXPECT_GT(sliders.size(), 10u);
        for (ISlider* slider : sliders)
        {
            const std::string name = slider->getName().toStdString();
            const uint32_t id = static_cast<uint32_t>(slider->CurrentParamId());
            std::vector<juce::Image> images;
            for (const float v : {0.f, 0.5f, 1.f})
            {
                Registry().SetParamValue(id, v, true);
                images.push_back(ValueDisplayPaint(*slider));
            }
            EXPECT_FALSE(SameImage(images[0], images[1])) << name << ": 0 and 0.5 look alike";
            EXPECT_FALSE(SameImage(images[1], images[2])) << name << ": 0.5 and 1 look alike";
            EXPECT_FALSE(SameImage(images[0], images[2])) << name << ": 0 and 1 look alike";
        }
    }
}

// A pan knob points where it is turned: a hard-left knob does not look centred.
TEST_F(ValueDisplay, KnobsPointAtTheirValue)
{
    Build("QL4");
    auto& knob = Find("Mixer 1 Channel 0_Pan");
    const float cx = knob.getWidth() / 2.f, cy = knob.getHeight() / 2.f;
    const float r0 = std::min(knob.getWidth(), knob.getHeight()) / 2.f;
    // Half-way along the pointer, at the angle of a value (0.85 pi each side of 12 o'clock).
    const auto along = [&](float value) {
        const float angle = (value * 2.f - 1.f) * 0.85f * juce::MathConstants<float>::pi;
        return juce::Point<int>(juce::roundToInt(cx + 0.4f * r0 * std::sin(angle)),
                                juce::roundToInt(cy - 0.4f * r0 * std::cos(angle)));
    };
    for (const float value : {0.f, 0.5f, 1.f})
    {
        SCOPED_TRACE(value);
        Set("Mixer 1 Channel 0 Pan", value);
        const juce::Image image = ValueDisplayPaint(knob);
        for (const float other : {0.f, 0.5f, 1.f})
        {
            const juce::Point<int> p = along(other);
            EXPECT_TRUE(Near(image.getPixelAt(p.x, p.y), other == value ? kPointer : kDisc))
                << "at " << other << ": " << image.getPixelAt(p.x, p.y).toDisplayString(true);
        }
    }
    // Hard right: the arc runs from the top to the right end, in the accent colour.
    Set("Mixer 1 Channel 0 Pan", 1.f);
    const juce::Image image = ValueDisplayPaint(knob);
    const float ring = 0.8f * r0; // inside the ring band (0.6 to 1.0 of the radius)
    EXPECT_TRUE(Near(image.getPixelAt(juce::roundToInt(cx + ring), juce::roundToInt(cy)), kAccent));
    EXPECT_FALSE(Near(image.getPixelAt(juce::roundToInt(cx - ring), juce::roundToInt(cy)), kAccent));
}

// The bus faders fill up to their value.
TEST_F(ValueDisplay, BusFadersFillUpToTheirValue)
{
    Build("QL4");
    for (const char* fader : {"Mixer 1 Bus_Level", "Mixer 2 Bus_Level"})
    {
        SCOPED_TRACE(fader);
        auto& slider = Find(fader);
        const std::string parameter = std::string(fader).find("Mixer 1") == 0 ? "MainMixBusLevel" : "Cue1MixBusLevel";
        const int x = 4; // beside the cap, inside the bar
        const int high = slider.getHeight() / 10, low = slider.getHeight() * 9 / 10;
        Set(parameter, 1.f);
        juce::Image image = ValueDisplayPaint(slider);
        EXPECT_TRUE(Near(image.getPixelAt(x, high), kAccent)) << image.getPixelAt(x, high).toDisplayString(true);
        Set(parameter, 0.5f);
        image = ValueDisplayPaint(slider);
        EXPECT_TRUE(Near(image.getPixelAt(x, high), kTrack)) << image.getPixelAt(x, high).toDisplayString(true);
        EXPECT_TRUE(Near(image.getPixelAt(x, low), kAccent)) << image.getPixelAt(x, low).toDisplayString(true);
    }
}

// Trims and level faders show their value with its unit and one decimal, as the faders do.
TEST_F(ValueDisplay, TrimsAndFadersShowTheirValueWithItsUnit)
{
    Build("QL4");
    SetMapped("DigitalTrim_0", 1.92f);
    EXPECT_EQ(Find("Input 3 Trim Value").GetText(), "1.9 dB");
    SetMapped("Mixer 1 Channel 0 Level", -12.5f);
    EXPECT_EQ(Find("Mixer 1 Channel 0_Level Value").GetText(), "-12.5 dB");
    SetMapped("MainMixBusLevel", 0.f);
    EXPECT_EQ(Find("Mixer 1 Bus_Level Value").GetText(), "0.0 dB");

    // Every level control of every interface has a readout of its parameter with the unit.
    for (const char* model : {"QL4", "QL1", "QL2"})
    {
        SCOPED_TRACE(model);
        Build(model);
        std::vector<const ParamTextDisplay*> readouts;
        Walk(*view->GetBaseBuilder().FindComponent("Device View"), [&](juce::Component& c) {
            if (auto* readout = dynamic_cast<const ParamTextDisplay*>(&c))
                readouts.push_back(readout);
        });
        for (ISlider* slider : Sliders())
        {
            const auto& record = Registry().GetParamById(static_cast<uint32_t>(slider->CurrentParamId()));
            if (record.unit.empty())
                continue;
            const auto readout = std::find_if(readouts.begin(), readouts.end(), [&](const ParamTextDisplay* r) {
                return r->CurrentParamId() == slider->CurrentParamId();
            });
            ASSERT_NE(readout, readouts.end()) << slider->getName() << " has no readout";
            const std::string text = (*readout)->GetText();
            const std::string end = " " + record.unit;
            EXPECT_TRUE(text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0)
                << (*readout)->getName() << ": " << text;
        }
    }
}

// A drag writes only values between where it started and where the pointer is: from the
// bottom, 10 pixels up, no 0 dB on the way.
TEST_F(ValueDisplay, AFaderDragWritesOnlyTheValuesItPasses)
{
    Build("QL4");
    auto& fader = dynamic_cast<ISlider&>(Find("Mixer 1 Channel 0_Level"));
    const uint32_t id = static_cast<uint32_t>(fader.CurrentParamId());
    for (const float start : {0.f, 1.f})
    {
        SCOPED_TRACE(start);
        Registry().SetParamValue(id, start, true);
        controller->sent.clear();
        const float x = fader.getWidth() / 2.f;
        const float y0 = start == 0.f ? fader.getHeight() - 2.f : 2.f;
        const float direction = start == 0.f ? -1.f : 1.f;
        const auto event = [&](float y) {
            const juce::Point<float> at(x, y);
            return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.f, 0.f, 0.f, 0.f, 0.f,
                                    &fader, &fader, juce::Time(0), {x, y0}, juce::Time(0), 1, false);
        };
        fader.mouseDown(event(y0));
        for (int step = 1; step <= 10; ++step)
            fader.mouseDrag(event(y0 + direction * static_cast<float>(step)));
        fader.mouseUp(event(y0 + direction * 10.f));
        const float end = Registry().GetParamById(id).value.GetNumber();
        EXPECT_NE(end, start) << "the drag moved nothing";
        for (const ViewTest::SentParam& sent : controller->sent)
        {
            ASSERT_EQ(sent.id, id);
            EXPECT_GE(sent.value, std::min(start, end)) << "written outside the drag";
            EXPECT_LE(sent.value, std::max(start, end)) << "written outside the drag";
        }
    }
}

} // namespace
