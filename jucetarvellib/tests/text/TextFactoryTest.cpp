// The text and selector tags built from a description through the widget factory.
#include <filesystem>
#include <fstream>

#include "BasicToolsTestSupport.h"
#include "core/builder/UIBuilder.h"
#include "Resources.h"
#include "TextTestSupport.h"
#include "core/midi/BasicMidiAssignmentManager.h"
#include "core/widgets/textbox/TextBoxControlled.h"

namespace TextTest
{
namespace
{

// The framework's builder over the test's fake parameters.
class FakeParamBuilder : public UIBuilder
{
public:
    // The generator is constructed after the base class, so UIBuilder's constructor can't make use
    // of it yet.
    FakeParamBuilder(FakeRegistry& registry, BasicMidiAssignmentManager* midi, SmartComponent* root)
        : UIBuilder(nullptr, midi, root)
        , m_generator(registry)
    {
    }
    // Controllers for the param attributes of a description come from the fake generator, so the
    // built boxes read the registry the test has filled.
    IParameterController* CreateParameterController(int32_t id, SmartComponent* c, IViewControlled* view) override
    {
        return m_generator.CreateParameterController(id, c, view);
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}

private:
    FakeGenerator m_generator;
};

// The builder is declared last, since it is given the registry, the MIDI manager and the root,
// which must exist for as long as it does.
class TextFactory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Tarvel::Resources::GetInstance()->AddNewResourcesPath(folder.Path().string());
        root.setSize(400, 300);
        builder = std::make_unique<FakeParamBuilder>(registry, &midi, &root);
    }
    void TearDown() override
    {
        // The built children go first, while the builder that created them still exists.
        root.DeleteAllSmartChildren();
        builder.reset();
    }
    // Wraps the components in a complete description and builds it from a file in the temporary
    // folder. The stream is a temporary object, so the file is flushed and closed at the end of
    // that statement, before BuildUI reads it.
    bool Build(const std::string& components)
    {
        const std::filesystem::path path = folder.Path() / "main.xml";
        std::ofstream(path, std::ios::binary)
            << "<rootnode syntax_version=\"2\"><components x=\"0\" y=\"0\" w=\"400\" h=\"300\">" << components
            << "</components></rootnode>";
        return builder->BuildUI(path.string());
    }

    TestSupport::TempFolder folder{"qc-text-factory"};
    FakeRegistry registry;
    BasicMidiAssignmentManager midi;
    SmartComponent root{"root"};
    std::unique_ptr<FakeParamBuilder> builder;
};

TEST_F(TextFactory, TextTagsMakeTheirBoxes)
{
    registry.At(7).items = {"a", "b", "c"};
    // Value 1 of three items is index 2, so the decimal box shows "2" and the hex box "0x2".
    registry.At(7).value = 1.f;
    ASSERT_TRUE(Build(R"(<textbox title="plain" x="0" y="0" w="100" h="20" editable="true"/>
                         <textbox title="bound" x="0" y="30" w="100" h="20" data-type="dec" param="7"/>
                         <textboxcontrolled title="other" x="0" y="60" w="100" h="20" data-type="hex" param="7"/>
                         <codebox title="code" x="0" y="90" w="100" h="20" param="7"/>)"));
    auto* plain = dynamic_cast<TextBox*>(root.GetChild("plain", true));
    ASSERT_NE(plain, nullptr);
    // TextBoxControlled is itself a TextBox, so the cast above would accept it too. This check
    // shows that a textbox tag without a param stays unbound.
    EXPECT_EQ(dynamic_cast<TextBoxControlled*>(plain), nullptr);
    EXPECT_TRUE(plain->IsEditable());
    auto* bound = dynamic_cast<TextBoxControlled*>(root.GetChild("bound", true));
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->GetText(), "2");
    auto* other = dynamic_cast<TextBoxControlled*>(root.GetChild("other", true));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetText(), "0x2");
    // A code box never binds a parameter.
    EXPECT_NE(dynamic_cast<CodeBox*>(root.GetChild("code", true)), nullptr);
}

TEST_F(TextFactory, BadTextBoxFailsTheBuild)
{
    // The error reaches the caller as an exception and not as a false result. The text is searched
    // for, so the builder may put its own words around it.
    const std::string error =
        ErrorOf([&] { Build(R"(<textbox title="t" x="0" y="0" w="10" h="10" data-type="x"/>)"); });
    EXPECT_NE(error.find("textbox: unknown data type 'x'"), std::string::npos) << error;
}

} // namespace
} // namespace TextTest
