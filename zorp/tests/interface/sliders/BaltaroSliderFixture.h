// The console's sliders over the framework's fake parameters, with generated cap images in a
// private resource folder.
#pragma once

#include <memory>
#include <string>

#include "ImageFixtures.h"
#include "FeatureTestSupport.h"
#include "gui/sliders/BaltaroFeatureSets.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/widgets/sliders/views/SoftBar.h"

namespace BaltaroSliderTest
{
using namespace SliderTest;
using namespace Tarvel::Baltaro;
using Tarvel::JuceTarvelLib::Baltaro::BaltaroFaderGeometry;
using Tarvel::JuceTarvelLib::Baltaro::BaltaroFaderState;
using Tarvel::JuceTarvelLib::Baltaro::WithBaltaroFader;

class BaltaroSliderFixture : public FeatureFixture
{
protected:
    void SetUp() override
    {
        // Dropped here and again in TearDown, so each test starts with a new image manager and
        // none outlives the folder it read from.
        TarvelImageManager::DestroyInstance();
        using GraphicsTest::Png;
        // One colour per cap image, so a painted pixel tells which of them was drawn.
        GraphicsTest::WriteFile(images.Resources() / "cap.png", Png(10, 10, juce::Colours::red));
        GraphicsTest::WriteFile(images.Resources() / "cap_hover.png", Png(10, 10, juce::Colours::lime));
        GraphicsTest::WriteFile(images.Resources() / "cap_zero.png", Png(10, 10, juce::Colours::blue));
    }
    void TearDown() override { TarvelImageManager::DestroyInstance(); }

    // A slider of the set on the view, laid out and loaded at w x h.
    template <class View, class Set>
    std::unique_ptr<ComposerOf<View, Set>> MakeSet(const std::string& element, int w = 40, int h = 200)
    {
        XmlFixture xml(element);
        xml.context.parameterControllerGenerator = &generator;
        xml.context.stringConstants["CAP"] = "cap.png";
        // Names a file that SetUp does not write, for elements that refer to a missing image.
        xml.context.stringConstants["NOPE"] = "nothere.png";
        auto slider = ComposerOf<View, Set>::Create(*xml.node, "comp", nullptr, xml.context);
        // The size is set before the loading step, so that step already sees the final bounds.
        slider->setBounds(0, 0, w, h);
        slider->UpdateAfterChildrenLoading();
        return slider;
    }
    template <class View, class Set>
    std::string ErrorMakingSet(const std::string& element)
    {
        // A slider that is built after all is destroyed at once, and its success shows in the
        // returned text.
        return SliderErrorOf([&] { MakeSet<View, Set>(element); });
    }

    // Being a member, the folder is removed after TearDown has run.
    GraphicsTest::ScopedResources images{"baltaro-sliders"};
};

} // namespace BaltaroSliderTest
