// What the builder does with the view that hosts its tree: the OpenGL background of the view
// component, and the skin switch that rebuilds the view.
#include <algorithm>

#include "core/builder/UIBuilder.h"
#include "core/component/SmartComponent.h"
#include "language/description/XMLUtils.h"
#include "core/view/BaseView.h"
#include "core/view/IOpenGLBackground.h"
#include "core/view/ViewComp.h"
#include "core/presets/manager/IPresetManager.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

std::string UIBuilder::ReadOpenGLBackgroundName(const XmlNode& components) const
{
    const XmlAttribute* attribute = GetAttribute("opengl-bg", &components, m_context.GetNodeStyle(&components));
    return attribute != nullptr ? std::string(ValueOf(*attribute)) : std::string();
}

void UIBuilder::AttachOpenGLBackground(const std::string& name)
{
    auto* view = dynamic_cast<ViewComp*>(m_root);
    if (view == nullptr || name.empty())
        return;
    SmartComponent* found = view->GetChild(name, true);
    view->SetOpenGLBackground(dynamic_cast<IOpenGLBackground*>(found));
}

void UIBuilder::SetSkin(const std::string& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (name == m_context.currentSkin)
        return;
    const bool listed = std::any_of(m_context.skins.begin(), m_context.skins.end(),
                                    [&](const SkinEntry& skin) { return skin.name == name; });
    if (!listed)
        return;
    if (m_presetManager != nullptr)
        m_presetManager->SetPreferenceString("__SKIN__", name, true, m_context.instrumentIndex);
    if (m_hostView == nullptr)
        return;
    m_hostView->CopyXmlFiles();
    m_hostView->RequestRebuild(BaseView::kRebuildDelayMs);
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
