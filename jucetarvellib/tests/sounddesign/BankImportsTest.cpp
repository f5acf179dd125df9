// Bundles imported as the instrument's Default preset or as a factory bank, into a presets
// folder in a temporary folder; the Export page's bank menu and file dialog before them.
#include "SoundDesignTestSupport.h"

#include "MessagePump.h"
#include "Resources.h"
#include "core/presets/data/PresetBundles.h"
#include "core/presets/data/PresetFiles.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "rest/sounddesign/TabExport.h"

namespace SoundDesignTest
{
namespace
{

class Imports : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        savedResources = Tarvel::Resources::GetInstance()->GetResourcesFolder();
        std::filesystem::create_directories(folder.Path() / "res" / "preset");
        std::filesystem::create_directories(folder.Path() / "preset");
        Tarvel::Resources::GetInstance()->SetResourcesFolder((folder.Path() / "res").string() + "/");
        presets = GetPresetsFolder();
        ASSERT_EQ(presets.rfind(folder.Path().string(), 0), 0u) << presets;
    }
    void TearDown() override
    {
        Tarvel::Resources::GetInstance()->SetResourcesFolder(savedResources);
        Fixture::TearDown();
    }
    std::string Bundle(std::vector<PresetData> content)
    {
        const std::string path = (folder.Path() / ("bundle" + std::to_string(++bundles) + ".zip")).string();
        EXPECT_TRUE(ExportPresetBundle(path, content, {}).mSuccess);
        sounddesign->importFilePath = path;
        return path;
    }
    std::filesystem::path Target(const std::string& bank, const std::string& name)
    {
        return std::filesystem::path(presets) / PresetTaxonomy::GetInstrumentName(5, true) / "Factory" / bank / name;
    }
    static PresetData Read(const std::filesystem::path& path)
    {
        PresetData preset;
        EXPECT_TRUE(PresetData::ReadPresetFile(path, preset, 2)) << path;
        return preset;
    }

    std::string savedResources;
    std::string presets;
    int bundles = 0;
};

TEST_F(Imports, DefaultPresetFromABundleOfOne)
{
    Bundle({MakePreset("Alpha"), MakePreset("Beta")});
    sounddesign->ImportAsDefault();
    EXPECT_EQ(sounddesign->GetStatusText(), "Should have only one preset");
    EXPECT_FALSE(std::filesystem::exists(Target("Factory", "Default")));

    PresetData styled = MakePreset("Alpha");
    AddCharacteristic(styled.mId.mCharacteristics, "Genre", "Pop");
    for (const float cutoff : {0.25f, 0.75f}) // the second replaces the first
    {
        styled.mParameters["Cutoff"] = cutoff;
        Bundle({styled});
        sounddesign->ImportAsDefault();
        EXPECT_EQ(sounddesign->GetStatusText(), "Successfully imported as Default preset");
        const PresetData written = Read(Target("Factory", "Default"));
        EXPECT_EQ(written.mId.mName, "Default");
        EXPECT_EQ(written.mId.mType, "Template");
        EXPECT_TRUE(written.mId.mSubtype.empty());
        EXPECT_TRUE(written.mId.mCharacteristics.empty());
        EXPECT_FLOAT_EQ(written.mParameters.at("Cutoff"), cutoff);
    }

    sounddesign->importFilePath = (folder.Path() / "nothing.zip").string();
    WriteText(sounddesign->importFilePath, "not a zip");
    sounddesign->ImportAsDefault();
    EXPECT_EQ(sounddesign->GetStatusText(), "Error when trying to open file");
    EXPECT_EQ(sounddesign->GetStatusKind(), 0);
}

TEST_F(Imports, FactoryBankWritesEachPresetIntoTheBank)
{
    PresetData favourite = MakePreset("Lead");
    favourite.mId.mIsFavorite = true;
    favourite.mId.mIsFactory = false;
    Bundle({favourite, MakePreset("Pad")});
    sounddesign->factoryBankName = "Vintage Factory";
    sounddesign->ImportAsFactoryBank();
    EXPECT_EQ(sounddesign->GetStatusText(), "Successfully imported as Factory");
    for (const char* name : {"Lead", "Pad"})
    {
        const PresetData written = Read(Target("Vintage Factory", name));
        EXPECT_EQ(written.mId.mPackName, "Vintage Factory");
        EXPECT_TRUE(written.mId.mIsFactory);
        EXPECT_FALSE(written.mId.mIsFavorite);
    }
    EXPECT_DOUBLE_EQ(sounddesign->progress.load(), 1.0);

    // A bank name that is no plain folder name writes nothing and says so.
    Bundle({MakePreset("Bass")});
    sounddesign->factoryBankName = "../Escape";
    sounddesign->ImportAsFactoryBank();
    EXPECT_EQ(sounddesign->GetStatusKind(), 0);
    EXPECT_EQ(sounddesign->GetStatusText(), "1 presets could not be written, please check the logs");
    EXPECT_FALSE(std::filesystem::exists(Target("../Escape", "Bass")));
}

TEST_F(Imports, ExportPageAsksForTheBankThenTheFile)
{
    TabExport page(sounddesign.get());
    page.setSize(600, 640);
    EXPECT_EQ(page.importFactoryButton.getBounds(), juce::Rectangle<int>(100, 120, 100, 40));
    EXPECT_EQ(TabExport::FactoryBankNames(), (std::vector<std::string>{"Factory", "Vintage Factory"}));
    int menuItems = 0;
    int answer = 0;
    page.runMenu = [&](const juce::PopupMenu& menu, juce::Component& target) {
        EXPECT_EQ(&target, &page.importFactoryButton);
        for (juce::PopupMenu::MenuItemIterator items(menu); items.next();)
            ++menuItems;
        return answer;
    };
    int dialogs = 0;
    std::string file;
    page.chooseFileToOpen = [&](const std::string& title, const std::string& pattern) {
        ++dialogs;
        EXPECT_EQ(title, "Choose an exported file...");
        EXPECT_EQ(pattern, "*");
        return file;
    };
    page.buttonClicked(&page.importFactoryButton);
    EXPECT_EQ(menuItems, 2);
    EXPECT_EQ(dialogs, 0); // dismissed menu: no dialog
    answer = 2;
    page.buttonClicked(&page.importFactoryButton);
    EXPECT_EQ(dialogs, 1); // cancelled dialog: nothing kept
    EXPECT_TRUE(sounddesign->factoryBankName.empty());
    file = Bundle({MakePreset("Keys")});
    page.buttonClicked(&page.importFactoryButton);
    ASSERT_TRUE(TestSupport::WaitFor([this] { return sounddesign->taskState == Done; }));
    sounddesign->FinishTask();
    EXPECT_EQ(sounddesign->factoryBankName, "Vintage Factory");
    EXPECT_TRUE(std::filesystem::exists(Target("Vintage Factory", "Keys")));
}

} // namespace
} // namespace SoundDesignTest
