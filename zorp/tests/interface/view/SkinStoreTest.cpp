// The interface's skin preferences: the first entry of a name, numbers in "%f" form, saving
// only when asked, and values that are refused.
#include <gtest/gtest.h>

#include <string>

#include "ControllerEnvironment.h"
#include "gui/view/BaltaroPresetManager.h"

namespace
{

using Tarvel::Baltaro::BaltaroPresetManager;

class SkinStore : public ::testing::Test
{
protected:
    std::string File() { return env.folder / "config/Tarvel/Quillet Console/tmp/bt_skin.pref.xml"; }
    void WriteFile(const std::string& entries)
    {
        env.folder.Write("config/Tarvel/Quillet Console/tmp/bt_skin.pref.xml",
                         "<?xml version=\"1.0\"?>\n<rootnode>" + entries + "</rootnode>\n");
    }

    ControllerTest::ControllerEnvironment env;
};

TEST_F(SkinStore, GettersAnswerTheFirstEntryOfAName)
{
    BaltaroPresetManager store;
    store.Load(); // no file: empty
    std::string text = "untouched";
    float number = -1.f;
    EXPECT_FALSE(store.GetPreferenceString("__SKIN__", text));
    EXPECT_FALSE(store.GetPreferenceFloat("StartNewsTuto", number));
    EXPECT_EQ(text, "untouched");

    WriteFile(R"(<param name="__SKIN__" value="Dark"/><param name="__SKIN__" value="Light"/>)"
              R"(<param name="skin" value="x"/><param name="StartTutoOnLaunch" value="  2.5e1xyz"/>)"
              R"(<param name="Text" value="Dark"/>)");
    BaltaroPresetManager loaded;
    loaded.Load();
    ASSERT_TRUE(loaded.GetPreferenceString("__SKIN__", text));
    EXPECT_EQ(text, "Dark");
    ASSERT_TRUE(loaded.GetPreferenceFloat("StartTutoOnLaunch", number));
    EXPECT_FLOAT_EQ(number, 25.f);
    // A text that starts with no number reads as 0, and the getter still answers.
    ASSERT_TRUE(loaded.GetPreferenceFloat("Text", number));
    EXPECT_FLOAT_EQ(number, 0.f);

    // A setter changes only the first entry of the name.
    loaded.SetPreferenceString("__SKIN__", "Blue", true);
    BaltaroPresetManager reread;
    reread.Load();
    ASSERT_TRUE(reread.GetPreferenceString("__SKIN__", text));
    EXPECT_EQ(text, "Blue");
    const std::string saved = ControllerTest::ReadFile(File());
    EXPECT_NE(saved.find("value=\"Light\""), std::string::npos);
}

TEST_F(SkinStore, NumbersAreSavedInFixedFormOnlyWhenAsked)
{
    BaltaroPresetManager store;
    store.Load();
    store.SetPreferenceFloat("StartNewsTuto", 1.f, true);
    store.SetPreferenceFloat("StartTutoOnLaunch", 1.5f, true);
    store.SetPreferenceFloat("StartNewsTuto", 0.f, false);
    std::string text;
    ASSERT_TRUE(store.GetPreferenceString("StartNewsTuto", text));
    EXPECT_EQ(text, "0.000000");
    ASSERT_TRUE(store.GetPreferenceString("StartTutoOnLaunch", text));
    EXPECT_EQ(text, "1.500000");

    // Not saved: after a restart the old value is back.
    BaltaroPresetManager restarted;
    restarted.Load();
    ASSERT_TRUE(restarted.GetPreferenceString("StartNewsTuto", text));
    EXPECT_EQ(text, "1.000000");
}

TEST_F(SkinStore, NonAsciiValuesAreRefusedAndLogged)
{
    BaltaroPresetManager store;
    store.Load();
    store.SetPreferenceString("__SKIN__", "Dark", false);
    ControllerTest::LogCapture log({"internal"});
    store.SetPreferenceString("__SKIN__", "Sombre\xC3\xA9", true);
    std::string text;
    ASSERT_TRUE(store.GetPreferenceString("__SKIN__", text));
    EXPECT_EQ(text, "Dark");
    EXPECT_NE(log.Messages("error").find("Cannot write preference __SKIN__"), std::string::npos);
}

} // namespace
