// The framework's slider factory: every view with every feature set, the "slider" alias and
// "view" attribute, records of used components and the two factory errors.
#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "core/binding/IParameterData.h"
#include "FeatureTestSupport.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/widgets/sliders/composed/SliderCreatorTable.h"
#include "core/widgets/sliders/composed/SliderFactoryExtension.h"
#include "core/widgets/sliders/composed/SliderFeatureSets.h"
#include "core/widgets/sliders/composed/Sliders.h"
#include "core/widgets/sliders/views/ImageSlider.h"
#include "core/widgets/sliders/views/SoftBar.h"
#include "core/widgets/sliders/views/SoftKnob.h"

namespace
{
using namespace SliderTest;
using namespace GraphicsTest;

// Parameter 5 is an 8-byte data parameter (a highlighted region).
class SliderFactoryRegionGenerator : public IParameterControllerGenerator
{
    // Joins the fake controller and the data interface in one object, so the controller made for
    // parameter 5 can also be seen as IParameterData. kEverything binds that parameter under the
    // title "highlighted-region".
    class Region : public FakeSliderController, public IParameterData
    {
    public:
        using FakeSliderController::FakeSliderController;
        // The span points into the member array below, so it is valid only while this Region
        // lives.
        std::span<const uint8_t> GetData() const override { return bytes; }
        int32_t GetMaxTextLength() const override { return 8; }
        // Value-initialised: a region reads as eight zero bytes until a test writes to it.
        std::array<uint8_t, 8> bytes{};
    };

public:
    // Keeps a reference, so the registry must outlive the generator. The fixture's member order
    // sees to that.
    explicit SliderFactoryRegionGenerator(FakeRegistry& r)
        : m_registry(r)
    {
    }
    // Returns a bare pointer from new and keeps no copy of it. The id alone picks the class: 5
    // gives a Region, while any other id, 1 or 10 for example, gives the plain fake controller.
    // Both are made with the same registry.
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled* view) override
    {
        if (id == 5)
            return new Region(m_registry, id, view);
        return new FakeSliderController(m_registry, id, view);
    }
    // Does nothing: this generator deletes none of the controllers it handed out.
    void ReleaseParameterController(IParameterController*, int32_t) override {}

private:
    FakeRegistry& m_registry;
};

// Gives each test its own resource folder, registry and generator, since gtest makes a new fixture
// object per test. Tests pass an XML element to Build and then look at the slider's class and
// names, the recorded tags or the error text.
class SliderFactory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The image manager is shared by the whole process. Dropping its instance before the files
        // are written, and again in TearDown, keeps one test's instance from reaching the next.
        TarvelImageManager::DestroyInstance();
        // copy_file does not create missing folders, so "fonts" has to exist before the font is
        // copied into it.
        std::filesystem::create_directories(resources.Resources() / "fonts");
        // This form of copy_file throws when the target already exists, so the resource folder
        // must start out without the font.
        std::filesystem::copy_file(BuiltResources() / "fonts" / "fontawesome-webfont.ttf",
                                   resources.Resources() / "fonts" / "fontawesome-webfont.ttf");
        // Writes dial_1.png to dial_5.png, the series that image="dial_.png" with image-nb="5"
        // stands for in the elements below. The red channel is k, so no two pictures are alike.
        for (int k = 1; k <= 5; ++k)
            WriteFile(resources.Resources() / ("dial_" + std::to_string(k) + ".png"),
                      Png(4, 4, juce::Colour(static_cast<uint8_t>(k), 0, 0)));
    }
    void TearDown() override { TarvelImageManager::DestroyInstance(); }

    // Runs one element through the factory and takes ownership of the result. With no record, the
    // recording of used components stays off. With no extension, the overload without one is
    // called. An exception from the factory goes on to the caller, which the error tests rely on.
    std::unique_ptr<ISlider> Build(const std::string& element, SShared* record = nullptr,
                                   const SliderFactoryExtension* extension = nullptr)
    {
        // The XML and its context last only until Build returns, while the slider lives on in the
        // test.
        XmlFixture xml(element);
        xml.context.parameterControllerGenerator = &generator;
        xml.context.doubleConstants["KIND"] = 0;
        // Lets a test write type="${GHOSTY}" and get the set "ghostfader", which shows that
        // constants are expanded before the keyword is looked up.
        xml.context.stringConstants["GHOSTY"] = "ghostfader";
        xml.context.recordUsedComponents = record != nullptr;
        // The record is copied out also when the factory throws.
        struct CopyRecord
        {
            // Runs on a normal return and during unwinding alike. The guard is declared after xml
            // and is therefore destroyed before it, so the context it reads from still exists
            // here.
            ~CopyRecord()
            {
                // Assigns instead of merging: a record used for several builds holds the tags of
                // the last one only. The tests that reuse one record depend on this.
                if (to != nullptr)
                    to->usedTags = from.usedTags;
            }
            SShared* to;
            const SShared& from;
        } copy{record, xml.context};
        // The two overloads are kept apart on purpose: without an extension the test reaches the
        // framework's own entry point, not the extended one with an empty extension.
        return std::unique_ptr<ISlider>(extension != nullptr
                                            ? CreateSliderComposer(*xml.node, "comp", nullptr, xml.context, *extension)
                                            : CreateSliderComposer(*xml.node, "comp", nullptr, xml.context));
    }

    ScopedResources resources{"slider-factory"};
    // Has to stand before the generator, which is built from a reference to it. Members are
    // created in this order and destroyed in reverse, and sliders held in a test body are gone
    // before any of them.
    FakeRegistry registry;
    SliderFactoryRegionGenerator generator{registry};
};

// Everything any feature set requires.
const std::string kEverything = R"( param="1" fader-size="10" image="dial_.png" image-nb="5" center-image="NO_IMAGE">
    <multiple_params param="2" title="secondary"/><multiple_params param="3" title="mod-amount"/>
    <multiple_params param="4" title="Switch"/><multiple_params param="5" title="highlighted-region"/>
    <multiple_params param="6" title="sum-base"/><multiple_params param="7" title="sum-offset"/>
    <multiple_params param="8" title="mouse-down-param"/><multiple_params param="10" title="constrain-upper"/>
    <zone val="0.5" size="0.1"/>)";

// Builds the full product of views and creators. kEverything supplies the parameters, images and
// zone that the sets ask for, so a throw points to the pair itself and not to a missing attribute.
TEST_F(SliderFactory, EveryViewWithEverySetBuildsItsClass)
{
    // An assertion, not an expectation: with another number of views the loops and the total below
    // would no longer mean anything.
    ASSERT_EQ(SliderViews().size(), 9u);
    int built = 0;
    for (const SliderViewRow& view : SliderViews())
    {
        // The 44 are the plain slider with its empty keyword and the 43 framework sets listed in
        // KeywordOrderOfBothFactories.
        ASSERT_EQ(view.creators().size(), 44u) << view.view;
        for (const SliderCreatorRow& row : view.creators())
        {
            // The view's name serves as the tag here, so this loop does not use the "slider"
            // alias. The alias gets its check after the loop. For the plain row the element
            // carries type="".
            const std::string tag(view.view);
            const std::string element =
                "<" + tag + " type=\"" + std::string(row.keyword) + "\"" + kEverything + "</" + tag + ">";
            // Declared outside the macro so that the slider built inside it can still be examined
            // afterwards.
            std::unique_ptr<ISlider> slider;
            // Must be an assertion: after a throw the pointer is null, and the next lines would
            // dereference it.
            ASSERT_NO_THROW(slider = Build(element)) << tag << " " << row.keyword;
            EXPECT_EQ(slider->GetViewName(), view.view);
            EXPECT_EQ(slider->GetFeatureSetName(), row.keyword);
            ++built;
        }
    }
    // Confirms that all 396 pairs were really built and that no loop ran short.
    EXPECT_EQ(built, 9 * 44);
    // The class of a pair, with its mixins in the set's order.
    auto knob = Build(R"(<slider view="softknob" type="magneticfader")" + kEverything + "</slider>");
    using MagneticFaderKnob = SliderComposer<SoftKnob, MagneticFader, WithMagnetism, WithFader>;
    // The order of the mixins is part of the template type. A composer with WithFader before
    // WithMagnetism would be another class, and this cast would give null.
    EXPECT_NE(dynamic_cast<MagneticFaderKnob*>(knob.get()), nullptr);
}

// Checks which source decides the view and the type, and which tags a build records: "ISlider"
// plus either the tag or view name alone, or type and view joined by an underscore.
TEST_F(SliderFactory, ViewAndTypeChoiceAndRecords)
{
    SShared record;
    auto plain = Build(R"(<slider param="1"/>)", &record);
    using PlainComposer = SliderComposer<ISlider, NoFeature, WithNoFeature>;
    // The tag "slider" without a view gives a composer over ISlider itself, not over one of the
    // named views.
    EXPECT_NE(dynamic_cast<PlainComposer*>(plain.get()), nullptr);
    // No type was given, so the second tag is the bare "slider" with no underscore part.
    EXPECT_EQ(record.usedTags, (std::set<std::string>{"ISlider", "slider"}));

    auto knob = Build(
        R"(<slider param="1" view="softknob" type="magneticfader" fader-size="5"><zone val="0.5" size="0.1"/></slider>)",
        &record);
    // Although the element's tag is "slider", the record names the view that was chosen, softknob.
    // The tags of the first build are gone because Build overwrites the record.
    EXPECT_EQ(record.usedTags, (std::set<std::string>{"ISlider", "magneticfader_softknob"}));

    // "view" only counts on the tag "slider"; type "slider" is the plain slider, recorded as typed.
    auto stillKnob = Build(R"(<softknob param="1" view="softbar" type="slider"/>)", &record);
    // The tag softknob wins and view="softbar" is ignored.
    EXPECT_EQ(stillKnob->GetViewName(), "softknob");
    // The keyword "slider" chooses the plain set, whose own name is empty, so the typed word shows
    // up in the record and not here.
    EXPECT_EQ(stillKnob->GetFeatureSetName(), "");
    EXPECT_EQ(record.usedTags, (std::set<std::string>{"ISlider", "slider_softknob"}));

    auto ghost = Build(R"(<softbar param="1" type="${GHOSTY}" fader-size="5"/>)");
    EXPECT_EQ(ghost->GetFeatureSetName(), "ghostfader");
    // An empty type counts as no type: the result is the plain slider and not an error.
    auto empty = Build(R"(<softbar param="1" type=""/>)");
    EXPECT_EQ(empty->GetFeatureSetName(), "");

    // The lookup is case-sensitive, so "Fader" fails. An unknown view without a type gives the
    // view error, but with a type it gives the slider error, even when the type itself is a known
    // one such as "fader". "btfader" is in the registry but is not a framework set, so it is
    // unknown here.
    const std::pair<const char*, const char*> errors[] = {
        {R"(<softknob param="1" type="Fader"/>)", "ISlider: slider unknown. view:'softknob', type='Fader'"},
        {R"(<slider param="1" view="knob"/>)", "ISlider: view unknown:'knob'"},
        {R"(<slider param="1" view="knob" type="fader"/>)", "ISlider: slider unknown. view:'knob', type='fader'"},
        {R"(<softknob param="1" type="btfader"/>)", "ISlider: slider unknown. view:'softknob', type='btfader'"},
    };
    for (const auto& [element, message] : errors)
    {
        SShared failed;
        // The init-capture gives the lambda its own variable instead of capturing the structured
        // binding by name, which compilers have been slow to support.
        EXPECT_EQ(SliderErrorOf([&, element = element] { Build(element, &failed); }), message) << element;
        // This says something about the factory because Build copies the record out even on a
        // throw. An empty set means nothing was recorded before the failure, not that the copy was
        // skipped.
        EXPECT_TRUE(failed.usedTags.empty()) << element;
    }
}

} // namespace

namespace
{
using namespace SliderTest;

// Stand-ins for an application's two sets, filling the registry's places for them.
struct AppFader : FeatureSetOf<false, WithGhost>
{
    // The word matched against the type attribute, and the one that GetFeatureSetName returns for
    // such a slider.
    static constexpr std::string_view Name = "btfader";
};
// Has the same WithNoFeature mixin as the plain slider, yet gives a different composer class
// because the set is a template argument of its own.
struct AppKnob : FeatureSetOf<false, WithNoFeature>
{
    static constexpr std::string_view Name = "limited-knob";
};

// The lookup that the factory is given through the extension: it maps a view name to the rows the
// application adds for that view.
std::span<const SliderCreatorRow> AppCreatorsOf(std::string_view view)
{
    // Static, because the function returns a span over the table: a local array would be gone by
    // the time the caller reads it.
    static constexpr auto bar = SliderCreatorTable::ApplicationRows<SoftBar, AppFader, AppKnob>();
    static constexpr auto knob = SliderCreatorTable::ApplicationRows<SoftKnob, AppFader, AppKnob>();
    if (view == "softbar")
        return bar;
    if (view == "softknob")
        return knob;
    // An empty span means the application adds nothing to this view. A textslider with type
    // "btfader" then ends in the usual "slider unknown" error.
    return {};
}

// Pairs the lookup with a name that is added to the recorded tags of a successful build made
// through this extension.
const SliderFactoryExtension kApp{&AppCreatorsOf, "custom_slider_features"};

// Pins the registry's order, which the creators of each view must repeat. A new feature set has to
// be entered here at its own place, and the count of 44 in the first test changes with it if it is
// a framework set.
TEST(SliderRegistry, KeywordOrderOfBothFactories)
{
    const std::vector<std::string_view> order{"fader",
                                              "double",
                                              "modulation",
                                              "feedback",
                                              "faderfeedback",
                                              "ghost",
                                              "ghostfader",
                                              "magnetic",
                                              "doublemagnetic",
                                              "magneticfader",
                                              "magneticmodulation",
                                              "magneticmodfader",
                                              "hiddenandvarying",
                                              "magnetichiddenandvarying",
                                              "mapped_sensitivity",
                                              "doubleandmod",
                                              "modfader",
                                              "doublemodfader",
                                              "constrained",
                                              "customreset",
                                              "customresetfader",
                                              "switch",
                                              "discretized",
                                              "discretizedmappedsensitivity",
                                              "highlight",
                                              "modulationhighlight",
                                              "modulationhighlightdiscretized",
                                              "magneticmodulationhighlightdiscretized",
                                              "magneticmodulationhighlight",
                                              "mouseupnotifier",
                                              "magneticswitch",
                                              "magneticfaderswitch",
                                              "modulationdiscretized",
                                              "mousedownparam",
                                              "randomfader",
                                              "magneticrandomfader",
                                              "parametersum",
                                              "magneticdiscretized",
                                              "magneticfeedback",
                                              "magnetichiddenandvaryingfeedback",
                                              "constrainedfader",
                                              "magneticconstrainedfader",
                                              "autofade",
                                              "btfader",
                                              "limited-knob"};
    std::vector<std::string_view> registry;
    std::vector<std::string_view> framework;
    for (const SliderRegistryRow& row : kSliderFeatureRegistry)
    {
        registry.push_back(row.keyword);
        // Rows without this flag are the places kept for an application's sets. They are in the
        // registry but not among the framework's creators.
        if (row.framework)
            framework.push_back(row.keyword);
    }
    EXPECT_EQ(registry, order);
    // Dropping the last two keywords, "btfader" and "limited-knob", leaves the 43 framework sets,
    // so the application's rows must stay at the end.
    EXPECT_EQ(framework, std::vector<std::string_view>(order.begin(), order.end() - 2));
    // Every view's creators follow the registry: the plain slider, then the framework's sets.
    for (const SliderViewRow& view : SliderViews())
    {
        std::vector<std::string_view> rows;
        for (const SliderCreatorRow& row : view.creators())
            rows.push_back(row.keyword);
        // The plain slider has no registry row but comes first among each view's creators, so its
        // empty keyword is put in front for the comparison.
        framework.insert(framework.begin(), "");
        EXPECT_EQ(rows, framework) << view.view;
        // Takes the empty keyword out again. Without this the second view would be compared with a
        // list that starts with two of them.
        framework.erase(framework.begin());
    }
}

// Shows that the application's sets can be reached only with an extension, and that passing one
// leaves the framework's sets and errors as they were.
TEST_F(SliderFactory, ApplicationSetsOnlyThroughTheExtension)
{
    for (const SliderViewRow& view : SliderViews())
        for (const char* type : {"btfader", "limited-knob"})
        {
            const std::string tag(view.view);
            SShared record;
            // Nine views with two types make 18 builds, each of which must fail with its own view
            // and type in the message.
            EXPECT_EQ(SliderErrorOf([&] { Build("<" + tag + R"( param="1" type=")" + type + R"("/>)", &record); }),
                      "ISlider: slider unknown. view:'" + tag + "', type='" + type + "'");
            EXPECT_TRUE(record.usedTags.empty());
        }

    SShared record;
    auto fader = Build(R"(<slider view="softknob" param="1" type="btfader"/>)", &record, &kApp);
    // The alias with a view attribute works for application sets too: the composer has SoftKnob as
    // its view and the application's set as its feature.
    EXPECT_NE((dynamic_cast<SliderComposer<SoftKnob, AppFader, WithGhost>*>(fader.get())), nullptr);
    EXPECT_EQ(fader->GetFeatureSetName(), "btfader");
    // The build records three tags: the base, the type joined with the view, and the extension's
    // name.
    EXPECT_EQ(record.usedTags, (std::set<std::string>{"ISlider", "btfader_softknob", "custom_slider_features"}));
    auto knob = Build(R"(<softbar param="1" type="limited-knob"/>)", nullptr, &kApp);
    EXPECT_NE((dynamic_cast<SliderComposer<SoftBar, AppKnob, WithNoFeature>*>(knob.get())), nullptr);

    // The framework's sets and the untyped path reach the framework's creators.
    auto plain = Build(R"(<softbar param="1"/>)", &record, &kApp);
    EXPECT_NE((dynamic_cast<SliderComposer<SoftBar, NoFeature, WithNoFeature>*>(plain.get())), nullptr);
    // The extension's name is recorded even though this slider came from a framework creator.
    // Having passed the extension is enough.
    EXPECT_EQ(record.usedTags, (std::set<std::string>{"ISlider", "softbar", "custom_slider_features"}));
    auto typedPlain = Build(R"(<softbar param="1" type="slider"/>)", &record, &kApp);
    EXPECT_EQ(record.usedTags, (std::set<std::string>{"ISlider", "slider_softbar", "custom_slider_features"}));
    auto faderBar = Build(R"(<softbar param="1" view="softknob" type="fader" fader-size="4"/>)", nullptr, &kApp);
    // As without an extension, the view attribute is ignored on a tag other than "slider", so the
    // class is built on SoftBar.
    EXPECT_NE((dynamic_cast<SliderComposer<SoftBar, Fader, WithFader>*>(faderBar.get())), nullptr);

    // A view the application adds nothing to, and the errors: nothing recorded.
    const std::pair<const char*, const char*> errors[] = {
        {R"(<textslider param="1" type="btfader"/>)", "ISlider: slider unknown. view:'textslider', type='btfader'"},
        {R"(<softbar param="1" type="limited-knob "/>)",
         "ISlider: slider unknown. view:'softbar', type='limited-knob '"},
        {R"(<slider param="1" view="bar" type="btfader"/>)", "ISlider: slider unknown. view:'bar', type='btfader'"},
        {R"(<slider param="1" view="bar"/>)", "ISlider: view unknown:'bar'"},
    };
    for (const auto& [element, message] : errors)
    {
        SShared failed;
        EXPECT_EQ(SliderErrorOf([&, element = element] { Build(element, &failed, &kApp); }), message) << element;
        EXPECT_TRUE(failed.usedTags.empty()) << element;
    }
}

} // namespace

namespace
{
using namespace SliderTest;

// Names can come from the element, from its style or from a constant. Wherever they come from,
// they must match a keyword in full, with no trimming and no folding of case.
TEST_F(SliderFactory, NamesFromStylesAndConstantsMatchedWholeAndExactly)
{
    // The node first, its style after it.
    const auto build = [&](const std::string& node, const std::string& style) {
        // Joined, the two strings become two elements side by side, which is how the style is
        // found as the next sibling. With an empty style string there is no second element, and
        // the cases that pass one do not refer to style "S".
        XmlFixture xml(node + style);
        xml.context.parameterControllerGenerator = &generator;
        xml.context.predefinedStyles["S"] = xml.node->next_sibling();
        xml.context.stringConstants["V"] = "softknob";
        xml.context.stringConstants["R"] = "customreset";
        return std::unique_ptr<ISlider>(CreateSliderComposer(*xml.node, "comp", nullptr, xml.context));
    };
    const std::string image = R"( param="1" image="dial_.png" image-nb="5")";
    auto styled = build("<slider predefined-style=\"S\"" + image + R"(><zone val="0.5" size="0.1"/></slider>)",
                        R"(<s view="imageslider" type="magnetic"/>)");
    // The element has neither view nor type of its own, so both come from the style.
    EXPECT_NE((dynamic_cast<SliderComposer<ImageSlider, Magnetic, WithMagnetism>*>(styled.get())), nullptr);
    auto own = build("<slider predefined-style=\"S\" type=\"ghost\"" + image + "/>",
                     R"(<s view="imageslider" type="magnetic"/>)");
    // The element's own type "ghost" wins over the style's "magnetic", while the missing view is
    // still taken from the style. The two attributes are therefore resolved separately.
    EXPECT_NE((dynamic_cast<SliderComposer<ImageSlider, Ghost, WithGhost>*>(own.get())), nullptr);
    auto constants = build(R"(<slider param="1" view="${V}" type="${R}"/>)", "");
    EXPECT_NE((dynamic_cast<SliderComposer<SoftKnob, CustomReset, WithCustomResetValue>*>(constants.get())), nullptr);

    // Covers another case, a trailing space and an extra letter, for the type, and a trailing
    // space for the view. The messages quote the text just as it was written, spaces included.
    const std::pair<const char*, const char*> errors[] = {
        {R"(<softknob param="1" type="Highlight"/>)", "ISlider: slider unknown. view:'softknob', type='Highlight'"},
        {R"(<softknob param="1" type="highlight "/>)", "ISlider: slider unknown. view:'softknob', type='highlight '"},
        {R"(<softknob param="1" type="highlightx"/>)", "ISlider: slider unknown. view:'softknob', type='highlightx'"},
        {R"(<slider param="1" view="softknob "/>)", "ISlider: view unknown:'softknob '"},
        // The expansion's and the style's own errors pass unchanged.
        {R"(<slider param="1" view="${NOPE}"/>)", "In string \"${NOPE}\", constant not found: NOPE"},
        {R"(<slider param="1" predefined-style="T"/>)", "Style T not existing"},
    };
    // Compares only as many characters as the expected text has, so an error may carry more after
    // it. The "unknown" messages end with the closing quote, so a longer name could not slip
    // through.
    for (const auto& [element, message] : errors)
        EXPECT_EQ(SliderErrorOf([&, element = element] { build(element, ""); }).substr(0, std::string(message).size()),
                  message)
            << element;
}

} // namespace
