#pragma once

// The base of the programs' top-level views. It hosts the ViewComp at the root of its built
// interface, knows the UIBuilder that built it, paints an error panel when loading failed and
// no popup of the interface shows the error, rebuilds on request after a short delay, and
// copies edited description files back to their places before a rebuild (a developer aid).
//
// Thread: the message thread only (the rebuild timer included).

#include <string>

#include <juce_events/juce_events.h>

#include "core/component/SmartComponent.h"
#include "core/view/XmlFileCopies.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

class UIBuilder;
class ViewComp;

class BaseView : public SmartComponent
{
public:
    class RebuildHelper : public juce::Timer
    {
    public:
        ~RebuildHelper() override { stopTimer(); }
        void timerCallback() override;
        BaseView* view = nullptr;
    };

    static constexpr int kRebuildDelayMs = 200;

    explicit BaseView(ViewComp* viewComp);
    ~BaseView() override;

    void PaintOver(juce::Graphics& g) override;
    void UpdateScaleFactor() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    // Asked by the view component before each OpenGL frame.
    virtual bool CanRenderFrame() { return true; }
    // Rebuilds the interface; the framework's view does nothing.
    virtual bool Rebuild() { return false; }

    // Copies every source of the copy list onto its destinations.
    void CopyXmlFiles();
    // Emits the view component's "GuiWillRebuild" and rebuilds after the delay.
    void RequestRebuild(int delayMs = kRebuildDelayMs);

    // The text of the error panel: the error shown by ShowGuiLoadingError, else the builder's
    // last error, "Unkwown error" without builder.
    std::string GetPanelErrorText() const;
    // Shows the error panel with the text (a failed build of another builder than the view's).
    void ShowGuiLoadingError(const std::string& text);

    UIBuilder* GetBuilder() const { return m_builder; }
    void SetBuilder(UIBuilder* builder) { m_builder = builder; }
    ViewComp* GetViewComp() const { return m_viewComp; }
    bool IsGuiLoaded() const { return m_guiLoaded; }
    void SetGuiLoaded(bool loaded);
    const std::string& GetOpenGLVersion() const { return m_openGLVersion; }
    void SetOpenGLVersion(const std::string& version) { m_openGLVersion = version; }
    RebuildHelper& GetRebuildHelper() { return m_rebuildHelper; }
    const XmlFileCopyList& GetXmlFileCopies() const { return m_xmlFileCopies; }
    // Folder the relative paths of the copy list are taken from (default: the resources folder).
    void SetXmlFilesBaseFolder(const std::string& folder) { m_xmlFilesBaseFolder = folder; }

private:
    XmlFileCopyList m_xmlFileCopies;
    ViewComp* m_viewComp;
    UIBuilder* m_builder = nullptr;
    bool m_guiLoaded = true;
    std::string m_panelError;
    std::string m_openGLVersion;
    RebuildHelper m_rebuildHelper;
    std::string m_xmlFilesBaseFolder;
};

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
