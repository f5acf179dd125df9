// The top-level view: host of the view component, error panel and deferred rebuild.
#include "core/view/BaseView.h"
#include "JuceText.h"

#include "CLog.h"
#include "Resources.h"
#include "core/builder/UIBuilder.h"
#include "core/view/ViewComp.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

// Runs on the message thread once the delay set by RequestRebuild has passed.
void BaseView::RebuildHelper::timerCallback()
{
    BaseView* target = view;
    if (target == nullptr)
    {
        stopTimer();
        return;
    }
    // The debug tool window belongs to the builder that the rebuild replaces: it closes with
    // it and opens again, at the same place, on the new one.
    std::optional<juce::Rectangle<int>> debugWindowBounds;
    if (UIBuilder* builder = target->GetBuilder(); builder != nullptr && builder->GetDebugToolWindow() != nullptr)
    {
        debugWindowBounds = builder->GetDebugToolWindow()->getBounds();
        builder->CloseDebugWindow();
    }
    target->Rebuild();
    // The builder is fetched again because Rebuild may have set another one; the pointer read
    // before it must not be used here.
    if (UIBuilder* builder = target->GetBuilder(); builder != nullptr && debugWindowBounds)
    {
        builder->OpenDebugWindow();
        if (juce::DocumentWindow* window = builder->GetDebugToolWindow())
            window->setBounds(*debugWindowBounds);
        if (target->isShowing())
            target->grabKeyboardFocus();
    }
    // A JUCE timer repeats until stopped; this makes each request rebuild once.
    stopTimer();
}

// The copy list is read once, here: a list edited later is not seen by CopyXmlFiles of this view.
BaseView::BaseView(ViewComp* viewComp)
    : SmartComponent("JUCE_BASE_VIEW")
    , m_viewComp(viewComp)
{
    CLog::Log("gui", CLog::Notice, "CTOR BaseView");
    m_xmlFileCopies = ReadXmlFileCopies(GetXmlFileCopiesPath());
}

BaseView::~BaseView()
{
    // The OpenGL context is attached to this component, so it has to be detached while the
    // component still exists. The view component is not owned here and must still be alive if its
    // pointer is set.
    if (m_viewComp != nullptr)
        m_viewComp->ReleaseContext();
    CLog::Log("gui", CLog::Notice, "DTOR BaseView");
    m_rebuildHelper.stopTimer();
    m_rebuildHelper.view = nullptr;
}

void BaseView::SetGuiLoaded(bool loaded)
{
    // Done before the early return, so an old error text goes even when the state stays loaded.
    if (loaded)
        m_panelError.clear();
    if (m_guiLoaded == loaded)
        return;
    // Set before the attach below, because CreateContext reads IsGuiLoaded to decide whether the
    // new context paints the host's layer.
    m_guiLoaded = loaded;
    // The error panel is painted by the host's own layer, which the OpenGL context draws only
    // when it was made for it.
    if (m_viewComp != nullptr && m_viewComp->GetContext() != nullptr)
        m_viewComp->AttachToParentGLContext();
    repaint();
}

void BaseView::ShowGuiLoadingError(const std::string& text)
{
    // There is no early return for an unchanged state: a second error replaces the text and is
    // repainted, without a new context.
    m_panelError = text;
    const bool wasLoaded = m_guiLoaded;
    m_guiLoaded = false;
    // As in SetGuiLoaded: a context made while the interface was loaded does not draw the
    // host's layer, where the panel is (a second interface failing after the first loaded).
    if (wasLoaded && m_viewComp != nullptr && m_viewComp->GetContext() != nullptr)
        m_viewComp->AttachToParentGLContext();
    repaint();
}

void BaseView::visibilityChanged()
{
    // Comes before the base class and JUCE's component listeners handle the change: an attached
    // context may then stop and wait for the render thread, which may itself be waiting for the
    // message thread.
    if (m_viewComp != nullptr)
        m_viewComp->AbortRenderLockWait();
    SmartComponent::visibilityChanged();
}

void BaseView::parentHierarchyChanged()
{
    if (m_viewComp != nullptr)
        m_viewComp->AbortRenderLockWait();
    SmartComponent::parentHierarchyChanged();
}

void BaseView::CopyXmlFiles()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::string base =
        m_xmlFilesBaseFolder.empty() ? Resources::GetInstance()->GetResourcesFolder() : m_xmlFilesBaseFolder;
    CopyXmlFileList(m_xmlFileCopies, base);
}

void BaseView::RequestRebuild(int delayMs)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_viewComp != nullptr)
        m_viewComp->guiWillRebuild();
    // The signal above goes out at once for each request, but starting a running timer again
    // restarts its delay. With 200 ms, requests at 0 and 150 ms give two signals and one rebuild
    // at about 350 ms.
    m_rebuildHelper.view = this;
    m_rebuildHelper.startTimer(delayMs);
}

std::string BaseView::GetPanelErrorText() const
{
    if (!m_panelError.empty())
        return m_panelError;
    return m_builder != nullptr ? m_builder->GetLastError() : std::string("Unkwown error");
}

void BaseView::PaintOver(juce::Graphics& g)
{
    SmartComponent::PaintOver(g);
    if (m_guiLoaded)
        return;
    const int w = getWidth();
    const int h = getHeight();
    // The cast selects the overload with alpha from 0 to 255, so 128 is about half; the other
    // overload takes a float from 0 to 1.
    g.setColour(juce::Colours::black.withAlpha(static_cast<uint8_t>(128)));
    g.fillRect(0, 0, w, h);
    // In a view of 800 by 600 the panel is 400 by 300 at (200, 150), its title takes the top 75
    // pixels, and the text starts at (250, 225), 300 wide.
    const juce::Rectangle<int> panel(w / 4, h / 4, w / 2, h / 2);
    g.setColour(juce::Colours::black);
    g.fillRect(panel);
    g.setColour(juce::Colours::white);
    g.drawRect(panel, 1);
    g.drawText("Unexpected error on gui loading", juce::Rectangle<int>(w / 4, h / 4, w / 2, h / 8),
               juce::Justification::centred);
    const std::string text = GetPanelErrorText();
    // The text layout is skipped when the repainted area ends left of the text, at x 250 or less
    // in that example.
    if (!text.empty() && w / 4 + w / 16 < g.getClipBounds().getRight())
    {
        juce::AttributedString attributed;
        attributed.setJustification(juce::Justification::topLeft);
        attributed.setWordWrap(juce::AttributedString::byWord);
        attributed.append(Tarvel::ToJuceString(text), g.getCurrentFont(), juce::Colours::white);
        juce::TextLayout layout;
        const float width = static_cast<float>(w / 2 - w / 8);
        layout.createLayout(attributed, width);
        layout.draw(g, juce::Rectangle<float>(static_cast<float>(w / 4 + w / 16), static_cast<float>(h / 4 + h / 8),
                                              width, layout.getHeight()));
    }
}

void BaseView::UpdateScaleFactor()
{
    SmartComponent::UpdateScaleFactor();
    // Without a builder the view component is not told of the new scale either.
    if (m_builder == nullptr)
        return;
    m_builder->UpdateImageScaleForDisplay();
    if (m_viewComp != nullptr)
        m_viewComp->UpdateScaleFactor();
    repaint();
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
