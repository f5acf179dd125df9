#include "gui/app/ConsoleView.h"

#include <malloc.h>

#include <cmath>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

#include "CLog.h"
#include "Controller/App/IBaltaroWindowHost.h"
#include "Controller/IParameterObserver.h"
#include "Controller/ParameterSet.h"
#include "platform/DesktopWindows.h"
#include "core/widgets/windows/TTopLevelComponent.h"

namespace Tarvel::Baltaro
{

// Builds the waiting pages when one of them is shown.
class ConsoleView::PageWatch : public juce::ComponentListener
{
public:
    explicit PageWatch(ConsoleView& owner)
        : view(owner)
    {
    }
    ~PageWatch() override
    {
        for (const juce::Component::SafePointer<juce::Component>& page : pages)
            if (page != nullptr)
                page->removeComponentListener(this);
    }
    void Watch(juce::Component& page)
    {
        page.addComponentListener(this);
        pages.emplace_back(&page);
    }
    void componentVisibilityChanged(juce::Component& page) override
    {
        if (page.isVisible())
            view.BuildDeferredParts();
    }

private:
    ConsoleView& view;
    std::vector<juce::Component::SafePointer<juce::Component>> pages;
};

ConsoleView::ConsoleView() = default;

ConsoleView::~ConsoleView()
{
    StopWatchingPages();
}

std::set<std::string> ConsoleView::HiddenMixPages() const
{
    std::set<std::string> hidden(std::begin(kMixPages), std::end(kMixPages));
    if (m_controller == nullptr)
        return {};
    try
    {
        const USBParameter& mixer = m_controller->Routing().Registry().GetParamByName("Current Mixer");
        const long shown = std::lround(mixer.ToScaled(mixer.value.GetNumber()));
        if (shown < 0 || shown >= static_cast<long>(std::size(kMixPages)))
            return {};
        hidden.erase(kMixPages[shown]);
    }
    catch (const std::out_of_range&)
    {
        return {}; // a unit without mixes
    }
    return hidden;
}

bool ConsoleView::HasDeferredParts() const
{
    return m_deviceBuilder != nullptr && m_deviceBuilder->HasDeferredParts();
}

void ConsoleView::StopWatchingPages()
{
    pageWatch.reset();
}

void ConsoleView::BuildDeferredParts()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!HasDeferredParts())
        return;
    // A page shown while it is built calls again: it is no longer waited for.
    StopWatchingPages();
    // The views bound before: those the unit's opening told its values already. The actions
    // among them (the strips' rules) would write to the unit if told again.
    std::set<const IParameterObserver*> bound;
    if (m_controller != nullptr)
        for (const auto& [id, record] : m_controller->Routing().Registry().deviceParams)
            bound.insert(record.views.begin(), record.views.end());
    const std::set<std::string> pages = m_deviceBuilder->GetDeferredComponents();
    if (!BuildDeferredDeviceParts())
    {
        deviceGuiFailed = true;
        QuilletView::ShowNoDevice(true, lastMessage);
        return;
    }
    // The unit's current values to the views just made, as the unit's opening gave the rest.
    if (m_controller != nullptr)
    {
        std::vector<std::pair<uint32_t, IParameterObserver*>> made;
        for (const auto& [id, record] : m_controller->Routing().Registry().deviceParams)
            for (IParameterObserver* view : record.views)
                if (view != nullptr && bound.count(view) == 0)
                    made.emplace_back(id, view);
        for (const auto& [id, view] : made)
            view->OnParameterChanged(id);
    }
    for (const std::string& title : pages)
        if (SmartComponent* page = m_deviceBuilder->FindComponent(title))
            ShowChannelNamesOn(*page);
    WatchUnitState();
    TLOG("gui", CLog::Notice, "Hidden mix pages built.");
}

void ConsoleView::LoadDeviceGUI(const std::string& path)
{
    // The device description places its root, "Device View", at the position it has at the
    // full size; at any other size the base interface's own layout of it holds.
    SmartComponent* deviceView = GetBaseBuilder().GetDeviceView();
    const juce::Point<int> position = deviceView != nullptr ? deviceView->getPosition() : juce::Point<int>();
    // The names point into the interface that goes now.
    ForgetChannelNames();
    StopWatchingPages();
    const uint64_t build = ++deviceBuilds;
    DeferChildrenOfNextDeviceBuild(HiddenMixPages());
    deviceGuiFailed = !BuildDeviceGUI(path);
    if (deviceView != nullptr)
        deviceView->setTopLeftPosition(position);
    WatchUnitState();
    if (!deviceGuiFailed)
        ShowChannelNames();
    if (deviceGuiFailed)
        QuilletView::ShowNoDevice(true, lastMessage);
    else if (settingsPending)
        OpenSettingsWhenShown();
    if (!deviceGuiFailed && HasDeferredParts())
    {
        TLOG("gui", CLog::Notice, "Hidden mix pages wait for the first frame.");
        pageWatch = std::make_unique<PageWatch>(*this);
        for (const std::string& title : m_deviceBuilder->GetDeferredComponents())
            if (SmartComponent* page = m_deviceBuilder->FindComponent(title))
                pageWatch->Watch(*page);
        // Only for this interface: a unit switched away or gone meanwhile has had its own.
        WhenFirstFrameShown([self = juce::Component::SafePointer<ConsoleView>(this), build] {
            juce::MessageManager::callAsync([self, build] {
                if (self != nullptr && self->deviceBuilds == build)
                    self->BuildDeferredParts();
            });
        });
    }
    // The interface this one replaced leaves its memory free in the allocator, which keeps it:
    // a run of switches grew the resident set by some 20 MiB. It goes back to the system once
    // the switch's own messages have run (a few milliseconds against the build's tens).
    juce::MessageManager::callAsync([] { ::malloc_trim(0); });
}

void ConsoleView::OpenSettingsWhenShown()
{
    settingsPending = FindDeviceComponent("Preferences Button") == nullptr;
    if (!settingsPending)
        ClickPreferencesButton();
}

bool ConsoleView::HandleKey(const juce::KeyPress& key)
{
    // The keys act on the whole interface: the focus order and the mix tabs among it.
    BuildDeferredParts();
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
        for (const char* name : {"Settings Window", "ShortcutsPanel"})
            if (auto* panel = dynamic_cast<JuceTarvelLib::TTopLevelComponent*>(FindDeviceComponent(name));
                panel != nullptr && panel->isVisible() && panel->keyPressed(key))
                return true;
    return QuilletView::HandleKey(key);
}

void ConsoleView::UnloadDeviceGUI()
{
    ++deviceBuilds;
    StopWatchingPages();
    deviceGuiFailed = false;
    QuilletView::UnloadDeviceGUI();
}

void ConsoleView::ShowNoDevice(bool show, const std::string& message)
{
    lastMessage = message;
    QuilletView::ShowNoDevice(show || deviceGuiFailed, message);
}

void ConsoleView::BringToFront()
{
    auto* window = dynamic_cast<juce::DocumentWindow*>(getTopLevelComponent());
    if (window == nullptr)
        return;
    if (window->isMinimised())
        window->setMinimised(false);
    const auto desktop = Platform::CreateX11DesktopWindows();
    const auto activate = [&desktop](juce::Component& top) {
        top.toFront(true);
        // A window manager that prevents focus stealing ignores a raise of the program's own;
        // the activation request goes through it as a pager's would.
        if (auto* peer = top.getPeer())
            if (desktop)
                desktop->RestoreAndActivate(reinterpret_cast<Platform::WindowId>(peer->getNativeHandle()));
    };
    // A dialog or chooser the user has open is what is raised and activated, alone: it stands
    // over the window it belongs to, and an activation of the window first would take the
    // keyboard from it, so that what the user types at once went nowhere.
    juce::Component* modal = juce::Component::getCurrentlyModalComponent();
    if (modal != nullptr && modal->getTopLevelComponent() != window)
    {
        activate(*modal->getTopLevelComponent());
        return;
    }
    activate(*window);
}

} // namespace Tarvel::Baltaro
