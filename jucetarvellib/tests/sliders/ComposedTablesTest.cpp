// The attribute tables of composed sliders, and the views' state before they read their node.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "FakeParameters.h"
#include "SliderTestSupport.h"
#include "core/widgets/sliders/composed/SliderFeatureSets.h"
#include "core/widgets/sliders/views/ImageSlider.h"
#include "core/widgets/sliders/views/SoftBar.h"
#include "core/widgets/sliders/views/SoftImageKnob.h"
#include "core/widgets/sliders/views/SoftKnob.h"
#include "core/widgets/sliders/views/TextSlider.h"

namespace
{
using namespace SliderTest;
using Names = std::set<std::string>;

// Returns the names as a sorted set. Both Minus and the std::includes check further down rely on
// that order, because the standard set algorithms need sorted ranges.
Names NamesOf(const AttributeTable& table)
{
    Names names;
    for (const auto& [name, descriptor] : table.descriptors)
        names.insert(name);
    return names;
}

// One-sided difference: names found only in b are dropped without a trace, so Minus({x, y}, {y,
// z}) is {x}. An empty result means that a adds nothing to b, not that the two are equal.
Names Minus(const Names& a, const Names& b)
{
    Names out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

class ComposedTables : public ::testing::Test
{
protected:
    // Builds a slider from a view and a feature set without giving it a node, so it stays in its
    // constructed state. It receives a pointer to the fixture's generator, which outlives the
    // sliders because they are locals of the test body.
    template <class View, class Set>
    std::unique_ptr<ComposerOf<View, Set>> Make()
    {
        return std::make_unique<ComposerOf<View, Set>>("s", ISliderAttribute{}, &generator, std::vector<int32_t>{1});
    }
    // The entries a set adds to the bar's without features (which has "type" already).
    template <class Set>
    Names Added()
    {
        // The composer is a temporary that dies at the end of this statement. That is long enough,
        // since NamesOf copies the names out of its table.
        const Names bar = NamesOf(Make<SoftBar, NoFeatureSet>()->GetAttributeDescriptors());
        return Minus(NamesOf(Make<SoftBar, Set>()->GetAttributeDescriptors()), bar);
    }
    // The baseline that Added subtracts. It has the same two parts as a real set, a Mixins tuple
    // and a Name, but its only mixin is the one without a feature.
    struct NoFeatureSet
    {
        using Mixins = std::tuple<WithNoFeature>;
        static constexpr std::string_view Name = NoFeature::Name;
    };

    // Must stay declared before the generator: members are initialised in declaration order and
    // the generator is constructed from the registry.
    FakeRegistry registry;
    FakeGenerator generator{registry};
};

TEST_F(ComposedTables, TypeIsTheKeywordReadOnlyAndNeverCopied)
{
    auto plain = Make<SoftBar, NoFeatureSet>();
    auto modFader = Make<SoftBar, MagneticModFader>();
    EXPECT_EQ(plain->GetAttributeValue("type").ToStringChecked(), "");
    EXPECT_EQ(modFader->GetAttributeValue("type").ToStringChecked(), "magneticmodfader");
    const AttributeDescriptor& type = modFader->GetAttributeDescriptors().descriptors.at("type");
    EXPECT_EQ(type.type, AttributeType::String);
    EXPECT_EQ(type.flags, AttributeFlagReadOnly | AttributeFlagNotCopied);
    // Writing to the read-only entry must leave the keyword as it is.
    modFader->SetAttributeValue("type", AttributeValue(std::string("fader")));
    EXPECT_EQ(modFader->GetAttributeValue("type").ToStringChecked(), "magneticmodfader");
    auto other = Make<SoftBar, MagneticModFader>();
    // Changes one ordinary entry on the source. Without it, a copy that did nothing at all would
    // also leave "type" intact and the test would prove little.
    plain->SetAttributeValue("alpha-hit-test", AttributeValue(false));
    other->CopyAttributesFrom(*plain);
    EXPECT_EQ(other->GetAttributeValue("type").ToStringChecked(), "magneticmodfader");
    EXPECT_TRUE(other->IsAlphaHitTestOff()); // the other entries are copied
}

TEST_F(ComposedTables, ViewEntriesUnderTheViewTagPlusTypeAndMixinEntries)
{
    // The image text slider has no table of its own: the image slider's entries, its own tag.
    auto imageText = Make<ImageTextSlider, Ghost>();
    auto image = Make<ImageSlider, Ghost>();
    // The qualified call picks the view's own version and so gets the view's table instead of the
    // composed one.
    const AttributeTable& imageView = image->ImageSlider::GetAttributeDescriptors();
    const Names imageViewNames = NamesOf(imageView);
    EXPECT_EQ(imageText->GetAttributeDescriptors().typeName, "imagetextslider");
    EXPECT_EQ(image->GetAttributeDescriptors().typeName, "imageslider");
    EXPECT_EQ(Minus(NamesOf(imageText->GetAttributeDescriptors()), imageViewNames), (Names{"type", "ghost-color"}));
    // The view's own table is left as it was.
    EXPECT_EQ(imageView.typeName, "imageslider");
    // imageView is a reference, not a copy, so it shows the table as it is after both composed
    // tables have been obtained. An entry written into it by composing would be seen here.
    EXPECT_EQ(imageView.descriptors.count("type"), 0u);

    // One table per class, shared by its objects.
    auto one = Make<SoftBar, Fader>(), two = Make<SoftBar, Fader>();
    // Compares addresses, not contents: two tables with equal entries would fail.
    EXPECT_EQ(&one->GetAttributeDescriptors(), &two->GetAttributeDescriptors());

    // The knob's ghost fader: ghost, fader and discretisation entries in one table.
    auto knob = Make<SoftKnob, GhostFader>();
    // Subtracts the knob's own table, which has no "type", so "type" stays in the result. Added
    // subtracts a composed bar instead and loses it, which is why it is inserted by hand below.
    const Names knobAdded =
        Minus(NamesOf(knob->GetAttributeDescriptors()), NamesOf(knob->SoftKnob::GetAttributeDescriptors()));
    const Names fader = Added<Fader>();
    // Makes sure the fader really contributes names, since the expected set is built from them.
    // The set's size is printed on failure.
    EXPECT_TRUE(fader.count("fader-size")) << fader.size();
    Names expected = fader;
    expected.insert({"type", "ghost-color", "steps", "apply-discretization-only-on"});
    EXPECT_EQ(knobAdded, expected);
}

TEST_F(ComposedTables, WhichMixinsAddEntries)
{
    // The random fader behaves as a fader but lists none of its entries.
    EXPECT_EQ(Added<RandomFader>(), Names{});
    EXPECT_EQ(Added<MagneticRandomFader>(), Names{});
    EXPECT_EQ(Added<ParameterSum>(), Names{});
    EXPECT_EQ(Added<Magnetic>(), Names{});
    // The counts are exact, so adding or removing an attribute in one of these mixins means
    // updating the number here.
    EXPECT_EQ(Added<Fader>().size(), 28u);
    // Modulation brings the feedback entries and its own.
    const Names feedback = Added<Feedback>();
    const Names modulation = Added<Modulation>();
    EXPECT_EQ(feedback.size(), 12u);
    EXPECT_EQ(modulation.size(), 24u);
    // With all 12 feedback names among the 24, modulation has 12 of its own.
    EXPECT_TRUE(std::includes(modulation.begin(), modulation.end(), feedback.begin(), feedback.end()));
    EXPECT_EQ(Added<Switch>(), (Names{"switch-img", "switch-sensitivity", "switch-on-min", "switch-on-state",
                                      "tooltip-on", "tooltip-off"}));
    EXPECT_EQ(Added<AutoFade>(),
              (Names{"fade-in-time-ms", "idle-time-ms", "fade-out-time-ms", "hide-when-transparent"}));
}

// Each view right after construction, before it reads its node.
TEST_F(ComposedTables, ViewConstructorDefaults)
{
    // A constructed shadow is switched on, opaque black, with zero radius and no offset. Only the
    // inner flag differs between the inner and drop kinds.
    const auto shadow = [](const ShadowEffect& s, bool inner) {
        return s.enabled && s.colour == juce::Colour(0xff000000u) && s.radius == 0.f && s.offset.isOrigin() &&
               s.inner == inner;
    };
    auto knob = Make<SoftKnob, NoFeatureSet>();
    // EXPECT_EQ on floats is exact, so the literal must round to the very float the view holds.
    // EXPECT_FLOAT_EQ, used for the thickness below, tolerates a few units in the last place.
    EXPECT_EQ(knob->mAngles.angle, 2.6703539f);
    EXPECT_EQ(knob->mAngles.leftAngle, 2.6703539f);
    EXPECT_FLOAT_EQ(knob->mRingThickness, 0.4f);
    EXPECT_EQ(knob->mCenterSize, 0.f);
    EXPECT_TRUE(shadow(knob->mRingInnerShadow, true));
    EXPECT_TRUE(shadow(knob->mRingDropShadow, false));
    EXPECT_TRUE(shadow(knob->mCenterValueShadow, false));
    EXPECT_TRUE(knob->mCenterValueIconText.empty());
    EXPECT_EQ(knob->mCenterPosition, CenterLayer::OverOutlinesRing);
    EXPECT_EQ(knob->GetHoverZone(), KnobHoverZone::None);
    EXPECT_FALSE(knob->HasCentre());

    auto sliding = Make<SlidingKnob, NoFeatureSet>();
    EXPECT_EQ(sliding->mThumbAngle, 0.15707964f);
    EXPECT_EQ(sliding->mThumbPosition, ThumbPosition::Standard);
    EXPECT_EQ(sliding->mAngles.angle, 2.6703539f);

    auto imageKnob = Make<SoftImageKnob, NoFeatureSet>();
    // A default rectangle is all zeros, so one comparison covers the position and the size.
    EXPECT_EQ(juce::Rectangle<int>(imageKnob->mCenterImageX, imageKnob->mCenterImageY, imageKnob->mCenterImageW,
                                   imageKnob->mCenterImageH),
              juce::Rectangle<int>());

    auto bar = Make<SoftBar, NoFeatureSet>();
    EXPECT_TRUE(shadow(bar->mInnerShadow, true));
    EXPECT_TRUE(shadow(bar->mDropShadow, false));
    EXPECT_EQ(bar->mWidthFactor, 1.f);
    EXPECT_TRUE(bar->mFullPosition);

    auto image = Make<ImageSlider, NoFeatureSet>();
    EXPECT_EQ(image->mImageCount, 1);
    EXPECT_EQ(image->mMarkerCount, 0);
    // There is no table yet at this point, so code that runs this early has to cope with null.
    EXPECT_EQ(image->GetTable(), nullptr);

    auto imageText = Make<ImageTextSlider, NoFeatureSet>();
    EXPECT_EQ(imageText->mDigits.nbDigits, 3);
    EXPECT_TRUE(imageText->mDigits.signedDigits);
    EXPECT_TRUE(imageText->mDigits.zeroWithMinus);
    EXPECT_EQ(imageText->mDigits.floatPrecision, 0);
    EXPECT_FLOAT_EQ(imageText->mImageHorizontalSpacing, 0.85f);
    EXPECT_EQ(imageText->mDigitHeightFactor, 1.f);

    auto curve = Make<CurveSlopeSlider, NoFeatureSet>();
    EXPECT_TRUE(curve->mRising);
    EXPECT_EQ(curve->mMargin, 6.f);
    EXPECT_EQ(curve->mCurveSize, 4.f);
}

TEST_F(ComposedTables, KnobReadingItsNodeDropsAbsentShadowsAndKeepsTheIconGlyph)
{
    // The node names a single shadow, so the other two show what happens to an absent one.
    XmlFixture xml(R"(<softknob ring-drop-shadow="true"/>)");
    auto knob = Make<SoftKnob, NoFeatureSet>();
    knob->LoadViewAttributes(*xml.node, xml.context);
    // This shadow was enabled after construction, as the defaults test shows, so it is the reading
    // that turns it off.
    EXPECT_FALSE(knob->mRingInnerShadow.enabled);
    EXPECT_TRUE(knob->mRingDropShadow.enabled);
    EXPECT_FALSE(knob->mCenterValueShadow.enabled);
    // The text is empty after construction. Reading fills it in even though the node has no
    // attribute for it.
    EXPECT_EQ(knob->mCenterValueIconText, "\xEE\xA4\x93");
}

} // namespace
