// The preset loaders built from interface descriptions by the real builder: their tags, and the
// errors of a description that lacks what the multi preset loader needs.
#include "BuilderTestSupport.h"

#include "rest/presetwidgets/PresetLoaderComponent.h"
#include "rest/presetwidgets/PresetMultiLoaderComponent.h"

namespace
{

using namespace BuilderTestSupport;

class PresetWidgetsBuild : public BuilderTest
{
};

TEST_F(PresetWidgetsBuild, LoaderTagBuildsALoader)
{
    ASSERT_TRUE(Build(R"(<r><components x="0" y="0" w="800" h="600">
        <presetloader x="0" y="0" w="100" h="20" title="loader" mode="single"/></components></r>)"));
    auto* loader = dynamic_cast<PresetLoaderComponent*>(builder->FindComponent("loader"));
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->GetMenu().GetListMode(), 0);
}

TEST_F(PresetWidgetsBuild, MultiLoaderErrors)
{
    const std::string loader = R"(<presetloader x="0" y="0" w="10" h="10" title="PresetMultiLoader_Preset_Single1"/>)";
    const auto multi = [](const std::string& attributes, const std::string& children) {
        return R"(<presetmultiloader x="0" y="0" w="100" h="100" title="multi" )" + attributes + ">" + children +
               "</presetmultiloader>";
    };
    EXPECT_NE(ElementError(multi("", loader)).find("nb-child"), std::string::npos);
    EXPECT_NE(ElementError(multi(R"(nb-child="2")", loader))
                  .find("The PresetLoaderComponent has not been defined - PresetMultiLoader_Preset_Single2"),
              std::string::npos);
    EXPECT_NE(ElementError(multi(R"(nb-child="1")", loader)).find("PresetSavePopup"), std::string::npos);
    // A component of another class under the popup's name.
    const std::string wrongPopup = R"(<component x="0" y="0" w="10" h="10" title="PresetSavePopup"/>)";
    EXPECT_NE(ElementError(wrongPopup + multi(R"(nb-child="1")", loader))
                  .find("Mandatory component PresetSavePopup has wrong type."),
              std::string::npos);
}

} // namespace
