// The debug tools over interfaces built by the real builder: a preset manager that gives the
// widget editor the product's builder and preview builders, the widget editor's shipped
// description, and a product interface file named after this test program.
#pragma once

#include "BehaviourFixture.h"

#include <filesystem>
#include <fstream>

#include "devtools/debug/WidgetPreviewer.h"

namespace DebugTest
{
using namespace BehaviourTest;

// The product's preset manager as the widget editor sees it.
class PreviewPresets : public IPresetManager
{
public:
    PreviewPresets(Registry& registry, std::vector<std::string>& log)
        : m_registry(registry)
        , m_log(log)
    {
    }
    UIBuilder* GetUIBuilder() override { return product; }
    UIBuilder* CreateUIBuilder(int, SmartComponent* root) override
    {
        ++made;
        return new TestBuilder(this, &midi, root, m_registry, m_log);
    }

    UIBuilder* product = nullptr;
    int made = 0;
    BasicMidiAssignmentManager midi;

private:
    Registry& m_registry;
    std::vector<std::string>& m_log;
};

inline juce::MouseEvent AltClick(juce::Component& c)
{
    return MakeSyntheticMouseEvent(
        {2.f, 2.f}, &c, {2.f, 2.f},
        juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
}

class DebugFixture : public BehaviourFixture
{
protected:
    void SetUp() override
    {
        BehaviourFixture::SetUp();
        preview.product = builder.get();
    }
    std::filesystem::path ProductFile() const
    {
        return folder.Path() / (Tarvel::JuceTarvelLib::Debug::ProgramName() + "_gui.xml");
    }
    void WriteProductFile(const std::string& components, const std::string& styles)
    {
        std::ofstream(ProductFile(), std::ios::binary)
            << "<rootnode syntax_version=\"2\">\n<predefined-styles>\n"
            << styles << "</predefined-styles>\n<components x=\"0\" y=\"0\" w=\"800\" h=\"600\">\n"
            << components << "</components>\n</rootnode>\n";
    }
    // The widget editor's own description, as shipped.
    void InstallWidgetEditorFile()
    {
        std::filesystem::create_directories(folder.Path() / "gui_xml");
        std::filesystem::copy_file(std::filesystem::path(QC_SOURCE_RESOURCE_DIR) / "gui_xml" /
                                       "gui-widget-editor-generated.xml",
                                   folder.Path() / "gui_xml" / "gui-widget-editor-generated.xml",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void WriteTemplate(const std::string& category, const std::string& file, const std::string& text)
    {
        const auto dir = folder.Path() / "gui_xml" / "widgetEditorTemplatesGenerated" / category;
        std::filesystem::create_directories(dir);
        std::ofstream(dir / file, std::ios::binary) << text;
    }

    PreviewPresets preview{registry, calls};
};

} // namespace DebugTest
