#pragma once

// Live previews of one widget of an interface description: the component's XML text and the
// texts of the predefined styles it uses become a small description of their own (the styles
// folded into the component, the widget centred), which a builder of the product builds into a
// preview component. And the widget templates of the catalogue: files of a component followed
// by its styles, grouped in category folders.
//
// Thread: the message thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{
class IPresetManager;
namespace DeclarativeUI
{
class SmartComponent;
class UIBuilder;
} // namespace DeclarativeUI
} // namespace Tarvel::JuceTarvelLib

namespace Tarvel::JuceTarvelLib::Debug
{

using PreviewConstants = std::map<std::string, std::string>;

inline constexpr const char* kNoWidgetText = "No widget to show";
inline constexpr const char* kPreviewNotAvailable = "Preview not available";

struct TemplateTexts
{
    std::string component;
    std::vector<std::string> styles;
};

// A template file's text: the component element, then each style element, separated by ">,".
TemplateTexts SplitTemplateFile(const std::string& text);

// The name of the executable without its folder and extension.
std::string ProgramName();

class WidgetPreviewer
{
public:
    WidgetPreviewer(IPresetManager* presetManager, DeclarativeUI::SmartComponent* preview);
    ~WidgetPreviewer();

    // Rebuilds the preview component from the texts (nothing for an empty component text).
    void Preview(const std::string& component, const std::vector<std::string>& styles,
                 const PreviewConstants& constants);

    // The description the preview builds: the component with its styles folded in, inside a
    // frame of the preview's size, or the frame with the "No widget to show" message.
    std::string ComposePreviewXml(const std::string& component, const std::vector<std::string>& styles,
                                  const PreviewConstants& constants) const;
    // The attributes of every style named name, the child's before its parents'. A style
    // chain that comes back to a style already met stops there (logged).
    static std::string ExpandStyle(const std::string& name, const std::vector<std::string>& styles);
    // What remains of a style element without its tag, title and end: its attribute list.
    static std::string StripStyleElement(const std::string& style);

    DeclarativeUI::UIBuilder* GetBuilder() const { return m_builder.get(); }
    DeclarativeUI::SmartComponent* GetPreviewComponent() const { return m_preview; }
    const std::string& GetProgramName() const { return m_programName; }

private:
    void ShowMessage(const std::string& text);

    std::string m_programName;
    IPresetManager* m_presetManager;
    std::unique_ptr<DeclarativeUI::UIBuilder> m_builder;
    DeclarativeUI::SmartComponent* m_preview;
};

} // namespace Tarvel::JuceTarvelLib::Debug
