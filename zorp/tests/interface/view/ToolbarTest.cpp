// The toolbar's settings menu as a model, the actions of its items, and the click that opens
// it (the menu itself is replaced by a recorded choice).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Controller/Interfaces/ITarvelDialog.h"
#include "ViewFixture.h"
#include "gui/toolbar/BaltaroToolbar.h"
#include "core/widgets/buttons/Button.h"

namespace
{

using namespace ViewTest;
using Tarvel::Baltaro::BaltaroToolbar;
using Tarvel::Baltaro::SettingsMenuItem;

// Builds a base interface holding a toolbar with a settings button, then drives the toolbar
// through its menu model, its click handler and direct runs of menu items. The popup menu, the
// file dialog, the document opener and the notices are replaced by functions that record what they
// were asked and return a prepared answer, so no window or outside program is needed. Results are
// read from those records, the controller's sent list and the log. The order of the resolutions
// here fixes their menu ids, 201 to 205.
const std::string kToolbarResolutions = R"(<resolutions>
  <r name="100%" w="1" h="1"/><r name="125%" w="1" h="1"/><r name="150%" w="1" h="1"/>
  <r name="175%" w="1" h="1"/><r name="200%" w="1" h="1"/></resolutions>)";

class Toolbar : public ViewFixture
{
protected:
    // The attributes are pasted directly behind h="40", so a non-empty text has to begin with a
    // space. The default asks for items of 20 in a toolbar 40 high, a ratio of 0.5.
    void BuildWithToolbar(const std::string& attributes = R"( popup-item-height="20")")
    {
        const std::string base = R"(<rootnode syntax_version="2">)" + kToolbarResolutions + R"(
<components x="0" y="0" w="1000" h="640">
  <baltaro-toolbar title="Baltaro Toolbar" x="0" y="0" w="1000" h="40")" +
                                 attributes + R"(>
    <button title="Toolbar_Settings_Button" x="0" y="0" w="60" h="40"/>
  </baltaro-toolbar>
  <smartcomponent title="Device View" x="0" y="40" w="1000" h="600"/>
</components></rootnode>)";
        ASSERT_TRUE(BuildBase(base));
        toolbar = dynamic_cast<BaltaroToolbar*>(view->GetBaseBuilder().FindComponent("Baltaro Toolbar"));
        ASSERT_NE(toolbar, nullptr);
        // Runs in place of the real popup. It reads choice when the menu opens, so a test may set
        // it after building; 0 is what JUCE returns for a dismissed menu.
        toolbar->SetMenuRunner([this](const juce::PopupMenu&, const juce::PopupMenu::Options& options) {
            ++menusShown;
            itemHeight = options.getStandardItemHeight();
            return choice;
        });
    }
    // The file is empty: its presence alone is the switch.
    void EnablePresets() { env.folder.Write("config/Tarvel/Quillet Console/enable_presets.conf", ""); }
    Tarvel::JuceTarvelLib::Button& SettingsButton()
    {
        // A cast to a reference throws std::bad_cast if the component is not a Button, so a wrong
        // type fails at once.
        return dynamic_cast<Tarvel::JuceTarvelLib::Button&>(
            *view->GetBaseBuilder().FindComponent(BaltaroToolbar::kSettingsButtonName));
    }

    BaltaroToolbar* toolbar = nullptr;
    int menusShown = 0;
    int itemHeight = -1;
    int choice = 0;
};

TEST_F(Toolbar, MenuModelTicksTheCurrentSizeAndHidesPresetsWithoutTheSwitch)
{
    BuildWithToolbar();
    view->SetBaseResolution("150%");
    const std::vector<SettingsMenuItem> menu = toolbar->BuildSettingsMenu();
    ASSERT_EQ(menu.size(), 4u) << "no \"Preset\" submenu without the switch file";
    EXPECT_EQ(menu[0].text, "Resize Window");
    ASSERT_EQ(menu[0].submenu.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        // Ids count up from 201 in the order of the resolutions, so 150%, the third, is 203 and
        // the only one ticked.
        EXPECT_EQ(menu[0].submenu[i].id, 201 + static_cast<int>(i));
        EXPECT_EQ(menu[0].submenu[i].ticked, i == 2) << menu[0].submenu[i].text;
    }
    EXPECT_EQ(menu[1].text, "Manual");
    EXPECT_EQ(menu[2].id, 2);
    EXPECT_EQ(menu[3].text, "About");
}

TEST_F(Toolbar, PresetItemsAreDisabledWithoutAnExtension)
{
    EnablePresets();
    BuildWithToolbar();
    ASSERT_TRUE(toolbar->ArePresetsEnabled());
    std::vector<SettingsMenuItem> menu = toolbar->BuildSettingsMenu();
    ASSERT_EQ(menu.size(), 5u);
    EXPECT_EQ(menu[1].text, "Preset");
    ASSERT_EQ(menu[1].submenu.size(), 2u);
    EXPECT_FALSE(menu[1].submenu[0].enabled);
    EXPECT_FALSE(menu[1].submenu[1].enabled);
    controller->GetPresetFileManager().SetExtension("ql4preset");
    // The model is a list of values, not a live view, so it has to be built again to show the new
    // extension.
    menu = toolbar->BuildSettingsMenu();
    EXPECT_TRUE(menu[1].submenu[0].enabled && menu[1].submenu[1].enabled);

    // Export asks for a file with the device's pattern; a cancelled dialog does nothing.
    std::vector<std::string> asked;
    toolbar->SetFileChooser([&](const std::string& title, const std::string& pattern, bool save) {
        asked.push_back(title + "|" + pattern + "|" + (save ? "save" : "open"));
        // An empty path stands for a cancelled dialog.
        return std::string();
    });
    toolbar->RunMenuItem(BaltaroToolbar::Export);
    toolbar->RunMenuItem(BaltaroToolbar::Import);
    EXPECT_EQ(asked, (std::vector<std::string>{"Export preset to file|*.ql4preset|save",
                                               "Import preset from file|*.ql4preset|open"}));
    EXPECT_FALSE(controller->Routing().IsImportUnderWay()) << "no import started";
}

TEST_F(Toolbar, ItemHeightFollowsTheToolbarsHeight)
{
    BuildWithToolbar();
    EXPECT_FLOAT_EQ(toolbar->GetPopupItemRatio(), 0.5f);
    EXPECT_EQ(toolbar->GetMenuItemHeight(), 20);
    // Only the height changes here. The ratio of 0.5 is kept, so 80 gives items of 40.
    toolbar->setSize(1000, 80);
    EXPECT_EQ(toolbar->GetMenuItemHeight(), 40);
    // No height at all: no ratio, the look's own item height.
    toolbar->setSize(1000, 0);
    // Works the ratio out again from the present height. With a height of 0, 20 / 0 has to come
    // out as 0, not as an infinity that would then be turned into a whole number of pixels.
    toolbar->UpdateAfterChildrenLoading();
    EXPECT_FLOAT_EQ(toolbar->GetPopupItemRatio(), 0.f);
    EXPECT_EQ(toolbar->GetMenuItemHeight(), 0);
}

TEST_F(Toolbar, WithoutItemHeightTheLookChooses)
{
    BuildWithToolbar("");
    // 0 tells JUCE to take the item height from the look and feel.
    EXPECT_EQ(toolbar->GetMenuItemHeight(), 0);
}

TEST_F(Toolbar, ClicksOpenTheMenuAndItsChoicesAct)
{
    BuildWithToolbar();
    auto& button = SettingsButton();
    // A click that leaves the button off opens nothing.
    button.SetToggleState(false);
    // The handler is called directly, with no real mouse press, so the test sets the button's
    // toggle state itself beforehand.
    toolbar->onSmartComponentClicked(
        &button, Tarvel::JuceTarvelLib::DeclarativeUI::MakeSyntheticMouseEvent({}, &button, {}, {}));
    EXPECT_EQ(menusShown, 0);

    // Choosing the current size again sets it again.
    view->SetBaseResolution("125%");
    // Counted after the size was set, so only what the menu choice sends is measured.
    const size_t sent = controller->sent.size();
    // 202 is 201 + 1, the second resolution, 125%, which is already the current one. One more
    // message is expected all the same.
    choice = 202;
    button.SetToggleState(true);
    toolbar->onSmartComponentClicked(
        &button, Tarvel::JuceTarvelLib::DeclarativeUI::MakeSyntheticMouseEvent({}, &button, {}, {}));
    EXPECT_EQ(menusShown, 1);
    EXPECT_EQ(itemHeight, static_cast<int>(static_cast<float>(toolbar->getHeight()) * 0.5f));
    EXPECT_FALSE(button.GetToggleState()) << "the menu turns the button off";
    ASSERT_EQ(controller->sent.size(), sent + 1);
    EXPECT_EQ(view->GetCurrentBaseSize(), "125%");

    int shortcuts = 0;
    int about = 0;
    toolbar->openShortcuts.connect([&] { ++shortcuts; });
    toolbar->openAbout.connect([&] { ++about; });
    toolbar->RunMenuItem(BaltaroToolbar::Shortcuts);
    toolbar->RunMenuItem(BaltaroToolbar::About);
    toolbar->RunMenuItem(BaltaroToolbar::Dismissed);
    toolbar->RunMenuItem(206); // beyond the sizes
    EXPECT_EQ(shortcuts, 1);
    EXPECT_EQ(about, 1);
    // Still one above the starting count: the shortcuts, the about item, a dismissed menu and an
    // id past 205 send nothing.
    EXPECT_EQ(controller->sent.size(), sent + 1);
}

TEST_F(Toolbar, TheManualOpensFromTheResourcesOrIsLogged)
{
    BuildWithToolbar();
    std::vector<std::string> opened;
    bool succeed = true;
    // Both variables are captured by reference, so changing succeed later makes this same opener
    // fail.
    toolbar->SetDocumentOpener([&](const std::string& path, std::string& error) {
        opened.push_back(path);
        error = "exit 3";
        return succeed;
    });
    toolbar->RunMenuItem(BaltaroToolbar::Manual);
    EXPECT_TRUE(opened.empty()) << "no manual in the resources";

    const std::string name = controller->GetManualFileName();
    ASSERT_FALSE(name.empty());
    // Only the file's existence matters, as the opener never reads it.
    Write("manual/" + name, "%PDF");
    toolbar->RunMenuItem(BaltaroToolbar::Manual);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(std::filesystem::path(opened[0]).filename().string(), name);
    EXPECT_TRUE(std::filesystem::exists(opened[0]));

    succeed = false;
    // Capture begins after the successful opening, just before the attempt that is meant to fail.
    ControllerTest::LogCapture log({"gui"});
    toolbar->RunMenuItem(BaltaroToolbar::Manual);
    EXPECT_NE(log.Messages("error").find("Failed to open " + opened[0] + " with error : exit 3"), std::string::npos);
}

// A notice the toolbar shows, as the controller's dialogs are made.
class ToolbarTestNotice : public Tarvel::Baltaro::ITarvelDialog
{
public:
    // Keeps a reference to the caller's list, which must outlive the notice. The texts can then be
    // read after the dialog is gone.
    explicit ToolbarTestNotice(std::vector<std::string>& shownMessages)
        : shown(shownMessages)
    {
    }
    void SetModal(bool) override {}
    void SetMessage(const std::string& text, int) override { message = text; }
    // The handler is dropped, so no button can be pressed; only the labels are kept.
    void AddButton(const std::string& label, ButtonHandler) override { buttons.push_back(label); }
    // Recorded on showing, so a notice that is made but never shown leaves no trace. The form is
    // the message and its first button, as in "text [Ok]".
    void Show() override { shown.push_back(message + " [" + (buttons.empty() ? "" : buttons.front()) + "]"); }
    void Hide() override {}

private:
    std::vector<std::string>& shown;
    std::string message;
    std::vector<std::string> buttons;
};

// Without the desktop's opener (or without the manual) the user is told, not only the log.
TEST_F(Toolbar, AManualThatCannotBeOpenedIsSaidToTheUser)
{
    BuildWithToolbar();
    std::vector<std::string> notices;
    controller->SetDialogFactory([&](const std::string&, int, int, Tarvel::Baltaro::IBaltaroView*, bool) {
        return std::make_unique<ToolbarTestNotice>(notices);
    });
    toolbar->SetDocumentOpener([](const std::string&, std::string& error) {
        error = "No such file or directory";
        return false;
    });
    const std::string name = controller->GetManualFileName();
    // The opener would fail too, but no manual has been written yet, so the notice speaks of a
    // missing file and not of the opener.
    toolbar->RunMenuItem(BaltaroToolbar::Manual);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "The manual " + name + " is not installed. [Ok]");

    const std::string path = Write("manual/" + name, "%PDF");
    toolbar->RunMenuItem(BaltaroToolbar::Manual);
    ASSERT_EQ(notices.size(), 2u);
    // The opener's own error text appears in the brackets, and the path is expected in its normal
    // form, hence lexically_normal on the one Write returned.
    EXPECT_EQ(notices[1], "The manual cannot be opened: /usr/bin/xdg-open could not be started (No such file or "
                          "directory). Install xdg-utils, or open it yourself: " +
                              std::filesystem::path(path).lexically_normal().string() + " [Ok]");
}

} // namespace
