/*
 * Builds the toolbar's settings menu, shows it modally under the settings button and carries out
 * the chosen entry: a window size, a preset export or import, the manual, or one of two signals. A
 * click that turns the button on leads to ShowSettingsMenu, which turns a plain item list into a
 * JUCE menu, waits for the result and hands its id to RunMenuItem. UpdateAfterChildrenLoading must
 * run first, as it finds the button and gives the icons their font. The menu runner, file chooser
 * and document opener are held as callables, so each can be replaced.
 */
#include "gui/toolbar/BaltaroToolbar.h"
#include "core/widgets/windows/ModalMenu.h"
#include "JuceText.h"

#include <algorithm>

#include "CLog.h"
#include "Controller/App/IBaltaroView.h"
#include "Controller/App/IBaltaroWindowHost.h"
#include "Controller/Preferences.h"
#include "Controller/Presets/BaltaroPresetFileManager.h"
#include "Controller/Interfaces/ITarvelDialog.h"
#include "Controller/MessageThreadCheck.h"
#include "platform/PlatformFolders.h"
#include "platform/ProcessLauncher.h"
#include "platform/RegularFile.h"
#include "Resources.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/builder/UIBuilder.h"
#include "core/dialogs/NestedLoop.h"
#include "gui/toolbar/ChooserFolders.h"
#include "core/dialogs/FileDialog.h"
#include "gui/toolbar/IWindowSizes.h"
#include "core/widgets/buttons/Button.h"

namespace Tarvel::Baltaro
{

using namespace JuceTarvelLib;
using namespace JuceTarvelLib::DeclarativeUI;

namespace
{

// Code points from Unicode's private use area: they have a shape only in a font that defines them,
// so the icons need the icon font that UpdateAfterChildrenLoading sets.
constexpr juce::juce_wchar kMenuGlyph = 0xE90E;
constexpr juce::juce_wchar kResizeGlyph = 0xE90F;
constexpr juce::juce_wchar kPresetGlyph = 0xE9F2;

std::unique_ptr<juce::DrawableText> MakeIcon(juce::juce_wchar glyph)
{
    auto icon = std::make_unique<juce::DrawableText>();
    icon->setJustification(juce::Justification::centred);
    icon->setText(juce::String::charToString(glyph));
    icon->setColour(juce::Colours::white);
    icon->setBoundingBox(juce::Parallelogram<float>({0.f, 0.f, 16.f, 16.f}));
    return icon;
}

int BaltaroToolbarRunMenuModally(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    // Held until the menu has closed, so the scope covers the whole nested message loop.
    const JuceTarvelLib::NestedLoop::Scope loop;
    juce::PopupMenu shown(menu);
    return JuceTarvelLib::ShowMenuModally(shown, options);
#else
    (void)menu;
    (void)options;
    // 0 is also what JUCE returns for a menu closed without a choice, so a build without modal
    // loops acts as if the user had dismissed the menu.
    return 0;
#endif
}

bool OpenWithDesktop(const std::string& path, std::string& error)
{
    // Documents open with xdg-open as an argument vector: no shell sees the path.
    return Platform::StartDetachedProcess("/usr/bin/xdg-open", {"xdg-open", path}, &error);
}

std::string ChoosePresetFile(const std::string& title, const std::string& pattern, bool save)
{
    JuceTarvelLib::FileDialogRequest request;
    request.title = title;
    request.startFolder = ChooserStartFolder(ChooserKind::Presets);
    request.wildcard = pattern;
    request.mode = save ? JuceTarvelLib::FileDialogMode::Save : JuceTarvelLib::FileDialogMode::Open;
    const std::string path = JuceTarvelLib::ChooseFile(request);
    // A cancelled dialog gives an empty path and leaves the remembered folder as it was.
    if (!path.empty())
        RememberChooserFolder(ChooserKind::Presets, path);
    return path;
}

} // namespace

BaltaroToolbar::BaltaroToolbar(const std::string& name)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
    , m_menuIcon(MakeIcon(kMenuGlyph))
    , m_resizeIcon(MakeIcon(kResizeGlyph))
    , m_presetIcon(MakeIcon(kPresetGlyph))
    , m_menuRunner(&BaltaroToolbarRunMenuModally)
    , m_fileChooser(&ChoosePresetFile)
    , m_documentOpener(&OpenWithDesktop)
{
    // Signals are registered by the address of the member, so both members have to stay in place
    // as long as the registration is used.
    RegisterSignal("OpenShortcuts", &openShortcuts);
    RegisterSignal("OpenAbout", &openAbout);
    // The marker is looked up at construction and the menu reads the stored answer, so opening the
    // menu does not notice a marker added later.
    m_presetsEnabled = FindPresetSwitch();
}

BaltaroToolbar::~BaltaroToolbar()
{
    // The button is null when the toolbar's layout had none. Otherwise it must forget this
    // listener, or a later click would call a destroyed toolbar.
    if (m_settingsButton != nullptr)
        RemoveListener(m_settingsButton, this);
}

namespace
{

// The marker counts when it is a regular file, whatever it holds. It is opened without waiting
// and never read past a few bytes: a FIFO there would hold the window's start for good.
bool IsPresetSwitchFile(const std::string& path)
{
    std::string ignored;
    const Platform::RegularFileRead read = Platform::ReadRegularFile(path, 4096, ignored);
    // The 4096 bytes limit the reading, not the answer: a marker of 10000 bytes gives TooLarge and
    // still counts as present.
    return read == Platform::RegularFileRead::Read || read == Platform::RegularFileRead::TooLarge;
}

} // namespace

bool BaltaroToolbar::FindPresetSwitch()
{
    // Either marker is enough. The user's own one can only switch presets on: without it, or
    // without a config folder, the system-wide one under /etc still decides.
    std::string configHome;
    if (Platform::GetConfigHome(configHome) &&
        IsPresetSwitchFile(configHome + "/Tarvel/" + Preferences::kDefaultProduct + "/" + kPresetSwitchFile))
        return true;
    return IsPresetSwitchFile(std::string("/etc/Tarvel/") + kPresetSwitchFile);
}

void BaltaroToolbar::UpdateAfterChildrenLoading()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* button = dynamic_cast<JuceTarvelLib::Button*>(GetChild(kSettingsButtonName, false)))
    {
        // Kept for the click test, for placing the menu and for the destructor. A child of that
        // name with another type fails the cast and leaves the toolbar without a settings menu.
        m_settingsButton = button;
        AddListener(button, this);
    }
    // A toolbar without height has no ratio: the look's own item height then.
    m_popupItemRatio = getHeight() > 0 ? static_cast<float>(m_popupItemHeight) / static_cast<float>(getHeight()) : 0.f;
    // Menu entries get copies of these icons, so the font has to be set before the first menu is
    // made. The flag true takes over the font's size and scale as well.
    const juce::Font iconFont = TLookAndFeel::GetInstance()->GetIconFont();
    for (juce::DrawableText* icon : {m_menuIcon.get(), m_resizeIcon.get(), m_presetIcon.get()})
        icon->setFont(iconFont, true);
}

void BaltaroToolbar::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    auto* button = dynamic_cast<JuceTarvelLib::Button*>(component);
    // Only the click that switches the button on opens the menu; one that switches it off does
    // nothing here.
    if (component == m_settingsButton && button != nullptr && button->GetToggleState())
        ShowSettingsMenu();
}

int BaltaroToolbar::GetMenuItemHeight() const
{
    // Items grow with the toolbar and fractions are cut off: an item height of 24 at a load height
    // of 40 gives the ratio 0.6, so a toolbar 81 high gets 48.
    return static_cast<int>(static_cast<float>(getHeight()) * m_popupItemRatio);
}

std::vector<SettingsMenuItem> BaltaroToolbar::BuildSettingsMenu() const
{
    std::vector<SettingsMenuItem> items;
    SettingsMenuItem resize{0, "Resize Window", true, false, {}};
    if (m_builder != nullptr)
    {
        const auto resolutions = m_builder->GetContext().resolutions; // a copy: choosing may change it
        // The current size stays in the list even if it does not fit the screen, so that the tick
        // has an entry to stand on.
        const std::string current = m_builder->GetContext().currentResolution;
        // A size that would run off the screen is not offered.
        const auto* view =
            m_controller != nullptr ? dynamic_cast<const IWindowSizes*>(m_controller->GetView()) : nullptr;
        // The id carries the index in the full list, not the place in the menu. With three sizes
        // of which the second does not fit, the ids are FirstResolution and FirstResolution + 2,
        // and RunMenuItem gets back 0 or 2.
        for (size_t i = 0; i < resolutions.size(); ++i)
            if (view == nullptr || view->SizeFitsScreen(i) || resolutions[i].name == current)
                resize.submenu.push_back({FirstResolution + static_cast<int>(i),
                                          resolutions[i].name,
                                          true,
                                          resolutions[i].name == current,
                                          {}});
    }
    items.push_back(std::move(resize));
    if (m_presetsEnabled)
    {
        // The extension becomes the file dialog's pattern in RunPresetFileCommand, so without one
        // both commands are shown greyed out.
        const bool hasExtension = m_controller != nullptr && !m_controller->GetPresetFileExtension().empty();
        items.push_back({0,
                         "Preset",
                         true,
                         false,
                         {{Export, "Export", hasExtension, false, {}}, {Import, "Import", hasExtension, false, {}}}});
    }
    items.push_back({Manual, "Manual", true, false, {}});
    items.push_back({Shortcuts, "Shortcuts", true, false, {}});
    items.push_back({About, "About", true, false, {}});
    return items;
}

juce::PopupMenu BaltaroToolbar::MakePopupMenu(const std::vector<SettingsMenuItem>& items) const
{
    juce::PopupMenu menu;
    for (const SettingsMenuItem& item : items)
    {
        juce::PopupMenu::Item entry(Tarvel::ToJuceString(item.text));
        entry.setEnabled(item.enabled).setTicked(item.ticked);
        if (item.submenu.empty())
        {
            entry.setID(item.id).setImage(m_menuIcon->createCopy());
        }
        else
        {
            // One call per level: an entry with a submenu gets no id, since choosing it only opens
            // the next level.
            entry.subMenu = std::make_unique<juce::PopupMenu>(MakePopupMenu(item.submenu));
            // The icon is picked by the label, so a new wording in BuildSettingsMenu has to be
            // repeated here. Each entry owns a copy, which leaves the toolbar's icon for the next
            // menu.
            entry.setImage((item.text == "Preset" ? m_presetIcon : m_resizeIcon)->createCopy());
        }
        // Items of the submenus carry no icon.
        if (item.id >= FirstResolution)
            entry.image.reset();
        menu.addItem(std::move(entry));
    }
    return menu;
}

void BaltaroToolbar::ShowSettingsMenu()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_settingsButton == nullptr)
        return;
    const std::vector<SettingsMenuItem> items = BuildSettingsMenu();
    const juce::PopupMenu menu = MakePopupMenu(items);
    juce::PopupMenu::Options options = juce::PopupMenu::Options()
                                           .withTargetComponent(m_settingsButton)
                                           .withMinimumWidth(m_settingsButton->getWidth())
                                           .withStandardItemHeight(GetMenuItemHeight());
    // MENU is the window's last button: the menu ends at its right edge rather than starting at
    // its left one, where a menu wider than the button ran past the window's edge.
    juce::LookAndFeel& look = m_settingsButton->getLookAndFeel();
    // Only the top level is measured, since submenus open in windows of their own.
    int widest = m_settingsButton->getWidth();
    for (const SettingsMenuItem& item : items)
    {
        int width = 0;
        int height = 0;
        look.getIdealPopupMenuItemSize(juce::String::fromUTF8(item.text.c_str()), false, GetMenuItemHeight(), width,
                                       height);
        widest = std::max(widest, width);
    }
    widest += 2 * look.getPopupMenuBorderSizeWithOptions(options);
    const juce::Rectangle<int> menuButton = m_settingsButton->getScreenBounds();
    // Example: items 196 wide with a border of 2 on each side make 200, or 300 at a scale of 1.5.
    // For a button 120 wide ending at x = 1000, the target area then runs from 700 to 1000.
    const int onScreen =
        juce::roundToInt(widest * juce::Component::getApproximateScaleFactorForComponent(m_settingsButton));
    if (onScreen > menuButton.getWidth())
        options = options.withTargetScreenArea(menuButton.withLeft(menuButton.getRight() - onScreen));
    // What decides whether the menu shows: another modal component takes the clicks, and a
    // process that is not in the foreground has its menu closed at once.
    const juce::Component* modal = juce::Component::getCurrentlyModalComponent();
    TLOG("gui", CLog::Info,
         "Settings menu opens (modal components "
             << juce::ModalComponentManager::getInstance()->getNumModalComponents()
             << (modal != nullptr ? ", the top one " + modal->getName() : juce::String()) << "; foreground "
             << (juce::Process::isForegroundProcess() ? 1 : 0) << ")");
    // The counter is unsigned, so the difference below stays right even if it wraps while the menu
    // is open.
    const juce::uint32 opened = juce::Time::getMillisecondCounter();
    // Blocks until the menu closes, while the nested loop goes on handling other messages.
    const int chosen = m_menuRunner ? m_menuRunner(menu, options) : 0;
    TLOG("gui", CLog::Info,
         "Settings menu closed after " << juce::Time::getMillisecondCounter() - opened << " ms with item " << chosen);
    // Switched off before the command runs, because a command may wait in a dialog of its own.
    // Left on, the button would take the next click as switching off and show no menu.
    if (auto* button = dynamic_cast<JuceTarvelLib::Button*>(m_settingsButton))
        button->SetToggleState(false);
    RunMenuItem(chosen);
}

void BaltaroToolbar::RunMenuItem(int id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    switch (id)
    {
    case Manual:
        OpenManual();
        return;
    case Shortcuts:
        openShortcuts();
        return;
    case About:
        openAbout();
        return;
    case Export:
    case Import:
        RunPresetFileCommand(id == Export);
        return;
    default:
        break;
    }
    // Counted afresh, not taken from the menu's copy, so an index beyond the present list is
    // dropped. A dismissed menu's 0 ends here too.
    const int count = m_builder != nullptr ? static_cast<int>(m_builder->GetContext().resolutions.size()) : 0;
    if (id < FirstResolution || id >= FirstResolution + count || m_builder == nullptr)
        return;
    if (m_controller == nullptr)
        return;
    if (auto* view = dynamic_cast<IWindowSizes*>(m_controller->GetView()))
        view->SetWindowSize(id - FirstResolution);
}

void BaltaroToolbar::OpenManual()
{
    const std::string name = m_controller != nullptr ? m_controller->GetManualFileName() : std::string();
    std::string folder;
    if (!Resources::GetInstance()->FindFile("manual/" + name, folder))
    {
        TellAboutManual("The manual " + name + " is not installed.");
        return;
    }
    // The parts are joined without a separator, so the folder is expected to end in a slash.
    const std::string path = folder + "manual/" + name;
    std::string error;
    if (!m_documentOpener || !m_documentOpener(path, error))
    {
        CLog::Log("gui", CLog::Error, "Failed to open " + path + " with error : ", error);
        // The desktop's opener is missing (the xdg-utils package) or could not start.
        TellAboutManual("The manual cannot be opened: /usr/bin/xdg-open could not be started (" + error +
                        "). Install xdg-utils, or open it yourself: " + path);
    }
}

void BaltaroToolbar::TellAboutManual(const std::string& message)
{
    if (m_controller == nullptr)
        return;
    // The dialog is owned here and destroyed on return, so its life ends with this call.
    std::unique_ptr<ITarvelDialog> notice = m_controller->MakeDialog("Manual", 600, 160);
    if (!notice)
        return;
    notice->SetMessage(message, -1);
    notice->AddButton("Ok", [](ITarvelDialog* shown) {
        if (shown != nullptr)
            shown->Hide();
        return true;
    });
    notice->Show();
}

void BaltaroToolbar::RunPresetFileCommand(bool exporting)
{
    if (m_controller == nullptr || !m_fileChooser)
        return;
    const std::string extension = m_controller->GetPresetFileExtension();
    const std::string path =
        m_fileChooser(exporting ? "Export preset to file" : "Import preset from file", "*." + extension, exporting);
    if (path.empty())
        return;
    // The jobs may run after this function has returned: they copy the path but only refer to the
    // file manager and the controller, which both must outlive them.
    IBaltaroWindowHost* controller = m_controller;
    BaltaroPresetFileManager& files = controller->GetPresetFileManager();
    if (exporting)
    {
        files.RunJob([&files, path] { files.Export(path); });
        return;
    }
    // The import's end marker ends it once its writes have reached the device; a job the
    // preset files drop (they are closing) ends it here.
    controller->Routing().BeginImport();
    // Queued after BeginImport, so that none of the job's writes can come before the import is
    // marked as begun.
    files.RunJob([&files, path] { files.Import(path); }, nullptr, [controller] { controller->Routing().EndImport(); });
}

} // namespace Tarvel::Baltaro
