/*
 * Writes the build's texts into the panel's children once they are loaded, then listens to two
 * content areas so that a click there hides the panel. The texts come from build-time macros and
 * the program's build time, through static functions that need no panel.
 */
#include "core/widgets/windows/AboutPanel.h"

#include "AboutBuildInfo.h"
#include "platform/ProgramOptions.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

AboutPanel::AboutPanel(const std::string& name, uint8_t topLevelFlags)
    : TTopLevelComponent(name, topLevelFlags)
{
}

AboutPanel::~AboutPanel()
{
    // The content parts hold a raw listener pointer to this panel, so it is withdrawn before the
    // panel goes. Either part may be null, since both are optional.
    if (m_content != nullptr)
        DeclarativeUI::RemoveListener(m_content, this);
    if (m_scrollableContent != nullptr)
        DeclarativeUI::RemoveListener(m_scrollableContent, this);
}

std::string AboutPanel::VersionText()
{
    return QC_ABOUT_VERSION;
}

std::string AboutPanel::ProductNameText()
{
    return QC_ABOUT_PRODUCT_NAME;
}

std::string AboutPanel::ArchitectureText()
{
    return QC_ABOUT_ARCHITECTURE;
}

std::string AboutPanel::BuildTimeText()
{
    const std::string built = Platform::ProgramBuildTime();
    // Without a build time the result stays empty, rather than a lone "_" and build number.
    return built.empty() ? built : built + "_" + QC_ABOUT_BUILD_NUMBER;
}

void AboutPanel::UpdateAfterChildrenLoading()
{
    TTopLevelComponent::UpdateAfterChildrenLoading();
    const std::string name = getName().toStdString();
    const std::pair<const char*, std::string> texts[] = {{"_Version", VersionText()},
                                                         {"_Name", ProductNameText()},
                                                         {"_BuildArch", ArchitectureText()},
                                                         {"_BuildTime", BuildTimeText()}};
    // For a panel named "About" the first child sought is "About_Version". Missing children are
    // skipped, and a child that already has text keeps it, so the description can override a build
    // text.
    for (const auto& [suffix, text] : texts)
        if (SmartComponent* child = GetChild(name + suffix, true); child != nullptr && child->GetText().empty())
            child->SetDrawableText(text);
    m_content = GetChild("AboutPanel_Content", false);
    m_scrollableContent = GetChild("AboutPanel_ScrollableContent", true);
    for (SmartComponent* part : {m_content, m_scrollableContent})
        if (part != nullptr)
            DeclarativeUI::AddListener(part, this);
}

void AboutPanel::onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&)
{
    // Hiding a closed panel would still move the keyboard focus.
    if (isVisible())
        Hide();
}

} // namespace Tarvel::JuceTarvelLib
