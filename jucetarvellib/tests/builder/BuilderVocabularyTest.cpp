// The builder's shared names, developer hooks and mode switches.
#include "BuilderTestSupport.h"

#include "language/description/BuilderConstants.h"

namespace
{

using namespace BuilderTestSupport;

// The loop accounts for 18 names, COM1 to COM9 and LPT1 to LPT9, so the size of 22 leaves four
// others. Checking the size makes an added or lost name fail the test.
TEST(BuilderVocabulary, ReservedFileNames)
{
    for (int i = 1; i <= 9; ++i)
    {
        EXPECT_EQ(kReservedFileNames.count("COM" + std::to_string(i)), 1u);
        EXPECT_EQ(kReservedFileNames.count("LPT" + std::to_string(i)), 1u);
    }
    EXPECT_EQ(kReservedFileNames.count("COM0"), 0u);
    EXPECT_EQ(kReservedFileNames.count("LPT0"), 0u);
    EXPECT_EQ(kReservedFileNames.size(), 22u);
    EXPECT_EQ(std::string(kForbiddenFileNameCharacters), "+,;:!?=<>#/\\\"");
    EXPECT_EQ(kMessagePopupFieldValueByName.at("above-header"), 10);
    EXPECT_EQ(kSwitchStateNameByValue.at(2), "SwitchOff");
}

// A mode is on when its marker file exists in the Tarvel configuration folder. The file written
// here is empty, so its content plays no part.
TEST(BuilderVocabulary, ModeMarkerFiles)
{
    TestSupport::TempFolder config("qc-modes");
    // Pointing the variable at a temporary folder keeps marker files of the machine's user out of
    // the result.
    TestSupport::ScopedEnv env("XDG_CONFIG_HOME", config.Path().string());
    EXPECT_FALSE(UIBuilder::IsModeEnabled("sounddesign"));
    std::filesystem::create_directories(config.Path() / "Tarvel");
    std::ofstream(config.Path() / "Tarvel" / "sounddesignmode.txt") << "";
    EXPECT_TRUE(UIBuilder::IsModeEnabled("sounddesign"));
    EXPECT_FALSE(UIBuilder::IsModeEnabled("other"));
}

// There is one debug listener at a time. Setting it again does not add it twice, setting another
// replaces it on the root and the components, and null removes it.
TEST_F(BuilderTest, ComponentListenerFollowsEveryComponent)
{
    ASSERT_TRUE(Build(R"(<rootnode><components x="0" y="0" w="800" h="600">
        <box title="a" x="0" y="0" w="1" h="1"/><box title="b" x="1" y="0" w="1" h="1"/></components></rootnode>)"));
    ISmartComponentListener first("first");
    ISmartComponentListener second("second");
    auto listensTo = [](SmartComponent* c, ISmartComponentListener* l) {
        const auto& all = c->GetListeners();
        return std::find(all.begin(), all.end(), l) != all.end();
    };
    builder->SetDebugListener(&first);
    builder->SetDebugListener(&first);
    EXPECT_EQ(builder->FindComponent("a")->GetListeners().size(), 1u);
    builder->SetDebugListener(&second);
    EXPECT_FALSE(listensTo(builder->FindComponent("a"), &first));
    EXPECT_TRUE(listensTo(builder->FindComponent("b"), &second));
    EXPECT_TRUE(listensTo(&root, &second));
    builder->SetDebugListener(nullptr);
    EXPECT_TRUE(builder->FindComponent("b")->GetListeners().empty());
}

TEST(BuilderVocabulary, MidiConfigurationMustBeAccepted)
{
    struct Declining : BasicMidiAssignmentManager
    {
        bool CheckMidiAssignmentConfigSizes(int32_t channels, int32_t controllers) const override
        {
            // Refusing exactly this pair shows which sizes the constructor asks about: with other
            // numbers the manager would accept and no exception would arise.
            return !(channels == 16 && controllers == 130);
        }
    } declining;
    SmartComponent root("root");
    EXPECT_EQ(ErrorOf([&] { PlainBuilder builder(nullptr, &declining, &root); }),
              "MidiAssignmentConfig NbChannels/kNbControllersPerChannel not linked to values on VST3 side");
}

} // namespace
