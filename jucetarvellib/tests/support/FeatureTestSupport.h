// Slider features built from description nodes over fake parameters, and a view that records
// what the features ask it to paint.
#pragma once

#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <boost/any.hpp>

#include "core/binding/IParameterData.h"
#include "FakeParameters.h"
#include "Resources.h"
#include "SliderTestSupport.h"
#include "core/widgets/sliders/composed/SliderComposer.h"

namespace SliderTest
{

// Records the painting services the features call.
class RecordingView : public ISlider
{
public:
    using ISlider::ISlider;
    static constexpr std::string_view ViewName = "recording";

    void PaintSpan(juce::Graphics&, float start, float length, juce::Colour colour, juce::Colour,
                   bool mirrored) override
    {
        // Gives texts such as "span 0.25 0.5 FFFF0000 mirrored", the colour being alpha, red,
        // green and blue in hex. The second colour is not recorded.
        calls.push_back("span " + Num(start) + " " + Num(length) + " " + colour.toDisplayString(true).toStdString() +
                        (mirrored ? " mirrored" : ""));
    }
    void PaintMarker(juce::Graphics&, float value, juce::Colour colour, juce::Colour, int32_t paramId) override
    {
        calls.push_back("marker " + Num(value) + " " + colour.toDisplayString(true).toStdString() + " id " +
                        std::to_string(paramId));
    }
    void PaintValueRange(juce::Graphics&, const SliderValueRange& r, juce::Colour, juce::Colour, int32_t) override
    {
        // Only the three numbers are kept, as in "range 0 1 0.5"; colours and the parameter id are
        // left out.
        calls.push_back("range " + Num(r.from) + " " + Num(r.to) + " " + Num(r.value));
    }
    static std::string Num(float v)
    {
        // The %g format drops trailing zeros and keeps six significant digits, so 1.0f reads "1"
        // and 0.1f reads "0.1" despite its inexact binary value. Expected texts can be written by
        // hand.
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
        return text;
    }
    std::vector<std::string> calls;
};

// The resource folder the build assembled (fonts), from QC_RESOURCE_DIR.
inline std::filesystem::path BuiltResources()
{
    // getenv returns null for an unset variable, which must not reach the path constructor; the
    // empty path returned instead means there is no such folder.
    const char* folder = std::getenv("QC_RESOURCE_DIR");
    return folder != nullptr ? std::filesystem::path(folder) : std::filesystem::path();
}

// Makes the built resource folder the resources folder while it lives (the fader's arrow font).
class ScopedBuiltResources
{
public:
    ScopedBuiltResources()
        : m_previous(Tarvel::Resources::GetInstance()->GetResourcesFolder())
    {
        // Without a built folder the current one stays, and the destructor then merely sets the
        // same folder again. The previous folder was already saved in the initialiser list, before
        // this change.
        if (!BuiltResources().empty())
            Tarvel::Resources::GetInstance()->SetResourcesFolder(BuiltResources().string() + "/");
    }
    ~ScopedBuiltResources() { Tarvel::Resources::GetInstance()->SetResourcesFolder(m_previous); }

private:
    std::string m_previous;
};

// Parameter 5 is a data parameter holding a highlighted region: written through the raw text
// path as the slider writes it, read back as a block of any length.
class RegionGenerator : public IParameterControllerGenerator
{
    // Adds a byte block to the ordinary fake controller. The block is the generator's own, held by
    // reference, so all controllers of the parameter share it and the generator must outlive them.
    class Region : public FakeSliderController, public IParameterData
    {
    public:
        Region(FakeRegistry& r, int32_t id, IViewControlled* view, std::vector<uint8_t>& block)
            : FakeSliderController(r, id, view)
            , m_registry(r)
            , m_block(block)
        {
        }
        std::span<const uint8_t> GetData() const override { return m_block; }
        // Room for the two floats of a region, in place of the 0 that the base reports.
        int32_t GetMaxTextLength() const override { return 8; }
        void SetValueText(std::string_view text, bool notify) override
        {
            // Takes over the bytes at whatever length they come, so a test can see a block of the
            // wrong size. This path does not touch the registry's write count, history or onWrite
            // hook.
            m_block.assign(text.begin(), text.end());
            if (notify)
                m_registry.Notify(GetParamId());
        }

    private:
        // Kept a second time because the base class holds its own reference as private.
        FakeRegistry& m_registry;
        std::vector<uint8_t>& m_block;
    };

public:
    explicit RegionGenerator(FakeRegistry& r)
        : m_registry(r)
    {
    }
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled* view) override
    {
        if (id == 5)
            return new Region(m_registry, id, view, block);
        return new FakeSliderController(m_registry, id, view);
    }
    // Unlike FakeGenerator, this one does not retarget a released controller: it stays bound to
    // the parameter it was made for.
    void ReleaseParameterController(IParameterController*, int32_t) override {}

    // The region held; (-2, -2) for a block that is not two floats.
    std::pair<float, float> Read() const
    {
        std::pair<float, float> region{-2.f, -2.f};
        // The size is checked before copying, so a short block is never read past its end. The
        // marker pair lies outside the normalised range and cannot be mistaken for a real region.
        if (block.size() != 8)
            return region;
        // Bytes 0 to 3 hold the lower bound and bytes 4 to 7 the upper one, in the machine's own
        // float layout. Copying with memcpy avoids reading floats through a byte pointer.
        std::memcpy(&region.first, block.data(), 4);
        std::memcpy(&region.second, block.data() + 4, 4);
        return region;
    }
    // Changes the block without telling any view; a test that wants the slider to follow must call
    // Notify for parameter 5 on the registry.
    void Write(float min, float max)
    {
        block.resize(8);
        std::memcpy(block.data(), &min, 4);
        std::memcpy(block.data() + 4, &max, 4);
    }
    // Starts as eight zero bytes, which Read returns as the region (0, 0) and not as the marker
    // for a malformed block.
    std::vector<uint8_t> block = std::vector<uint8_t>(8);

private:
    FakeRegistry& m_registry;
};

// Carries the mixin list in its type, so each combination tested gets a distinct set type, though
// all share one name.
template <class... Mixins>
struct TestSet
{
    static constexpr std::string_view Name = "test";
};

// Builds a slider from a view, a list of mixins and an XML element, then drives it with synthetic
// events, slot calls and parameter changes. All its sliders use the one registry, so sliders bound
// to the same id influence each other.
class FeatureFixture : public ::testing::Test
{
protected:
    template <class View, class... Mixins>
    std::unique_ptr<SliderComposer<View, TestSet<Mixins...>, Mixins...>> Make(const std::string& element)
    {
        // The parsed element and its context last only for this call. The generator assigned below
        // is a fixture member, so it is still there when the finished slider needs it.
        XmlFixture xml(element);
        xml.context.parameterControllerGenerator = &generator;
        auto slider =
            SliderComposer<View, TestSet<Mixins...>, Mixins...>::Create(*xml.node, "comp", nullptr, xml.context);
        // Fixed bounds that place the default position of Event, (10, 50), at the centre of the
        // slider.
        slider->setBounds(0, 0, 20, 100);
        return slider;
    }
    template <class View, class... Mixins>
    std::string ErrorMaking(const std::string& element)
    {
        // The slider is dropped at once if it can be built after all; only the error text is of
        // interest.
        return SliderErrorOf([&] { Make<View, Mixins...>(element); });
    }
    // Press position equals current position, both times are 0, and it counts as a single click
    // without dragging. By default no button or modifier key is down, so a test of a press must
    // pass mods.
    static juce::MouseEvent Event(juce::Component& c, juce::ModifierKeys mods = {},
                                  juce::Point<float> at = {10.f, 50.f})
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.f, 0.f, 0.f, 0.f, 0.f,
                                &c, &c, juce::Time(0), at, juce::Time(0), 1, false);
    }
    // Sig cannot be deduced and must be given exactly as the slot was registered, for example
    // CallSlot<void(int)>(c, name, 2); any other signature makes any_cast throw. An unknown name
    // fails the test and returns before the call.
    template <class Sig, class... Args>
    static void CallSlot(SmartComponent& c, const std::string& name, Args... args)
    {
        SignalSlotEntry slot;
        ASSERT_TRUE(c.GetSlot(name, slot)) << name;
        boost::any_cast<std::function<Sig>>(slot.value)(args...);
    }
    // The pixel at (x, y) of the component painted whole into an image.
    static juce::Colour PixelAt(juce::Component& c, int x, int y)
    {
        // The image starts cleared, so pixels that nobody paints come back transparent.
        juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        {
            // The inner scope ends the Graphics before the pixel is read, so that any pending
            // drawing has reached the image.
            juce::Graphics g(image);
            c.paintEntireComponent(g, false);
        }
        return image.getPixelAt(x, y);
    }
    void Set(int32_t id, float value)
    {
        registry.At(id).value = value;
        registry.Notify(id);
    }

    // Members are destroyed in reverse order, so the earlier resources folder comes back last. The
    // registry must stay declared before the generator, which binds a reference to it.
    ScopedBuiltResources resources;
    FakeRegistry registry;
    FakeGenerator generator{registry};
};

} // namespace SliderTest
