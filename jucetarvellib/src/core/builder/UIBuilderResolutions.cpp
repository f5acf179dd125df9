// The sizes an interface can be shown at, and the switch from one to another.
#include <algorithm>
#include <limits>

#include "CLog.h"
#include "language/description/BuilderText.h"
#include "core/builder/UIBuilder.h"
#include "core/graphics/gl/OpenGLRenderContext.h"
#include "core/component/SmartComponent.h"
#include "language/description/XMLUtils.h"
#include "core/view/ViewComp.h"
#include "core/widgets/IWindowResizer.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{

constexpr int32_t kUIBuilderResolutionsMaxInt = std::numeric_limits<int32_t>::max();

void LogInvalidResolutionName(const std::string& name)
{
    CLog::Log("gui", CLog::Error, "Resolution " + name, " Invalid name, should be of type 90% ");
}

} // namespace

bool UIBuilder::BuildResolutionsNode(const XmlNode* node)
{
    m_context.resolutions.clear();
    if (node != nullptr)
    {
        for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
        {
            if (child->type() != rapidxml::node_element)
                continue;
            if (NameOf(*child) == "xmlfile")
            {
                // The included file's resolutions replace this list.
                IncludeConstantsFile(*child);
                break;
            }
            ResolutionEntry entry;
            entry.name = m_context.BasicShared::ExpandConstants(GetRequiredAttribute("name", child, {}));
            const XmlAttribute* path = FindAttribute(*child, "path");
            entry.imagePath =
                path != nullptr ? m_context.BasicShared::ExpandConstants(std::string(ValueOf(*path))) : entry.name;
            entry.width =
                GetIntAttribute("w", child, nullptr, 0, m_context.doubleConstants, kUIBuilderResolutionsMaxInt);
            entry.height =
                GetIntAttribute("h", child, nullptr, 0, m_context.doubleConstants, kUIBuilderResolutionsMaxInt);
            m_context.resolutions.push_back(std::move(entry));
        }
    }
    CheckSizeParameter();
    return true;
}

void UIBuilder::SetResolution(const std::string& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // A change made by a listener during a change is ignored.
    if (m_resolutionGuard)
        return;
    m_resolutionGuard = true;
    // The view component only sets its bounds while the size changes; the mark and the guard
    // go on every way out.
    auto* view = dynamic_cast<ViewComp*>(m_root);
    if (view != nullptr)
        view->SetChangingResolution(true);
    struct ClearGuard
    {
        bool& guard;
        ViewComp* view;
        ~ClearGuard()
        {
            if (view != nullptr)
                view->SetChangingResolution(false);
            guard = false;
        }
    } clearGuard{m_resolutionGuard, view};

    m_context.currentResolution = name;
    const auto found = std::find_if(m_context.resolutions.begin(), m_context.resolutions.end(),
                                    [&](const ResolutionEntry& entry) { return entry.name == name; });
    if (found == m_context.resolutions.end())
    {
        if (!name.empty())
            CLog::Log("gui", CLog::Error, "Resolution " + name, " not found in UIBuilder");
        if (!m_context.resolutions.empty() && m_root != nullptr)
            m_root->SetSize(m_context.resolutions.back().width, m_context.resolutions.back().height);
        return;
    }
    MirrorResolutionInSizeParameter(static_cast<size_t>(found - m_context.resolutions.begin()));
    UpdateImageScaleForDisplay();
    UpdateRootCompSize();
    for (IWindowResizer* resizer : m_windowResizers)
        resizer->ApplyInitialState();
}

void UIBuilder::UpdateRootCompSize()
{
    const auto found =
        std::find_if(m_context.resolutions.begin(), m_context.resolutions.end(),
                     [&](const ResolutionEntry& entry) { return entry.name == m_context.currentResolution; });
    if (found == m_context.resolutions.end())
        return;
    const std::optional<int32_t> selected = ReadPercentage(found->name);
    if (!selected)
    {
        LogInvalidResolutionName(m_context.currentResolution);
        return;
    }
    if (m_context.instrumentIndex != 0)
        return;
    // The reference size is the last entry. A reference that is no percentage, or 0%, would
    // end the change with an error or an infinite scale: log it and keep the scale.
    const std::optional<int32_t> reference = ReadPercentage(m_context.resolutions.back().name);
    if (!reference || *reference == 0)
    {
        LogInvalidResolutionName(m_context.resolutions.back().name);
        return;
    }
    m_context.renderScale = static_cast<float>(*selected) / static_cast<float>(*reference);
    if (m_root == nullptr)
        return;
    if (OpenGLRenderContext* renderContext = m_root->GetRenderContext())
        renderContext->renderScale = m_context.renderScale;
    m_root->SetSize(found->width, found->height);
    ApplyLookAndFeelScale(m_context.renderScale);
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
