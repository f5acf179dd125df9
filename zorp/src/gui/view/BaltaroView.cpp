#include "gui/view/BaltaroView.h"
#include "JuceText.h"
#include "core/dialogs/FileDialog.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "CException.h"
#include "CLog.h"
#include "core/widgets/windows/MessagePopup.h"
#include "Controller/App/IBaltaroWindowHost.h"
#include "Controller/ParameterSet.h"
#include "core/actions/ComponentFlasher.h"
#include "core/component/AccessibilityLayers.h"
#include "core/component/SmartComponent.h"
#include "core/dialogs/NestedLoop.h"
#include "language/signals/Signals.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/midi/BasicMidiAssignmentManager.h"
#include "gui/mixer/MixerComponent.h"
#include "gui/presets/SoftwareMixerToolbar.h"
#include "gui/toolbar/BaltaroToolbar.h"
#include "gui/toolbar/ChooserFolders.h"
#include "core/widgets/combobox/Combobox.h"

namespace Tarvel::Baltaro
{

using namespace JuceTarvelLib;
using namespace JuceTarvelLib::DeclarativeUI;

namespace
{

constexpr std::array<const char*, 6> kTabButtons{"IO Button",           "Main Mixer Button", "Cue Mixer Button",
                                                 "Audio Matrix Button", "Midi Button",       "Immersive Button"};
constexpr std::array<const char*, 3> kAddRemoveTracksButtons{
    "Add/Remove Tracks Button", "Main Mixer Add/Remove Tracks Button", "Cue Mixer Add/Remove Tracks Button"};
// The face of the away page's list of the units still plugged in, none of which is shown.
constexpr const char* kNoDeviceSelectionFace = "Select a device";

// Update-manager states of the firmware product.
enum FirmwareState : int
{
    Unknown = 0,
    UpToDate = 1,
    UpdateNeeded = 2,
    DownloadInProgress = 4,
    DownloadPaused = 5,
    DownloadInterrupted = 6,
    DownloadError = 7,
    InstallerAvailable = 8,
    InstallerStart = 9,
    InstallInProgress = 10,
};

void LogBuildFailure(int line, const std::string& path)
{
    CLog::LogConditionFailed(false, "isGuiValid", line, TARVEL_SOURCE_FILE_NAME, path);
}

// Runs a build, turning its errors into a logged failure.
bool GuardedBuild(const std::function<bool()>& build, int line, const std::string& path)
{
    bool built = false;
    try
    {
        built = build();
    }
    catch (const std::exception& e)
    {
        CLog::Log("gui", CLog::Error, "Build ui error: ", e.what());
    }
    if (!built)
        LogBuildFailure(line, path);
    return built;
}

// The error panel's text: the builder's error, which names the file.
std::string LoadingErrorText(const UIBuilder& builder, const std::string& path)
{
    const std::string& error = builder.GetLastError();
    return error.empty() ? "Build ui failed for file " + path : error;
}

bool IsExactlyCtrl(const juce::KeyPress& key)
{
    return key.getModifiers().withoutMouseButtons() == juce::ModifierKeys(juce::ModifierKeys::ctrlModifier);
}

bool IsCtrlAndShift(const juce::KeyPress& key)
{
    return key.getModifiers().withoutMouseButtons() ==
           juce::ModifierKeys(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);
}

} // namespace

int BaltaroViewComp::GetSpaceBelowOnScreen() const
{
    return std::numeric_limits<int>::max();
}

BaltaroView::BaltaroView()
    : BaseView(&viewComp)
    , m_baseBuilder(&viewComp, &m_presetManager)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_presetManager.Load();
    viewComp.SetHostView(this);
    SetBuilder(&m_baseBuilder);
    m_baseBuilder.SetHostView(this);
    RegisterSlot<void()>("ClosePreferences", [this] { CloseSettingsWindow(); });
}

namespace
{
int s_liveViews = 0; // message thread only
} // namespace

BaltaroView::MidiManagerRelease::MidiManagerRelease()
{
    ++s_liveViews;
}

BaltaroView::MidiManagerRelease::~MidiManagerRelease()
{
    if (--s_liveViews == 0)
        CSingleton<BasicMidiAssignmentManager>::DestroyInstance();
}

UnitHoldBanner::UnitHoldBanner()
{
    setName("Unit Hold Banner");
    m_text.setJustificationType(juce::Justification::centredLeft);
    m_text.setColour(juce::Label::textColourId, juce::Colours::white);
    m_button.setName("Unit Hold Action");
    // Called after the click's handling: the action may hide the banner and change its text.
    m_button.onClick = [this] {
        juce::Component::SafePointer<UnitHoldBanner> alive(this);
        const std::function<void()> action = m_onAction;
        juce::MessageManager::callAsync([alive, action] {
            if (alive != nullptr && action)
                action();
        });
    };
    addAndMakeVisible(m_text);
    addAndMakeVisible(m_button);
}

void UnitHoldBanner::Show(const std::string& text, const std::string& action, std::function<void()> onAction)
{
    m_text.setText(Tarvel::ToJuceString(text), juce::dontSendNotification);
    m_button.setButtonText(Tarvel::ToJuceString(action));
    m_button.setVisible(!action.empty() && onAction != nullptr);
    m_onAction = std::move(onAction);
    setVisible(!text.empty());
    resized();
}

void UnitHoldBanner::resized()
{
    // Drawn at the toolbar row's height, which grows with the window's size (48 at the first).
    const float scale = static_cast<float>(getHeight()) / 48.0f;
    const auto scaled = [scale](float units) { return juce::roundToInt(units * scale); };
    auto area = getLocalBounds().reduced(scaled(6.0f), scaled(2.0f));
    m_button.changeWidthToFitText(scaled(30.0f));
    if (m_button.isVisible())
    {
        const int width = std::max(m_button.getWidth(), scaled(150.0f));
        m_button.setBounds(area.removeFromRight(width).withSizeKeepingCentre(width, scaled(30.0f)));
        area.removeFromRight(scaled(8.0f));
    }
    // Three lines of the longest text fit the row at every size; a narrower window squeezes them.
    m_text.setFont(juce::Font(11.5f * scale));
    m_text.setMinimumHorizontalScale(0.6f);
    m_text.setBorderSize(juce::BorderSize<int>(0));
    m_text.setBounds(area);
}

void UnitHoldBanner::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xF0303844));
}

BaltaroView::~BaltaroView()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (SmartComponent* root = m_baseBuilder.GetRootComponent())
        root->removeKeyListener(this);
    m_deviceBuilder.reset();
    if (m_unitHoldBanner)
        viewComp.removeChildComponent(m_unitHoldBanner.get());
    // The root goes after the BaseView part; it must not stay one of the view's children.
    removeChildComponent(&viewComp);
}

void BaltaroView::SetController(IBaltaroWindowHost* controller)
{
    m_controller = controller;
    if (BaltaroToolbar* toolbar = FindToolbar())
        toolbar->SetController(controller);
    m_baseBuilder.SetController(controller);
    if (m_deviceBuilder != nullptr)
        m_deviceBuilder->SetController(controller);
}

bool BaltaroView::BuildBaseGUI(const std::string& path)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!GuardedBuild([&] { return m_baseBuilder.BuildUI(path); }, __LINE__, path))
    {
        // Without its base interface the window would stay black: say why, naming the file.
        m_baseGuiFailed = true;
        ShowGuiLoadingError(LoadingErrorText(m_baseBuilder, path));
        return false;
    }
    m_baseGuiFailed = false;
    SetGuiLoaded(true);
    m_noDevicePanel = m_baseBuilder.FindComponent("No Device");
    setWantsKeyboardFocus(true);
    if (isShowing())
        grabKeyboardFocus();
    if (BaltaroToolbar* toolbar = FindToolbar())
        toolbar->SetController(m_controller);
    if (SmartComponent* root = m_baseBuilder.GetRootComponent())
        root->addKeyListener(this);
    return true;
}

bool BaltaroView::BuildDeviceGUI(const std::string& path)
{
    JUCE_ASSERT_MESSAGE_THREAD
    SmartComponent* deviceView = m_baseBuilder.FindComponent(BaltaroUIBuilder::kDeviceViewName);
    if (deviceView == nullptr)
    {
        CLog::Log("gui", CLog::Error, "No \"Device View\" to build into: ", path);
        LogBuildFailure(__LINE__, path);
        return false;
    }
    m_deviceBuilder = std::make_unique<BaltaroUIBuilder>(deviceView, &m_presetManager);
    m_deviceBuilder->DeferChildrenOf(std::exchange(m_deferNextBuild, {}));
    m_deviceBuilder->SetController(m_controller);
    m_deviceBuilder->SetHostView(this);
    if (BaltaroToolbar* toolbar = FindToolbar())
    {
        if (!deviceView->HasSlot("OpenShortcuts"))
            deviceView->RegisterSlot<void()>("OpenShortcuts", [this] { OpenShortcutsPanel(); });
        SignalConnector connector(toolbar, deviceView);
        if (!connector.IsConnected("OpenShortcuts", "OpenShortcuts"))
            connector.ConnectSignalToSlot("OpenShortcuts", "OpenShortcuts");
    }

    // Device interfaces are described at full size: build at 100 % and unscaled, then scale.
    float scale = 1.0f;
    const bool built = BuildAtFullSize(
        [&] {
            const bool whole = GuardedBuild([&] { return m_deviceBuilder->BuildUI(path); }, __LINE__, path);
            AttachOpenGLContext();
            return whole;
        },
        scale);
    if (!built)
    {
        // The unit is connected: its broken description is the news, not "connect your unit".
        m_deviceGuiFailed = true;
        ShowGuiLoadingError(LoadingErrorText(*m_deviceBuilder, path));
        return false;
    }
    ClearDeviceGuiError();

    if (m_noDevicePanel != nullptr)
    {
        SignalConnector connector(m_noDevicePanel, this);
        if (!connector.IsConnected("MouseDownVoid", "ClosePreferences"))
            connector.ConnectSignalToSlot("MouseDownVoid", "ClosePreferences");
    }
    deviceView->SetSize(static_cast<int>(static_cast<float>(deviceView->getWidth()) * scale),
                        static_cast<int>(static_cast<float>(deviceView->getHeight()) * scale));
    m_baseBuilder.UpdateRootCompSize();
    deviceView->addKeyListener(this);
    m_deviceGuiFile = path;
    ShowFolderNotice();
    return true;
}

bool BaltaroView::BuildAtFullSize(const std::function<bool()>& build, float& scale)
{
    TarvelImageManager* images = TarvelImageManager::GetInstance();
    const std::string previousResolution = images->GetScaleName();
    images->SetScale("100%");
    auto* renderContext = viewComp.GetRenderContext();
    scale = renderContext != nullptr ? renderContext->renderScale : 1.0f;
    if (renderContext != nullptr)
        renderContext->renderScale = 1.0f;
    const bool built = build();
    images->SetScale(previousResolution);
    if (renderContext != nullptr)
        renderContext->renderScale = scale;
    return built;
}

namespace
{

// Lays out the tree under the component again, parents first.
void LayOutTree(juce::Component& component)
{
    if (auto* smart = dynamic_cast<SmartComponent*>(&component))
        smart->UpdateChildrenLayout();
    for (juce::Component* child : component.getChildren())
        LayOutTree(*child);
}

} // namespace

bool BaltaroView::BuildDeferredDeviceParts()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_deviceBuilder == nullptr || !m_deviceBuilder->HasDeferredParts())
        return true;
    const std::set<std::string> roots = m_deviceBuilder->GetDeferredComponents();
    float scale = 1.0f;
    const bool built = BuildAtFullSize(
        [&] { return GuardedBuild([&] { return m_deviceBuilder->BuildDeferredParts(); }, __LINE__, m_deviceGuiFile); },
        scale);
    for (const std::string& root : roots)
        if (SmartComponent* component = m_deviceBuilder->FindComponent(root))
        {
            LayOutTree(*component);
            component->repaint();
        }
    return built;
}

void BaltaroView::ClearDeviceGuiError()
{
    if (!m_deviceGuiFailed)
        return;
    m_deviceGuiFailed = false;
    if (m_baseGuiFailed)
        ShowGuiLoadingError(LoadingErrorText(m_baseBuilder, {}));
    else
        SetGuiLoaded(true);
}

void BaltaroView::UnloadDeviceGUI()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // A menu opened on this page (a strip's name, the mix presets, a list) is the unit's it was
    // opened for: it closes with the page, so that no pick in it acts on the next unit.
    juce::PopupMenu::dismissAllActiveMenus();
    ClearDeviceGuiError();
    m_deviceBuilder.reset();
    SmartComponent* deviceView = m_baseBuilder.FindComponent(BaltaroUIBuilder::kDeviceViewName);
    if (deviceView == nullptr)
        return;
    // The device widgets free their OpenGL objects on the render thread, while this thread
    // waits; a frame waiting for this thread gives up first.
    if (juce::OpenGLContext* context = viewComp.GetContext(); context != nullptr && context->isAttached())
    {
        viewComp.AbortRenderLockWait();
        context->executeOnGLThread([deviceView](juce::OpenGLContext&) { deviceView->OpenGLContextClosing(); }, true);
    }
    deviceView->removeKeyListener(this);
    deviceView->DeleteAllSmartChildren();
    while (deviceView->getNumChildComponents() > 0)
        delete deviceView->getChildComponent(deviceView->getNumChildComponents() - 1);
    // Before the first unit's interface is built the slot does not exist yet: nothing to undo.
    if (BaltaroToolbar* toolbar = FindToolbar(); toolbar != nullptr && deviceView->HasSlot("OpenShortcuts"))
    {
        SignalConnector connector(toolbar, deviceView);
        if (connector.IsConnected("OpenShortcuts", "OpenShortcuts"))
            connector.Disconnect("OpenShortcuts", "OpenShortcuts");
    }
}

BaltaroToolbar* BaltaroView::FindToolbar() const
{
    return dynamic_cast<BaltaroToolbar*>(m_baseBuilder.FindComponent("Baltaro Toolbar"));
}

void BaltaroView::ShowNoDevice(bool show, const std::string& message)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_noDevicePanel == nullptr)
        return;
    const bool wasAway = m_noDevicePanel->isVisible();
    m_noDevicePanel->setVisible(show);
    UpdateNoDeviceSelection();
    if (show && m_unitHoldBanner)
        m_unitHoldBanner->Show(std::string(), std::string(), nullptr); // the unit held is gone
    if (!show)
    {
        // A unit is shown: what its leaving stopped no longer needs saying.
        SetAwayNote(std::string());
        return;
    }
    // The unit's panels stay where they are under the "No Device" panel: one left open (or
    // opened by a shortcut meanwhile) must not greet the user when a unit is shown again.
    CloseSettingsWindow();
    if (SmartComponent* shortcuts = FindDeviceComponent("ShortcutsPanel");
        shortcuts != nullptr && shortcuts->isVisible())
        shortcuts->Hide();
    // What was opened for the unit that left closes with it: a name typed under the away page
    // would be saved unseen, and a menu's pick would act on nothing shown. The away page's own
    // list stays open when the page is said again.
    if (!wasAway)
    {
        juce::PopupMenu::dismissAllActiveMenus();
        for (const char* entry :
             {SoftwareMixerToolbar::kSaveAsPopup, SoftwareMixerToolbar::kRenamePopup, SoftwareMixerToolbar::kNewPopup})
            if (SmartComponent* popup = FindDeviceComponent(entry); popup != nullptr && popup->isVisible())
                popup->Hide();
    }
    LayoutNoDevice();
    SmartComponent* label = m_noDevicePanel->GetChild("No Device Label", false);
    if (label == nullptr)
        return;
    label->SetDrawableText(message);
    const float textWidth = label->GetTextDrawable().GetFont().getStringWidthFloat(Tarvel::ToJuceString(message));
    label->SetSize(static_cast<int>(std::ceil(textWidth)) + 20, label->getHeight());
    label->setCentrePosition(m_noDevicePanel->getWidth() / 2, m_noDevicePanel->getHeight() / 2);
}

void BaltaroView::SetAwayNote(const std::string& text)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_noDevicePanel == nullptr)
        return;
    if (SmartComponent* note = m_noDevicePanel->GetChild("No Device Note", false))
    {
        note->SetDrawableText(text);
        note->repaint();
    }
}

void BaltaroView::LayoutNoDevice()
{
    if (m_noDevicePanel == nullptr)
        return;
    SmartComponent* deviceView = m_baseBuilder.FindComponent(BaltaroUIBuilder::kDeviceViewName);
    SmartComponent* toolbar = m_baseBuilder.FindComponent("Baltaro Toolbar");
    if (deviceView == nullptr || toolbar == nullptr)
        return;
    m_noDevicePanel->setBounds(0, toolbar->getHeight(), deviceView->getWidth(), deviceView->getHeight());
}

void BaltaroView::ShowUnitHold(const std::string& text, const std::string& action, std::function<void()> onAction)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!m_unitHoldBanner)
    {
        if (text.empty())
            return;
        m_unitHoldBanner = std::make_unique<UnitHoldBanner>();
        viewComp.addChildComponent(*m_unitHoldBanner);
    }
    // Over the away page there is no unit to hold, and nothing the button could do.
    if (IsNoDeviceShown())
        m_unitHoldBanner->Show(std::string(), std::string(), nullptr);
    else
        m_unitHoldBanner->Show(text, action, std::move(onAction));
    LayoutUnitHoldBanner();
}

UnitHoldBanner* BaltaroView::GetUnitHoldBanner() const
{
    return m_unitHoldBanner && m_unitHoldBanner->isVisible() ? m_unitHoldBanner.get() : nullptr;
}

void BaltaroView::LayoutUnitHoldBanner()
{
    if (!m_unitHoldBanner || !m_unitHoldBanner->isVisible())
        return;
    // In the toolbar's own row, left of MENU: the unit's page below keeps its tabs and
    // buttons within reach at every size.
    SmartComponent* toolbar = m_baseBuilder.FindComponent("Baltaro Toolbar");
    if (toolbar == nullptr)
    {
        m_unitHoldBanner->setBounds(0, 0, viewComp.getWidth(), 48);
        m_unitHoldBanner->toFront(false);
        return;
    }
    const juce::Rectangle<int> row = viewComp.getLocalArea(toolbar, toolbar->getLocalBounds());
    const int gap = std::max(1, row.getHeight() / 6);
    int right = row.getRight() - gap;
    if (SmartComponent* menu = m_baseBuilder.FindComponent("Toolbar_Settings_Button");
        menu != nullptr && menu->isVisible())
        right = viewComp.getLocalArea(menu, menu->getLocalBounds()).getX() - gap;
    m_unitHoldBanner->setBounds(juce::Rectangle<int>::leftTopRightBottom(
        row.getX() + gap, row.getY(), std::max(row.getX() + gap, right), row.getBottom()));
    m_unitHoldBanner->toFront(false);
}

void BaltaroView::UpdateChildrenLayout()
{
    BaseView::UpdateChildrenLayout();
    LayoutUnitHoldBanner();
    if (m_noDevicePanel == nullptr)
        return;
    LayoutNoDevice();
    if (SmartComponent* label = m_noDevicePanel->GetChild("No Device Label", false))
        label->setCentrePosition(m_noDevicePanel->getWidth() / 2, m_noDevicePanel->getHeight() / 2);
}

void BaltaroView::SetWindowSize(int index)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_controller == nullptr)
        return;
    ParameterSet& registry = m_controller->Routing().Registry();
    const USBParameter& size = registry.GetParamByName("BASE_Size");
    const float value = size.ToNormalized(static_cast<float>(index));
    m_controller->Routing().SetParamAndSend(size.id, value, false);
}

bool BaltaroView::SizeFitsScreen(size_t index) const
{
    const std::vector<ResolutionEntry>& sizes = m_baseBuilder.GetContext().resolutions;
    if (index >= sizes.size())
        return false;
    if (index == 0)
        return true;
    if (m_sizeFits)
        return m_sizeFits(index);
    const juce::Displays& displays = juce::Desktop::getInstance().getDisplays();
    const juce::Component* window = getTopLevelComponent();
    const juce::Displays::Display* display = window != nullptr && window->isOnDesktop()
                                                 ? displays.getDisplayForRect(window->getScreenBounds())
                                                 : displays.getPrimaryDisplay();
    if (display == nullptr)
        return true; // no screen to measure: every size, as before
    juce::BorderSize<int> frame;
    if (const juce::ComponentPeer* peer = window != nullptr ? window->getPeer() : nullptr)
        if (const auto border = peer->getFrameSizeIfPresent())
            frame = *border;
    // The interface scales as a whole: the window at that size is the window now, scaled by
    // the ratio of the two sizes' widths.
    const std::string& currentName = m_baseBuilder.GetContext().currentResolution;
    const auto current = std::find_if(sizes.begin(), sizes.end(),
                                      [&](const ResolutionEntry& entry) { return entry.name == currentName; });
    if (current == sizes.end() || current->width <= 0 || getWidth() <= 0 || getHeight() <= 0)
        return true;
    const double ratio = static_cast<double>(sizes[index].width) / static_cast<double>(current->width);
    const juce::Rectangle<int> area = display->userArea;
    return std::lround(getWidth() * ratio) + frame.getLeftAndRight() <= area.getWidth() &&
           std::lround(getHeight() * ratio) + frame.getTopAndBottom() <= area.getHeight();
}

std::vector<juce::Point<int>> BaltaroView::ViewSizes() const
{
    const std::vector<ResolutionEntry>& sizes = m_baseBuilder.GetContext().resolutions;
    const std::string& currentName = m_baseBuilder.GetContext().currentResolution;
    const auto current = std::find_if(sizes.begin(), sizes.end(),
                                      [&](const ResolutionEntry& entry) { return entry.name == currentName; });
    if (current == sizes.end() || current->width <= 0 || getWidth() <= 0 || getHeight() <= 0)
        return {};
    std::vector<juce::Point<int>> result;
    for (const ResolutionEntry& entry : sizes)
    {
        const double ratio = static_cast<double>(entry.width) / static_cast<double>(current->width);
        result.emplace_back(static_cast<int>(std::lround(getWidth() * ratio)),
                            static_cast<int>(std::lround(getHeight() * ratio)));
    }
    return result;
}

juce::Colour BaltaroView::BackgroundColour() const
{
    const SmartComponent* root = m_baseBuilder.GetRootComponent();
    const juce::Colour colour = root != nullptr ? root->GetBackground().GetColour() : juce::Colour();
    return colour.isOpaque() ? colour : juce::Colour(0xFF000000u);
}

void BaltaroView::ShowUpgradeStatusBar(bool show)
{
    if (SmartComponent* bar = FindDeviceComponent("Upgrade Status Bar"))
        bar->setVisible(show);
}

void BaltaroView::UpdateFirmwareButtons(int productState, bool newerAvailable)
{
    if (m_deviceBuilder == nullptr)
        return;
    bool latest = false;
    bool upgrade = true;
    switch (productState)
    {
    case UpdateNeeded:
    case DownloadPaused:
        latest = upgrade = true;
        break;
    case DownloadInProgress:
        latest = upgrade = false;
        break;
    case InstallerAvailable:
        latest = upgrade = newerAvailable;
        break;
    case InstallerStart:
    case InstallInProgress:
        latest = newerAvailable;
        upgrade = false;
        break;
    case Unknown:
    case UpToDate:
    case DownloadInterrupted:
    case DownloadError:
        // Nothing known, nothing newer or a failed download: UPDATE asks the service again and
        // says the answer, rather than staying silent under the pointer.
        latest = true;
        break;
    default:
        break;
    }
    if (SmartComponent* button = FindDeviceComponent("Upgrade Latest Button"))
        button->setEnabled(latest);
    if (SmartComponent* button = FindDeviceComponent("Firmware Upgrade Button"))
        button->setEnabled(upgrade);
}

SmartComponent* BaltaroView::FindDeviceComponent(const std::string& name) const
{
    return m_deviceBuilder != nullptr ? m_deviceBuilder->FindComponent(name) : nullptr;
}

void BaltaroView::SimulateClick(SmartComponent* component)
{
    if (component == nullptr)
        return;
    juce::Component::SafePointer<SmartComponent> alive(component);
    component->mouseDown(MakeSyntheticMouseEvent({}, component, {}, {}));
    if (alive != nullptr)
        component->mouseExit(MakeSyntheticMouseEvent({}, component, {}, {}));
}

void BaltaroView::ClickPreferencesButton()
{
    SimulateClick(FindDeviceComponent("Preferences Button"));
}

void BaltaroView::ClickTabButton(int n)
{
    if (n >= 1 && n <= static_cast<int>(kTabButtons.size()))
        SimulateClick(FindDeviceComponent(kTabButtons[static_cast<size_t>(n - 1)]));
}

void BaltaroView::ClickAddRemoveTracksButtons()
{
    for (const char* name : kAddRemoveTracksButtons)
        if (SmartComponent* button = FindDeviceComponent(name); button != nullptr && button->isShowing())
            SimulateClick(button);
}

void BaltaroView::ForEachShowingMixer(const std::function<void(MixerComponent&)>& action)
{
    for (const char* which : {"Main", "Cue"})
        if (auto* mixer = dynamic_cast<MixerComponent*>(FindDeviceComponent(std::string(which) + " Mixer Channels")))
            if (mixer->isShowing())
                action(*mixer);
}

void BaltaroView::SelectAllMixerChannels()
{
    ForEachShowingMixer([](MixerComponent& mixer) { mixer.SelectAll(); });
}

void BaltaroView::UnselectAllMixerChannels()
{
    ForEachShowingMixer([](MixerComponent& mixer) { mixer.UnselectAll(); });
}

void BaltaroView::OpenShortcutsPanel()
{
    if (SmartComponent* panel = FindDeviceComponent("ShortcutsPanel"))
        panel->Show();
}

void BaltaroView::CloseSettingsWindow()
{
    if (SmartComponent* window = FindDeviceComponent("Settings Window"))
        window->Hide();
}

void BaltaroView::FlashDeviceCombo()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // The base description names the flasher; a description without one flashes nothing.
    if (auto* flasher = dynamic_cast<ComponentFlasher*>(m_baseBuilder.FindAction("Flash Device Combo OnChange")))
        flasher->Flash();
}

std::vector<std::string> BaltaroView::GetBaseSizes()
{
    std::vector<std::string> names;
    for (const ResolutionEntry& entry : m_baseBuilder.GetContext().resolutions)
        names.push_back(entry.name);
    return names;
}

std::string BaltaroView::GetCurrentBaseSize()
{
    return m_baseBuilder.GetContext().currentResolution;
}

void BaltaroView::SetBaseResolution(const std::string& sizeName)
{
    m_baseBuilder.SetResolution(sizeName);
}

std::vector<std::string> BaltaroView::GetDeviceSkins()
{
    std::vector<std::string> names;
    if (m_deviceBuilder != nullptr)
        for (const SkinEntry& skin : m_deviceBuilder->GetContext().skins)
            names.push_back(skin.name);
    return names;
}

void BaltaroView::SetDeviceSkin(const std::string& skin)
{
    if (m_deviceBuilder != nullptr)
        m_deviceBuilder->SetSkin(skin);
}

void BaltaroView::RequestDeviceSelectionItemsUpdate()
{
    // The combo box rebuilds its items from its parameter's value names, which the controller
    // has just replaced, when it next shows the parameter.
    if (auto* combo = dynamic_cast<Combobox*>(FindDeviceComponent("Device Selection")))
        combo->UpdateViewFromModel(-1);
    if (auto* combo = dynamic_cast<Combobox*>(FindNoDeviceSelection()))
        combo->UpdateViewFromModel(-1);
    UpdateNoDeviceSelection();
}

SmartComponent* BaltaroView::FindNoDeviceSelection() const
{
    return m_noDevicePanel != nullptr ? m_noDevicePanel->GetChild("No Device Selection", false) : nullptr;
}

void BaltaroView::UpdateNoDeviceSelection()
{
    SmartComponent* selection = FindNoDeviceSelection();
    if (selection == nullptr)
        return;
    std::vector<std::string> units;
    if (m_controller != nullptr)
    {
        try
        {
            // The controller lists the units plugged in, and only those, as the items.
            units = m_controller->Routing().Registry().GetParamByName("BASE_Device Selection").items;
        }
        catch (const std::out_of_range&)
        {
        }
    }
    selection->setVisible(!units.empty() && IsNoDeviceShown());
    // It lists the units plugged in beside the one away: none of them is the unit shown, so
    // neither its face nor a tick names one.
    if (auto* combo = dynamic_cast<Combobox*>(selection))
    {
        combo->SetTicksCurrentItem(false);
        std::vector<std::pair<std::string, std::string>> faces;
        for (const std::string& unit : units)
            faces.emplace_back(unit, kNoDeviceSelectionFace);
        combo->AddMainViewReplacementText(faces);
    }
}

void BaltaroView::OpenSettingsOrDeviceSelection()
{
    if (!IsNoDeviceShown())
    {
        ClickPreferencesButton();
        return;
    }
    OpenDeviceSelectionWhenListed(20);
}

void BaltaroView::OpenDeviceSelectionWhenListed(int attempts)
{
    // The unit's own settings are hidden with it; the list opens after the key's handling,
    // as a click on it would.
    UpdateNoDeviceSelection();
    auto* selection = dynamic_cast<Combobox*>(FindNoDeviceSelection());
    if (selection == nullptr || !IsNoDeviceShown())
        return;
    if (!selection->isVisible())
    {
        // The panel can show a moment before the units still plugged in are listed: the key
        // is answered once they are.
        if (attempts > 0)
        {
            juce::Component::SafePointer<BaltaroView> self(this);
            juce::Timer::callAfterDelay(100, [self, attempts] {
                if (self != nullptr)
                    self->OpenDeviceSelectionWhenListed(attempts - 1);
            });
        }
        return;
    }
    juce::Component::SafePointer<Combobox> alive(selection);
    juce::MessageManager::callAsync([alive] {
        if (alive != nullptr && alive->isShowing())
            alive->ShowPopup();
    });
}

bool BaltaroView::SetFirmwareWarningLabel(const std::string& text)
{
    SmartComponent* label = FindDeviceComponent("Firmware Warning Label");
    if (label == nullptr)
        return false;
    label->GetTextDrawable().SetLayoutMode(TextDrawable::MultiLine);
    label->SetDrawableText(text);
    return true;
}

void BaltaroView::SetFolderNotice(const std::string& text)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_folderNotice = text;
    ShowFolderNotice();
}

void BaltaroView::ShowFolderNotice()
{
    SmartComponent* label = FindDeviceComponent("Folder Notice Label");
    if (label == nullptr)
        return;
    label->GetTextDrawable().SetLayoutMode(TextDrawable::MultiLine);
    label->SetDrawableText(m_folderNotice);
}

namespace
{

// Opens in the kind's folder (not the program's working folder), over the console's window, and
// remembers where the user went.
std::string ChooseFileOfKind(ChooserKind kind, const std::string& title, const std::string& wildcard, bool save,
                             juce::Component* over)
{
    JuceTarvelLib::FileDialogRequest request;
    request.title = title;
    request.startFolder = ChooserStartFolder(kind);
    request.wildcard = wildcard;
    request.mode = save ? JuceTarvelLib::FileDialogMode::Save : JuceTarvelLib::FileDialogMode::Open;
    request.over = over;
    const std::string path = JuceTarvelLib::ChooseFile(request);
    if (path.empty())
        return std::string();
    RememberChooserFolder(kind, path);
    return path;
}

} // namespace

bool BaltaroView::IsDialogOpen() const
{
    return JuceTarvelLib::NestedLoop::IsRunning();
}

void BaltaroView::AfterDialogs(std::function<void()> fn)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::Component::SafePointer<juce::Component> alive(&GetBaltaroViewComp());
    JuceTarvelLib::NestedLoop::AfterAll([this, alive, generation = m_controllerGeneration, fn = std::move(fn)] {
        if (alive != nullptr && generation == m_controllerGeneration)
            fn();
    });
}

std::string BaltaroView::ChooseFirmwareFile(const std::string& title, const std::string& wildcard, bool save)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const JuceTarvelLib::NestedLoop::Scope loop;
    if (m_fileChooser)
        return m_fileChooser(title, wildcard, save);
    return ChooseFileOfKind(ChooserKind::Firmware, title, wildcard, save, this);
}

std::string BaltaroView::ChoosePresetFile(const std::string& title, const std::string& wildcard, bool save)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const JuceTarvelLib::NestedLoop::Scope loop;
    if (m_fileChooser)
        return m_fileChooser(title, wildcard, save);
    return ChooseFileOfKind(ChooserKind::Presets, title, wildcard, save, this);
}

void BaltaroView::ShowFailure(const std::string& title, const std::string& text)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* popup = m_deviceBuilder != nullptr
                      ? dynamic_cast<JuceTarvelLib::MessagePopup*>(m_deviceBuilder->FindComponent("MessagePopup"))
                      : nullptr;
    if (popup == nullptr)
    {
        TLOG("gui", CLog::Warning, "No message popup to say: " << title << ": " << text);
        return;
    }
    popup->Reset();
    popup->IMessagePopup::SetTitle(title);
    popup->IMessagePopup::SetMessage(text);
    popup->IMessagePopup::SetButton(
        0, "Ok",
        [popup] {
            popup->Hide();
            return false;
        },
        true, true);
    popup->Show();
}

bool BaltaroView::keyPressed(const juce::KeyPress& key)
{
    return HandleKey(key);
}

bool BaltaroView::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    return HandleKey(key);
}

void BaltaroView::SizeKey(int step)
{
    if (m_controller == nullptr)
        return;
    // A size the window manager gave the window before the key (the end of a maximise) is
    // answered first: the step counts from the size the window has, and that answer, given
    // after the step, would undo it.
    if (m_beforeSizeStep)
        m_beforeSizeStep();
    // Without "BASE_Size" the key is reported as not handled (the caller catches).
    const USBParameter& size = m_controller->Routing().Registry().GetParamByName("BASE_Size");
    const auto plain = static_cast<int>(size.ToScaled(size.value.GetNumber()));
    const auto count = static_cast<int>(m_baseBuilder.GetContext().resolutions.size());
    if (step > 0 && plain + 1 < count && SizeFitsScreen(static_cast<size_t>(plain + 1)))
        SetWindowSize(plain + 1);
    else if (step < 0 && plain >= 1)
        SetWindowSize(plain - 1);
}

// Tab or Shift + Tab while no control has the focus: the first (last) control of the unit's
// page that can take it, in the description's focus order. From there the controls pass the
// focus on themselves.
bool BaltaroView::FocusFirstControl(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    if (key.getKeyCode() != juce::KeyPress::tabKey || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown() ||
        m_deviceBuilder == nullptr)
        return false;
    using JuceTarvelLib::DeclarativeUI::AccessibilityLayersManager;
    const bool forward = !mods.isShiftDown();
    SmartComponent* first = m_deviceBuilder->GetAccessibilityLayers().GetFirstFocusable(forward);
    if (first != nullptr && !AccessibilityLayersManager::IsFocusCandidate(first))
        first = AccessibilityLayersManager::FocusNext(first, forward);
    if (!AccessibilityLayersManager::IsFocusCandidate(first))
        return false;
    first->GrabFocusFromKeys();
    return true;
}

bool BaltaroView::HandleKey(const juce::KeyPress& key)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        UnselectAllMixerChannels();
        return true;
    }
    if (FocusFirstControl(key))
        return true;
    int code = key.getKeyCode();
    // "+" is Shift + "=" on many layouts: Ctrl + Shift + "=" is Ctrl + "+", as Ctrl + "=" is.
    const bool larger = code == '+' || code == '=' || code == juce::KeyPress::numberPadAdd;
    // Where the digits are a key's shifted level (AZERTY), Ctrl + Shift + that key is Ctrl + digit;
    // the same for "," where a layout types it with Shift (Arabic, Thai).
    const bool digit = code >= '1' && code <= '6';
    if (!IsExactlyCtrl(key) && !((larger || digit || code == ',') && IsCtrlAndShift(key)))
        return false;
    if (code >= 'a' && code <= 'z')
        code = std::toupper(code);
    try
    {
        if (larger)
        {
            SizeKey(1);
            return true;
        }
        // JUCE gives the keypad's "-" as XK_hyphen (the soft hyphen's code), not as "-".
        constexpr int keypadMinus = 0xad;
        if (code == '-' || code == keypadMinus || code == juce::KeyPress::numberPadSubtract)
        {
            SizeKey(-1);
            return true;
        }
    }
    catch (const std::exception& e)
    {
        CLog::Log("gui", CLog::Error, "Window size shortcut failed: ", e.what());
        return false;
    }
    switch (code)
    {
    case ',':
        OpenSettingsOrDeviceSelection();
        return true;
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
        ClickTabButton(code - '0');
        return true;
    case 'S':
        if (SmartComponent* save = FindDeviceComponent("Presets_Save"))
        {
            juce::Component::SafePointer<SmartComponent> alive(save);
            save->mouseDown(MakeSyntheticMouseEvent({}, save, {}, {}));
            if (alive != nullptr)
                save->mouseDown(MakeSyntheticMouseEvent({}, save, {}, {}));
            if (alive != nullptr)
                save->mouseExit(MakeSyntheticMouseEvent({}, save, {}, {}));
        }
        return true;
    case 'T':
        ClickAddRemoveTracksButtons();
        return true;
    case 'A':
        SelectAllMixerChannels();
        return true;
    case 'M':
        if (SmartComponent* learn = FindDeviceComponent("MIDI Learn Button"))
            learn->mouseDown(MakeSyntheticMouseEvent({}, learn, {}, {}));
        return true;
    default:
        return false;
    }
}

void BaltaroView::SetParamAndNotify(const std::string& name,
                                    const std::function<float(float normalised, float plain)>& next)
{
    if (m_controller == nullptr)
        return;
    try
    {
        ParameterSet& registry = m_controller->Routing().Registry();
        const USBParameter& param = registry.GetParamByName(name);
        const float normalised = param.value.GetNumber();
        registry.SetParamValue(param.id, next(normalised, param.ToScaled(normalised)), false);
        param.NotifyViews();
    }
    catch (const std::out_of_range&)
    {
        // The device interface does not have it: the key is still consumed.
    }
}

} // namespace Tarvel::Baltaro
