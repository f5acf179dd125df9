// Skins from the skins folder with the stored choice, and resolutions with the render scale.
#include "BuilderTestSupport.h"

#include "core/widgets/IWindowResizer.h"

namespace
{

using namespace BuilderTestSupport;

// It has no constants, so a skin selected with this description can only come from the skins
// folder and the stored preference.
const char* const kPlain = R"(<rootnode><components x="0" y="0" w="800" h="600"/></rootnode>)";

// Joins each skin's three fields with bars, so that one vector comparison checks the names, the
// variants and the order of the list. A skin without a variant ends in a bare bar, as in
// "Light|Light|".
std::vector<std::string> SkinNames(const UIBuilder& builder)
{
    std::vector<std::string> names;
    for (const SkinEntry& skin : builder.GetContext().skins)
        names.push_back(skin.name + "|" + skin.displayName + "|" + skin.subskinFile);
    return names;
}

TEST_F(BuilderTest, SkinsFolderScan)
{
    // The display name differs from the file name in case, which tells the two fields apart in the
    // result: "dark|Dark|Dark2".
    Write("gui_xml/skins/dark.xml",
          R"(<skinfile><skin display-name="Dark"><subskin filename="Dark2"/></skin></skinfile>)");
    // This file sits in the folder like the others, but dark.xml declares it as its variant, so it
    // must not be listed as a skin of its own.
    Write("gui_xml/skins/Dark2.xml", "<skinfile/>");
    // The extension is matched whatever its case, and without a display-name the file's base name
    // is used for both fields.
    Write("gui_xml/skins/Light.XML", "<skinfile/>");
    // This file and the next two must be left out: one has another extension, one declares syntax
    // version 2 and one is empty. None of them makes the build fail.
    Write("gui_xml/skins/notes.txt", "<skinfile/>");
    Write("gui_xml/skins/v2.xml", R"(<skinfile syntax_version="2"/>)");
    Write("gui_xml/skins/empty.xml", "");
    ASSERT_TRUE(Build(kPlain));
    EXPECT_EQ(SkinNames(*builder), (std::vector<std::string>{"Light|Light|", "dark|Dark|Dark2"}));
    // Finding skins is not enough to define the constant: here nothing is stored and the
    // description names no default.
    EXPECT_EQ(builder->GetContext().stringConstants.count("__SKIN__"), 0u);

    // A stored variant selects the skin that declares it.
    presets.preferences["__SKIN__"] = "Dark2";
    ASSERT_TRUE(builder->BuildUI(Write("second.xml", kPlain)));
    // The preference holds "Dark2", but the current skin is the declaring skin's name, and the
    // constant gets that same name.
    EXPECT_EQ(builder->GetContext().currentSkin, "dark");
    EXPECT_EQ(builder->GetContext().stringConstants.at("__SKIN__"), "dark");

    // A default in the constants does not override the stored choice.
    ASSERT_TRUE(builder->BuildUI(Write(
        "third.xml",
        R"(<rootnode><constants><string name="__SKIN__" value="Light"/></constants><components x="0" y="0" w="800" h="600"/></rootnode>)")));
    EXPECT_EQ(builder->GetContext().currentSkin, "dark");

    // "Blue" names no skin, yet nothing is thrown, because the stored "Dark2" still resolves to a
    // skin. The same default is an error once nothing is stored, as DefaultSkinFromTheConstants
    // shows.
    EXPECT_EQ(
        ErrorOf([&] {
            builder->BuildUI(Write(
                "bad.xml",
                R"(<rootnode><constants><string name="__SKIN__" value="Blue"/></constants><components x="0" y="0" w="800" h="600"/></rootnode>)"));
        }),
        "(no exception)");
}

TEST_F(BuilderTest, DefaultSkinFromTheConstants)
{
    const std::string withDefault =
        R"(<rootnode><constants><string name="__SKIN__" value="Light"/></constants><components x="0" y="0" w="800" h="600"/></rootnode>)";
    {
        TestSupport::LogCapture log;
        // No skin file has been written at this point, so the macro has nothing to choose from.
        // That is only worth a notice, and the build still succeeds.
        ASSERT_TRUE(Build(
            R"(<rootnode><constants><string name="__SKIN__"/></constants><components x="0" y="0" w="800" h="600"/></rootnode>)"));
        EXPECT_TRUE(log.Contains("gui", CLog::Notice, "[UIBuilder] Found __SKIN__ macro definition but no skins"));
    }
    // Written only now, because the build above needed a folder without skins.
    Write("gui_xml/skins/Light.xml", "<skinfile/>");
    ASSERT_TRUE(Build(withDefault));
    EXPECT_EQ(builder->GetContext().currentSkin, "Light");
    // Applying the default also stores it, so the next build finds it as the user's choice.
    EXPECT_EQ(presets.preferences.at("__SKIN__"), "Light");

    // Without this the stored "Light" would take precedence and the invalid default would go
    // unreported.
    presets.preferences.clear();
    EXPECT_EQ(
        BuildError(
            R"(<rootnode><constants><string name="__SKIN__" value="Blue"/></constants><components x="0" y="0" w="800" h="600"/></rootnode>)"),
        "[UIBuilder] Default value for __SKIN__ macro is not a valid skin (Blue)");

    // A stored choice that names no skin is logged, and the description's default applies.
    presets.preferences["__SKIN__"] = "Gone";
    TestSupport::LogCapture log;
    // The wording is the same as for a bad default, but the outcome differs: a stale stored choice
    // gives a warning and the build goes on, while a bad default in the description throws.
    ASSERT_TRUE(Build(withDefault));
    EXPECT_TRUE(
        log.Contains("gui", CLog::Warning, "[UIBuilder] Default value for __SKIN__ macro is not a valid skin (Gone)"));
    EXPECT_EQ(builder->GetContext().currentSkin, "Light");
}

TEST_F(BuilderTest, SetSkinStoresAListedSkin)
{
    Write("gui_xml/skins/Light.xml", "<skinfile/>");
    Write("gui_xml/skins/dark.xml", "<skinfile/>");
    ASSERT_TRUE(Build(kPlain));
    // A name missing from the scanned list is ignored. The zero count also shows that the build
    // itself stored nothing, as the description has no default.
    builder->SetSkin("Nope");
    EXPECT_EQ(presets.preferences.count("__SKIN__"), 0u);
    builder->SetSkin("dark");
    EXPECT_EQ(presets.preferences.at("__SKIN__"), "dark");
}

// The middle entry has what the other two lack: a path of its own and a width given as an
// expression, 600 * 1.5 = 900.
const char* const kResolutions = R"(<rootnode><resolutions>
    <r name="50%" w="600" h="400"/><r name="75%" path="medium" w="600 * 1.5" h="600"/><r name="100%" w="1200" h="800"/>
</resolutions><components x="0" y="0" w="800" h="600"/></rootnode>)";

TEST_F(BuilderTest, ResolutionsSizeTheRoot)
{
    ASSERT_TRUE(Build(kResolutions));
    // The name is parsed as well as looked up: "75%" gives the scale 0.75, and the entry's size
    // goes to the root.
    builder->SetResolution("75%");
    EXPECT_FLOAT_EQ(builder->GetContext().renderScale, 0.75f);
    EXPECT_EQ(root.getWidth(), 900);
    EXPECT_EQ(root.getHeight(), 600);
    // The image path is the entry's path attribute, or its name when there is none.
    EXPECT_EQ(builder->GetContext().resolutions[1].imagePath, "medium");
    EXPECT_EQ(builder->GetContext().resolutions[0].imagePath, "50%");

    // An unknown name logs and takes the last size; an empty name only takes the size.
    {
        TestSupport::LogCapture log;
        builder->SetResolution("");
        EXPECT_FALSE(log.Contains("not found in UIBuilder"));
        EXPECT_EQ(root.getWidth(), 1200);
        // The root is shrunk first, so that the width of 1200 checked below can only come from the
        // second call.
        root.setSize(1, 1);
        builder->SetResolution("33%");
        EXPECT_TRUE(log.Contains("gui", CLog::Error, "Resolution 33% not found in UIBuilder"));
        EXPECT_EQ(root.getWidth(), 1200);
    }
}

TEST_F(BuilderTest, ResolutionNamesThatAreNoPercentageKeepTheScale)
{
    // One name in each list is unusable: no percentage at the front, no percentage at the end, and
    // a percentage of zero. In the last two the chosen name, "50%", is well formed, so one bad
    // name elsewhere in the list is enough to refuse the change.
    for (const char* list : {R"(<r name="big" w="1" h="1"/><r name="100%" w="2" h="2"/>)",
                             R"(<r name="50%" w="1" h="1"/><r name="full" w="2" h="2"/>)",
                             R"(<r name="50%" w="1" h="1"/><r name="0%" w="2" h="2"/>)"})
    {
        SmartComponent fresh("root");
        fresh.setSize(5, 5);
        RecordingBuilder other(&presets, &midi, &fresh);
        ASSERT_TRUE(other.BuildUI(Write("r.xml", std::string("<r><resolutions>") + list +
                                                     R"(</resolutions><components x="0" y="0" w="5" h="5"/></r>)")));
        other.GetContext().renderScale = 0.5f;
        TestSupport::LogCapture log;
        other.SetResolution(other.GetContext().resolutions.front().name);
        EXPECT_TRUE(log.Contains("gui", CLog::Error, " Invalid name, should be of type 90% ")) << list;
        EXPECT_FLOAT_EQ(other.GetContext().renderScale, 0.5f) << list;
        // The refusal leaves the size alone too: the first entry would have made the root 1 pixel
        // wide.
        EXPECT_EQ(fresh.getWidth(), 5) << list;
    }
}

// Stands in for a window resizer that reacts to a resolution change. The callback runs inside the
// builder's own call, which lets a test re-enter the builder or throw from there.
struct SkinsAndResolutionsResizer : IWindowResizer
{
    std::function<void()> onChange;
    int calls = 0;
    void ApplyInitialState() override
    {
        // Counted before the callback runs, so a call that throws is counted as well.
        ++calls;
        if (onChange)
            onChange();
    }
    const ResizerAttributes& GetResizerAttributes() const override { return amounts; }
    bool GetResizerToggleState() const override { return false; }
    OpenGLRenderContext* GetResizerRenderContext() const override { return nullptr; }
    ResizerAttributes amounts;
};

TEST_F(BuilderTest, ResolutionChangesAreNotReentrant)
{
    ASSERT_TRUE(Build(kResolutions));
    SkinsAndResolutionsResizer resizer;
    builder->AddWindowResizer(&resizer);
    // Asks for another resolution while the first change is still being applied.
    resizer.onChange = [&] { builder->SetResolution("50%"); };
    builder->SetResolution("100%");
    // One call means the nested request was ignored. Had it been carried out, the resizer would
    // have been called again and would have asked again, without end.
    EXPECT_EQ(resizer.calls, 1);
    EXPECT_EQ(builder->GetContext().currentResolution, "100%");

    // A change that fails does not leave later changes ignored.
    resizer.onChange = [] { throw std::runtime_error("resizer failed"); };
    EXPECT_THROW(builder->SetResolution("75%"), std::runtime_error);
    resizer.onChange = nullptr;
    // The exception left SetResolution halfway, so the mark that blocks nested changes has to be
    // cleared on that path too, or this call would do nothing.
    builder->SetResolution("50%");
    EXPECT_EQ(root.getWidth(), 600);
    // One call each for "100%", "75%" and "50%": the one that threw counts, and the ignored nested
    // request adds none.
    EXPECT_EQ(resizer.calls, 3);
}

} // namespace

namespace
{

using namespace BuilderTestSupport;

// The constant ties the resolutions to parameter 7, whose items must then match the entry names.
const char* const kSizedResolutions = R"(<rootnode syntax_version="2">
    <constants><string name="__SIZE__" param="7"/></constants>
    <resolutions><r name="50%" w="600" h="400"/><r name="75%" w="900" h="600"/><r name="100%" w="1200" h="800"/></resolutions>
    <components x="0" y="0" w="800" h="600"/></rootnode>)";

TEST_F(BuilderTest, SizeParameterMirrorsTheResolution)
{
    // Set before the build, which reads the parameter. The fields are the name, the items, the
    // current index and the normalized value: index 2 of 0 to 2 is 1.0.
    builder->parameters[7] = {"Size", {"50%", "75%", "100%"}, 2, 1.0f};
    ASSERT_TRUE(Build(kSizedResolutions));
    EXPECT_EQ(builder->GetContext().sizeParameterId, 7);
    EXPECT_EQ(builder->GetContext().currentSizeText, "100%");
    builder->SetResolution("75%");
    // "75%" is item 1 of three, and 1 / (3 - 1) = 0.5, so the change is written back to the
    // parameter as well as applied to the root.
    EXPECT_FLOAT_EQ(builder->parameters[7].normalized, 0.5f);
    EXPECT_FLOAT_EQ(builder->GetContext().renderScale, 0.75f);
    EXPECT_EQ(root.getWidth(), 900);
    EXPECT_EQ(root.getHeight(), 600);
}

TEST_F(BuilderTest, SizeParameterMustMatchTheResolutions)
{
    // Two items against three resolutions: the error speaks of the count, not of a particular
    // name.
    builder->parameters[7] = {"Size", {"50%", "100%"}, 0, 0.0f};
    EXPECT_EQ(BuildError(kSizedResolutions),
              "The resolutions node doesn't match the size parameter: The number of resolutions is not the same.");
    RecordingBuilder other(&presets, &midi, &root);
    // With equal counts the names are compared position by position, and the first difference,
    // "80%" against "75%", is reported with both texts.
    other.parameters[7] = {"Size", {"50%", "80%", "100%"}, 0, 0.0f};
    EXPECT_EQ(
        ErrorOf([&] { other.BuildUI(Write("other.xml", kSizedResolutions)); }),
        "The resolutions node doesn't match the size parameter: Got \"80%\" in param, \"75%\" in resolution node.");
}

TEST_F(BuilderTest, ConstantsFromADiscreteParameter)
{
    // The current index is 1, so each constant takes its second value. A double's value is
    // evaluated as an expression, 20 + 1 = 21, while a string's is taken as text.
    builder->parameters[3] = {"Mode", {"a", "b", "c"}, 1, 0.5f};
    ASSERT_TRUE(Build(R"(<rootnode><constants>
        <double name="WIDTH" param="3"><v val="10"/><v val="20 + 1"/><v val="30"/></double>
        <string name="LABEL" param="3"><v val="one"/><v val="two"/><v val="three"/></string>
    </constants><components x="0" y="0" w="800" h="600"/></rootnode>)"));
    EXPECT_EQ(builder->GetContext().doubleConstants.at("WIDTH"), 21.0);
    EXPECT_EQ(builder->GetContext().stringConstants.at("LABEL"), "two");

    // A constant needs one value for each item of its parameter. Two values are refused even
    // though the current index, 1, would find one.
    EXPECT_EQ(
        BuildError(R"(<rootnode><constants>
        <double name="SHORT" param="3"><v val="1"/><v val="2"/></double>
    </constants><components x="0" y="0" w="800" h="600"/></rootnode>)"),
        "Number of values node of constant SHORT doesn't match with nb of discrete values of param Mode : 2 vs 3 ");
}

} // namespace
