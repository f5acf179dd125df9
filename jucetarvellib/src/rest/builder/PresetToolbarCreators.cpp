// The preset toolbars' creators, and what the toolbars reach of the builder that made them.
#include "rest/builder/PresetToolbarCreators.h"

#include "core/builder/UIBuilder.h"
#include "core/builder/WidgetTagTable.h"
#include "rest/presettoolbar/SimpleBrowserToolbarPreset.h"
#include "core/view/BaseView.h"

#include <memory>

namespace Tarvel::JuceTarvelLib
{

namespace
{

using DeclarativeUI::UIBuilder;
using Node = rapidxml::xml_node<>;

// The builder's skins, resolutions, developer windows and view rebuild, for one toolbar.
class BuilderToolbarHost : public IToolbarHost
{
public:
    // Only a reference is kept, so the builder must outlive the host. Nothing is cached: skins and
    // resolutions are read from the builder's context at the time of the call.
    explicit BuilderToolbarHost(UIBuilder& builder)
        : m_builder(builder)
    {
    }
    // Translates the context's skin records into the toolbar's own Skin type, in the same order.
    // The braces fill Skin by position: name, display name, subskin file.
    std::vector<Skin> GetSkins() const override
    {
        std::vector<Skin> skins;
        for (const auto& skin : m_builder.GetContext().skins)
            skins.push_back({skin.name, skin.displayName, skin.subskinFile});
        return skins;
    }
    std::string GetCurrentSkin() const override { return m_builder.GetContext().currentSkin; }
    // Only the name reaches the builder, so the display name and subskin file in the argument have
    // no effect on which skin is chosen.
    void SetSkin(const Skin& skin) override { m_builder.SetSkin(skin.name); }
    std::vector<std::string> GetResolutions() const override
    {
        std::vector<std::string> names;
        for (const auto& resolution : m_builder.GetContext().resolutions)
            names.push_back(resolution.name);
        return names;
    }
    std::string GetCurrentResolution() const override { return m_builder.GetContext().currentResolution; }
    void SetResolution(const std::string& name) override { m_builder.SetResolution(name); }
    // A static query on UIBuilder: the answer doesn't depend on which builder this host serves.
    bool IsModeEnabled(const std::string& mode) const override { return UIBuilder::IsModeEnabled(mode); }
    void OpenDebugWindow() override { m_builder.OpenDebugWindow(); }
    // False means there is no host view and nothing was requested. True means only that a rebuild
    // was asked for with the view's delay, not that it has finished.
    bool ReloadInterface() override
    {
        DeclarativeUI::BaseView* view = m_builder.GetHostView();
        if (view == nullptr)
            return false;
        view->RequestRebuild(DeclarativeUI::BaseView::kRebuildDelayMs);
        return true;
    }
    std::unique_ptr<juce::Component> CreateTutorialEditor(bool) override
    {
        // The editor itself is not part of the framework yet: the window opens empty.
        return std::make_unique<juce::Component>("Tutorial Editor");
    }
    void ForgetTutorialEditor() override { m_builder.SetTutorialEditor(nullptr); }

private:
    UIBuilder& m_builder;
};

// The toolbar owns its host: both go with the interface.
template <class T>
class HostedToolbar : public T
{
public:
    using T::T;
    // As a member of the derived class it is destroyed before T's own destructor runs, so that
    // destructor must not call the host.
    std::unique_ptr<BuilderToolbarHost> ownedHost;
};

// Builds a toolbar of type T wrapped in HostedToolbar, which gives it a place to store its host. T
// needs constructors that HostedToolbar can inherit.
template <class T>
DeclarativeUI::SmartComponent* CreateToolbar(UIBuilder& builder, const Node& node, const std::string& title)
{
    // The host comes first because Create takes it as a plain pointer. Until the move below this
    // local owns it, so an exception in Create frees it.
    auto host = std::make_unique<BuilderToolbarHost>(builder);
    auto toolbar = BrowserToolbarPreset::Create<HostedToolbar<T>>(
        node, title, builder.GetPresetManager(), builder.GetContext(), builder.GetPartIndex(), host.get());
    // Moving the unique_ptr leaves the host at the same address, so the pointer given to Create
    // stays valid.
    toolbar->ownedHost = std::move(host);
    // Ownership passes to the caller as a raw pointer.
    return toolbar.release();
}

} // namespace

void RegisterPresetToolbarCreators()
{
    DeclarativeUI::RegisterWidgetCreator("browser_toolbar_preset", &CreateToolbar<BrowserToolbarPreset>);
    DeclarativeUI::RegisterWidgetCreator("simple_browser_toolbar_preset", &CreateToolbar<SimpleBrowserToolbarPreset>);
}

} // namespace Tarvel::JuceTarvelLib
