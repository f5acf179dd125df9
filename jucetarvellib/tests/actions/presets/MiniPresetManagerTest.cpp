// Mini presets built from descriptions over the test registry, in a temporary folder: the saved
// file, conditions, loading back with the loading flag, the result codes and their popup texts,
// reloads of one path, path values, and the declaration errors.
#include "BehaviourFixture.h"

#include "rest/actions/presets/MiniPresetManager.h"
#include "core/widgets/windows/MessagePopup.h"

namespace
{

using namespace BehaviourTest;
namespace fs = std::filesystem;

const std::string kPopup = R"(<message-popup x="300" y="200" w="400" h="200" title="MessagePopup" hide="1">
    <button x="0" y="0" w="400" h="30" title="MessagePopup Title"/>
    <component x="20" y="40" w="360" h="60" title="MessagePopup Message"/>
    <button x="20" y="150" w="100" h="30" title="MessagePopup Buttons 1"/>
    <button x="140" y="150" w="100" h="30" title="MessagePopup Buttons 2"/>
    <button x="260" y="150" w="100" h="30" title="MessagePopup Buttons 3"/></message-popup>)";

class MiniPresets : public BehaviourFixture
{
protected:
    void SetUp() override
    {
        BehaviourFixture::SetUp();
        registry.At(1).value = 0.25f;
        registry.At(2).items = {"a", "b", "c"};
        registry.At(2).value = 0.5f; // index 1: "b"
        registry.At(3).data = true;
        registry.At(3).bytes = std::string("ab\0c", 4);
        registry.At(4).items = {"off", "on"};
        registry.At(4).value = 1.0f; // "on"
        registry.At(5).value = 0.75f;
        registry.At(6).data = true;
        registry.At(6).path = true;
        registry.At(6).bytes = std::string(300, '\0');
        registry.At(9).value = 0.0f;
    }
    MiniPresetManager* Make(const std::string& attributes = {})
    {
        EXPECT_TRUE(Build(kPopup, R"(<mini_preset_manager title="MP" preset-loading="9" )" + attributes + R"(>
                <param key="gain" name="1"/><param key="mode" name="2"/><param key="blob" name="3"/>
                <condition param="4" value="on"><condition param="2" value1="a" value2="b">
                  <param key="tone" name="5"/></condition></condition>
                <param key="file" name="6"/>
            </mini_preset_manager>)"));
        return Action<MiniPresetManager>("MP");
    }
    std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void Write(const fs::path& path, const std::string& params)
    {
        std::ofstream(path, std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?><rootnode>" << params << "</rootnode>";
    }
    std::string PopupMessage()
    {
        auto* popup = dynamic_cast<MessagePopup*>(Component("MessagePopup"));
        return popup != nullptr && popup->isVisible() ? popup->message->GetText() : std::string();
    }
};

TEST_F(MiniPresets, SavesTheDeclaredValuesAndLoadsThemBack)
{
    MiniPresetManager* mp = Make();
    ASSERT_NE(mp, nullptr);
    const fs::path file = folder.Path() / "presets" / "one.mpr";
    Call<void(const std::string&)>(*mp, "SavePreset", file.string());
    const std::string text = Read(file);
    EXPECT_NE(text.find(R"(<param key="gain" value="0.250000" normalized="0.250000"/>)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(<param key="mode" value="b" normalized="0.500000"/>)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(<param key="blob" value="YWIAYw=="/>)"), std::string::npos) << text;
    // Both nested conditions hold ("on", "b"): "tone" is saved.
    EXPECT_NE(text.find(R"(<param key="tone" value="0.750000")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(<instrument_version value=")"), std::string::npos) << text;

    registry.At(1).value = 0.9f;
    registry.At(2).value = 1.0f;
    registry.At(3).bytes = std::string(4, 'z');
    registry.At(5).value = 0.1f;
    registry.TakeWrites();
    Call<void(const std::string&)>(*mp, "LoadPreset", file.string());
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.25f);
    EXPECT_FLOAT_EQ(registry.At(2).value, 0.5f);
    EXPECT_EQ(registry.At(3).bytes, std::string("ab\0c", 4));
    EXPECT_FLOAT_EQ(registry.At(5).value, 0.75f);
    // The loading flag is raised first and lowered last.
    const std::vector<std::string> writes = registry.TakeWrites();
    ASSERT_GE(writes.size(), 3u);
    EXPECT_EQ(writes.front(), "9=1");
    EXPECT_EQ(writes.back(), "9=0");

    // A condition that fails leaves "tone" out of the file.
    registry.At(2).value = 1.0f; // "c"
    Call<void(const std::string&)>(*mp, "SavePreset", (folder.Path() / "presets" / "two.mpr").string());
    EXPECT_EQ(Read(folder.Path() / "presets" / "two.mpr").find("tone"), std::string::npos);
}

TEST_F(MiniPresets, ResultCodesShowTheirMessages)
{
    MiniPresetManager* mp = Make();
    ASSERT_NE(mp, nullptr);
    const fs::path bad = folder.Path() / "bad.mpr";
    // Only the last entry's result counts: a bad entry followed by a good one is a success.
    Write(bad, R"(<param key="gain" value="0.5x"/><param key="tone" value="0.5"/>)");
    EXPECT_EQ(mp->LoadInternal(bad.string()), kMiniPresetOk);
    Write(bad, R"(<param key="tone" value="0.5"/><param key="gain" value="0.5x"/>)");
    Call<void(const std::string&)>(*mp, "LoadPreset", bad.string());
    EXPECT_EQ(PopupMessage(), "An error occured when loading file " + bad.string() + ". File content is corrupted.");
    // A file that is not there cannot be opened; an empty path does nothing at all.
    Call<void(const std::string&)>(*mp, "LoadPreset", (folder.Path() / "none.mpr").string());
    EXPECT_NE(PopupMessage().find(". File could not be opened."), std::string::npos);
    registry.TakeWrites();
    Call<void(const std::string&)>(*mp, "LoadPreset", std::string());
    EXPECT_TRUE(registry.TakeWrites().empty());
    // A folder two levels down cannot be made: a failed save, not an exception.
    const fs::path deep = folder.Path() / "a" / "b" / "c.mpr";
    EXPECT_NO_THROW(Call<void(const std::string&)>(*mp, "SavePreset", deep.string()));
    EXPECT_EQ(PopupMessage(),
              "An error occured when saving file " + deep.string() + ". File could not be written on disk.");
}

TEST_F(MiniPresets, FileContentRules)
{
    MiniPresetManager* mp = Make(R"(dont-reload="1")");
    ASSERT_NE(mp, nullptr);
    fs::create_directories(folder.Path() / "dir");
    const fs::path file = folder.Path() / "dir" / "p.mpr";
    // Unknown keys and description constructs change nothing but the reset to defaults; an
    // unknown discrete name is the first value.
    Write(file, R"(<param key="nope" value="1"/><for var="i" start="0" end="2"><param key="gain" value="1"/></for>
        <param key="mode" value="zzz"/>)");
    EXPECT_EQ(mp->LoadInternal(file.string()), kMiniPresetOk);
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.0f);
    EXPECT_FLOAT_EQ(registry.At(2).value, 0.0f);
    // The same path written with backslashes does not load again.
    registry.At(1).value = 0.6f;
    std::string backslashed = file.string();
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    EXPECT_EQ(mp->LoadInternal(backslashed), kMiniPresetOk);
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.6f);

    // Path values: cut at 256 bytes; absolute or climbing paths refused.
    EXPECT_EQ(mp->ReadAndNotifyValue("file", std::string(300, 'x')), kMiniPresetOk);
    EXPECT_EQ(registry.At(6).bytes, std::string(256, 'x'));
    EXPECT_EQ(mp->ReadAndNotifyValue("file", "samples\\kick.wav"), kMiniPresetOk);
    EXPECT_EQ(registry.At(6).bytes.substr(0, 16), "samples/kick.wav");
    for (const char* path : {"../x.wav", "/etc/passwd", "a\\..\\..\\b"})
        EXPECT_EQ(mp->ReadAndNotifyValue("file", path), kMiniPresetCorrupted) << path;
    EXPECT_EQ(mp->ReadAndNotifyValue("blob", "!!not base64"), kMiniPresetCorrupted);
}

TEST_F(MiniPresets, DeclarationErrors)
{
    const struct
    {
        std::string body;
        std::string message;
    } cases[] = {
        {R"(<param key="k" name="1"/><param key="k" name="2"/>)", "[MiniPresetManager] Key: k already found. [MP]"},
        {R"(<condition param="4"><param key="k" name="1"/></condition>)",
         "[MiniPresetManager] Condition values are undefined."},
        {R"(<condition param="1" value="x"/>)", "[MiniPresetManager] Condition parameter must be discrete: 1 [MP]"},
        {R"(<condition param="4" value="on" value2="maybe"/>)",
         "[MiniPresetManager] Condition value maybe not valid for parameter 4 [MP]"},
    };
    for (const auto& c : cases)
    {
        const std::string error =
            BuildError("", R"(<mini_preset_manager title="MP">)" + c.body + "</mini_preset_manager>");
        EXPECT_NE(error.find(c.message), std::string::npos) << c.body << "\n" << error;
    }
    EXPECT_NE(BuildError("", R"(<mini_preset_manager title="MP" load="1"/>)")
                  .find("[MiniPresetManager] Load param should be a data representing a file path. [MP]"),
              std::string::npos);
}

} // namespace
