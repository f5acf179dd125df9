// Opening the local-preset combobox's menu over 500 user presets in 20 folders (the folders
// rescanned, one row component per preset, the menu window created and closed) against opening
// a juce::PopupMenu of 500 plain text items on the same target. Prints the ratio and the time of
// one opening.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "JuceBenchMain.h"
#include "UnderXvfb.h"
#include "rest/actions/presets/LocalPresetManager.h"
#include "rest/localpresets/LocalPresetComboboxBrowser.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

// Times opening a menu in two ways over one shared fixture, which writes the preset files, a
// manager that reads them and a combobox on the desktop. The local-preset case sends the combobox
// a mouse press, so the whole path from click to menu is measured. The plain case builds a
// juce::PopupMenu from the same names. Both end in OpenAndClose with the combobox as target, so
// showing and closing cost them the same steps.
constexpr int PresetCount = 500;
constexpr int FolderCount = 20;

struct Fixture
{
    Fixture()
    {
        // The process id in the name keeps two runs at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("bench-localmenu-" + std::to_string(::getpid()));
        const std::string preset = R"(<?xml version="1.0" encoding="utf-8"?><rootnode><protection flag="User"/>)"
                                   R"(<size nb-params="0"/></rootnode>)";
        for (int i = 0; i < PresetCount; ++i)
        {
            const std::string name = "Preset " + std::to_string(i);
            names.push_back(name);
            // The remainder spreads the presets evenly, 25 to a folder: preset 43 goes to "Folder
            // 3". Creating a folder that already exists is no error, so every pass may ask for it.
            const auto sub = folder / "User" / ("Folder " + std::to_string(i % FolderCount));
            std::filesystem::create_directories(sub);
            std::ofstream(sub / (name + ".lpr")) << preset;
        }
        manager = std::make_unique<LocalPresetManager>("LP", nullptr, std::vector<int32_t>{}, nullptr);
        // Matches the ".lpr" of the files written above, and is set before InitPresetFolders so
        // that it is in place when the folder is handed over.
        manager->mExtension = "lpr";
        manager->mShowSubfolders = true;
        manager->InitPresetFolders(folder);
        browser = std::make_unique<LocalPresetComboboxBrowser>("browser");
        browser->mManager = manager.get();
        browser->setBounds(100, 100, 200, 30);
        browser->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        browser->setVisible(true);
    }
    ~Fixture()
    {
        // The browser holds a plain pointer to the manager, so it goes first; the files go last.
        browser.reset();
        manager.reset();
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    std::vector<std::string> names;
    std::unique_ptr<LocalPresetManager> manager;
    std::unique_ptr<LocalPresetComboboxBrowser> browser;
};

// Built on the first call. Both benchmarks call this before their loops, so writing the files is
// not timed.
Fixture& Data()
{
    static Fixture fixture;
    return fixture;
}

// Shows the menu window on the target, then closes it at once.
int OpenAndClose(juce::PopupMenu& menu, juce::Component& target)
{
    // The asynchronous call returns at once instead of waiting for a choice, so the menu can be
    // dismissed on the next line. The 0 returned is JUCE's result for a menu closed without a
    // choice.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&target));
    juce::PopupMenu::dismissAllActiveMenus();
    return 0;
}

void OpenLocalPresetMenu(benchmark::State& state)
{
    LocalPresetComboboxBrowser& browser = *Data().browser;
    // Stands in for the browser's way of showing its menu, so that mouseDown returns without a
    // user picking an item.
    browser.menuShower = [](Tarvel::JuceTarvelLib::LocalPresetMenu& menu, juce::Component& target) {
        return OpenAndClose(menu.menu, target);
    };
    const juce::MouseEvent click = DeclarativeUI::MakeSyntheticMouseEvent({5.0f, 5.0f}, &browser, {5.0f, 5.0f},
                                                                          juce::ModifierKeys::leftButtonModifier);
    for (auto _ : state)
        browser.mouseDown(click);
    // Reports how many presets the manager holds, so a scan that missed some shows up beside the
    // time.
    state.counters["presets"] = static_cast<double>(Data().manager->GetUserPresets().size());
}

void PlainMenu(benchmark::State& state)
{
    juce::Component& target = *Data().browser;
    for (auto _ : state)
    {
        juce::PopupMenu menu;
        // Item ids start at 1 because JUCE keeps 0 for "nothing chosen". The menu is filled again
        // on every pass, since building it is part of opening it.
        int id = 1;
        for (const std::string& name : Data().names)
            menu.addItem(id++, name);
        OpenAndClose(menu, target);
    }
}

} // namespace

int main(int argc, char** argv)
{
    RunUnderXvfbWithoutDisplay(argc, argv);
    benchmark::RegisterBenchmark("localpresets/open_menu_500", OpenLocalPresetMenu)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("floor/plain_menu_500", PlainMenu)->Unit(benchmark::kMillisecond);
    return JuceBenchMain::RunWith(argc, argv, [](const RatioReporter& reporter) {
        if (const auto ratio = reporter.Ratio("localpresets/open_menu_500", "floor/plain_menu_500"))
            std::printf("ratio local-preset menu / plain menu of 500 items: %.2f (goal: at most 3.0)\n", *ratio);
        // Registered in milliseconds, so the recorded time is printed without conversion.
        if (const auto found = reporter.times.find("localpresets/open_menu_500"); found != reporter.times.end())
            std::printf("local-preset menu opening: %.2f ms (goal: under 50 ms)\n", found->second);
        PrintPeakMemory();
        // The fixture is static and would otherwise keep its desktop component until after main
        // returns. Its destructor copes with the empty pointer.
        Data().browser.reset();
    });
}
