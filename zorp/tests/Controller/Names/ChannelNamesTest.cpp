#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Controller/Names/AudioServerNames.h"
#include "Controller/Names/ChannelNames.h"
#include "Controller/Names/ChannelNamesPresetExtras.h"
#include "TestSupport.h"

using namespace Tarvel::Baltaro;
using ControllerTest::ReadFile;
using ControllerTest::TempFolder;

namespace
{

// XDG_CONFIG_HOME pointed at a private folder for the test's lifetime.
class ConfigHome
{
public:
    ConfigHome()
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        setenv("XDG_CONFIG_HOME", m_folder.Path().c_str(), 1);
    }
    ~ConfigHome()
    {
        if (m_had)
            setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    const TempFolder& Folder() const { return m_folder; }

private:
    TempFolder m_folder;
    bool m_had = false;
    std::string m_old;
};

} // namespace

// Names and hidden channels survive a save and a fresh load, only the user's own names are
// written, and a reset brings back the unit's names without touching what is hidden.
TEST(ChannelNamesTest, NamesAndHiddenChannelsAreKeptPerSerial)
{
    ConfigHome home;
    ChannelNames names("QL4", "QL4X240117");
    EXPECT_EQ(names.GetName("in1"), "IN 1");
    ASSERT_TRUE(names.SetName("in1", "Vox"));
    ASSERT_TRUE(names.SetName("main", "Monitors"));
    ASSERT_TRUE(names.SetName("in2", "IN 2")); // the unit's own: not kept
    names.SetHidden("usb3", true);
    names.SetHidden("usb4", true);
    names.SetHidden("main", true); // a mix does not leave the mixers
    ASSERT_TRUE(names.Save());

    const std::string path = ChannelNames::FilePath("QL4X240117");
    EXPECT_EQ(path, home.Folder() / "Tarvel/Quillet Console/channels/QL4X240117.json");
    const nlohmann::json file = nlohmann::json::parse(ReadFile(path));
    EXPECT_EQ(file["names"], (nlohmann::json{{"in1", "Vox"}, {"main", "Monitors"}}));
    EXPECT_EQ(file["hidden"], (nlohmann::json{"usb3", "usb4"}));

    ChannelNames again("QL4", "QL4X240117");
    ASSERT_EQ(again.Load(), ChannelNames::LoadResult::Loaded);
    EXPECT_EQ(again.GetName("in1"), "Vox");
    EXPECT_EQ(again.GetName("main"), "Monitors");
    EXPECT_FALSE(again.IsRenamed("in2"));
    EXPECT_TRUE(again.IsHidden("usb3") && again.IsHidden("usb4"));
    EXPECT_FALSE(again.IsHidden("main"));

    ChannelNames other("QL4", "QL4X999999");
    EXPECT_EQ(other.Load(), ChannelNames::LoadResult::Missing);
    EXPECT_EQ(other.GetName("in1"), "IN 1");

    again.ResetNames();
    EXPECT_EQ(again.GetName("in1"), "IN 1");
    EXPECT_EQ(again.GetName("main"), "MAIN");
    EXPECT_TRUE(again.IsHidden("usb3"));
    again.SetName("in1", "Gtr");
    again.ResetName("in1");
    EXPECT_FALSE(again.IsRenamed("in1"));
    EXPECT_FALSE(again.SetName("in9", "x"));
    EXPECT_EQ(again.GetName("in9"), "");
}

// A name is what a user can see and the file can hold: no control characters, no blanks at
// either end, at most 32 characters (not bytes), no broken UTF-8; empty means the unit's.
TEST(ChannelNamesTest, NamesAreCleanedAsTheyAreSet)
{
    const std::string longName(40, 'a');
    const std::string accented = "\xC3\xA9"; // é, two bytes
    std::string accentedLong;
    for (int i = 0; i < 40; ++i)
        accentedLong += accented;
    struct Case
    {
        std::string given;
        std::string kept;
    };
    const Case cases[] = {
        {"  Vox  ", "Vox"},
        {"Line\nOne\t", "LineOne"},
        {longName, std::string(32, 'a')},
        {accentedLong, accentedLong.substr(0, 64)},
        {"Bad\xFF\xC3", "Bad"},
        {"\xED\xA0\x80Sur", "Sur"}, // a surrogate
        {"   ", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(ChannelNames::CleanName(c.given), c.kept);
        ChannelNames names("QL1", "QL1X1");
        ASSERT_TRUE(names.SetName("usb12", c.given));
        EXPECT_EQ(names.GetName("usb12"), c.kept.empty() ? "USB 1-2" : c.kept);
    }
}

// A file that cannot be understood is moved aside whole, the unit's names are used, and the
// next save writes a good file in its place.
TEST(ChannelNamesTest, ABadFileIsKeptAsideAndTheUnitsNamesUsed)
{
    const char* contents[] = {
        "not json",
        R"({"version": 2, "names": {"in1": "Vox"}})",
        R"({"version": 1, "names": ["in1"]})",
        R"({"version": 1, "names": {"in1": 5}})",
        R"({"version": 1, "hidden": [3]})",
        "[]",
    };
    for (const char* content : contents)
    {
        SCOPED_TRACE(content);
        TempFolder folder;
        const std::string path = folder.Write("names.json", content);
        ChannelNames names("QL2", "QL2X1");
        names.SetName("in1", "stale");
        EXPECT_EQ(names.Load(path), ChannelNames::LoadResult::SetAside);
        EXPECT_EQ(names.GetName("in1"), "IN 1");
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(ReadFile(path + ".bad"), content);
        names.SetName("in1", "Vox");
        ASSERT_TRUE(names.Save(path));
        ChannelNames again("QL2", "QL2X1");
        EXPECT_EQ(again.Load(path), ChannelNames::LoadResult::Loaded);
        EXPECT_EQ(again.GetName("in1"), "Vox");
    }
    // Ids the model does not have are dropped, the rest is kept.
    TempFolder folder;
    const std::string path =
        folder.Write("names.json", R"({"version": 1, "names": {"in1": "Vox", "in7": "x"}, "hidden": ["usb34", "zz"]})");
    ChannelNames names("QL2", "QL2X1");
    EXPECT_EQ(names.Load(path), ChannelNames::LoadResult::Loaded);
    EXPECT_EQ(names.GetName("in1"), "Vox");
    EXPECT_EQ(names.Hidden(), (std::set<std::string>{"usb34"}));
}

// The serial comes from the unit: whatever it holds, its file stays in the folder.
TEST(ChannelNamesTest, TheSerialCannotLeadOutOfTheFolder)
{
    ConfigHome home;
    const std::string folder = ChannelNames::FolderPath();
    for (const std::string serial : {"../../evil", "a/b", "x\ny", "."})
    {
        SCOPED_TRACE(serial);
        const std::filesystem::path path = ChannelNames::FilePath(serial);
        EXPECT_EQ(path.parent_path(), folder);
        EXPECT_EQ(path.filename().string().find('/'), std::string::npos);
        EXPECT_NE(path.filename(), "..");
    }
    EXPECT_EQ(ChannelNames::FilePath("../x"), folder + "/%2E%2E%2Fx.json");
    EXPECT_EQ(ChannelNames::FilePath(""), "");
}

// The names reach the audio server's rule quoted as its configuration reads them: a quote or
// a backslash in a name cannot end the string, and the serial matches the unit's nodes only.
TEST(AudioServerNamesTest, TheRuleNamesTheUnitsChannelsWithUserTextEscaped)
{
    ConfigHome home;
    ChannelNames names("QL4", "QL4X240117");
    names.SetName("in1", R"(Say "hi" \ there)");
    names.SetName("usb3", "Click");
    const AudioServerNames::Result result = AudioServerNames::Write(names, {}, AudioServerNames::Format::WirePlumber05);
    ASSERT_TRUE(result.written) << result.error;
    EXPECT_EQ(result.path, home.Folder() / "wireplumber/wireplumber.conf.d/51-quillet-console-QL4X240117.conf");
    const std::string text = ReadFile(result.path);
    EXPECT_NE(text.find(R"({ node.name = "~alsa_input[.].*_QL4X240117-.*" })"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(node.channel-names = [ "Say \"hi\" \\ there", "IN 2", "IN 3", "IN 4" ])"), std::string::npos)
        << text;
    EXPECT_NE(text.find(R"({ node.name = "~alsa_output[.].*_QL4X240117-.*" })"), std::string::npos) << text;
    EXPECT_NE(text.find(R"([ "USB 1", "USB 2", "Click", "USB 4", "USB 5", "USB 6" ])"), std::string::npos) << text;

    // WirePlumber 0.4's Lua: the same JSON, quoted once more as a Lua string.
    const std::string lua = AudioServerNames::RuleText(names, AudioServerNames::Format::WirePlumber04);
    EXPECT_NE(lua.find(R"({ { { "node.name", "matches", "alsa_input.*_QL4X240117-*" } } })"), std::string::npos) << lua;
    EXPECT_NE(lua.find(R"(["node.channel-names"] = "[ \"Say \\\"hi\\\" \\\\ there\", \"IN 2\", \"IN 3\", \"IN 4\" ]")"),
              std::string::npos)
        << lua;
    EXPECT_NE(lua.find(R"("alsa_output.*_QL4X240117-*")"), std::string::npos) << lua;

    // Stereo channels of the small units are named per side.
    ChannelNames small("QL1", "QL1X7");
    small.SetName("usb12", "DAW");
    EXPECT_NE(AudioServerNames::RuleText(small).find(R"([ "DAW L", "DAW R", "USB 3-4 L", "USB 3-4 R" ])"),
              std::string::npos)
        << AudioServerNames::RuleText(small);

    // A serial or a name with odd characters: every line stays a comment, a string or the
    // rule's own syntax, in both forms, and the file stays in its folder.
    ChannelNames odd("QL4", "A\"B\n]x/..");
    odd.SetName("in1", "a\n]\"}) os.exit() --");
    const std::string oddText = AudioServerNames::RuleText(odd);
    EXPECT_NE(oddText.find(R"("~alsa_input[.].*_A.B..x...-.*")"), std::string::npos) << oddText;
    const std::string oddLua = AudioServerNames::RuleText(odd, AudioServerNames::Format::WirePlumber04);
    EXPECT_NE(oddLua.find(R"("alsa_input.*_A?B??x???-*")"), std::string::npos) << oddLua;
    const auto lines = [](const std::string& rule) {
        std::vector<std::string> found;
        for (size_t start = 0, end = 0; start < rule.size(); start = end + 1)
        {
            end = rule.find('\n', start);
            found.push_back(rule.substr(start, end - start));
        }
        return found;
    };
    for (const std::string& line : lines(oddText))
        EXPECT_TRUE(line.empty() || line[0] == '#' || line[0] == ' ' || line == "]" || line.rfind("monitor.", 0) == 0)
            << line;
    for (const std::string& line : lines(oddLua))
        EXPECT_TRUE(line.rfind("-- ", 0) == 0 || line == "table.insert(alsa_monitor.rules, {" || line == "})" ||
                    line.rfind("  matches = { { { \"node.name\", \"matches\", \"", 0) == 0 ||
                    line.rfind("  apply_properties = { [\"node.channel-names\"] = \"", 0) == 0)
            << line;
    EXPECT_EQ(oddLua.find("\\n]\\\"})"), std::string::npos) << "a quote of the name left unescaped";
    for (const auto format : {AudioServerNames::Format::WirePlumber04, AudioServerNames::Format::WirePlumber05})
        EXPECT_EQ(std::filesystem::path(AudioServerNames::FilePath(odd.Serial(), format)).parent_path(),
                  AudioServerNames::FolderPath(format));
}

// A little 64-bit ELF program whose dynamic section names these libraries, with text
// elsewhere in the file (as a program's messages are), in one PT_LOAD segment at 0x400000.
std::string WirePlumberElf(const std::vector<std::string>& needed, const std::string& otherText)
{
    const auto put = [](std::string& to, size_t at, uint64_t value, size_t bytes) {
        for (size_t i = 0; i < bytes; ++i)
            to[at + i] = static_cast<char>(value >> (8 * i));
    };
    std::string strings(1, '\0');
    std::vector<uint64_t> offsets;
    for (const std::string& name : needed)
    {
        offsets.push_back(strings.size());
        strings += name + '\0';
    }
    const size_t textAt = 64 + 2 * 56, stringsAt = textAt + otherText.size() + 1;
    const size_t dynamicAt = (stringsAt + strings.size() + 7) & ~size_t(7);
    const size_t dynamicSize = (offsets.size() + 2) * 16;
    std::string file(dynamicAt + dynamicSize, '\0');
    file.replace(0, 4,
                 "\x7F"
                 "ELF");
    file[4] = 2; // 64-bit
    file[5] = 1; // little-endian
    file[6] = 1;
    put(file, 16, 2, 2);  // an executable
    put(file, 18, 62, 2); // x86-64
    put(file, 32, 64, 8); // program headers
    put(file, 54, 56, 2);
    put(file, 56, 2, 2);
    const uint64_t base = 0x400000;
    put(file, 64, 1, 4); // PT_LOAD of the whole file
    put(file, 64 + 16, base, 8);
    put(file, 64 + 32, file.size(), 8);
    put(file, 120, 2, 4); // PT_DYNAMIC
    put(file, 120 + 8, dynamicAt, 8);
    put(file, 120 + 16, base + dynamicAt, 8);
    put(file, 120 + 32, dynamicSize, 8);
    file.replace(textAt, otherText.size(), otherText);
    file.replace(stringsAt, strings.size(), strings);
    size_t at = dynamicAt;
    for (const uint64_t offset : offsets)
    {
        put(file, at, 1, 8); // DT_NEEDED
        put(file, at + 8, offset, 8);
        at += 16;
    }
    put(file, at, 5, 8); // DT_STRTAB
    put(file, at + 8, base + stringsAt, 8);
    return file;
}

// The rule is written in the form of the WirePlumber that is installed: told by the library
// its program on the PATH links, else by the files it ships (Debian 12's 0.4.13 ships a
// wireplumber.conf beside its main.lua.d fragments); the other form's rule of the unit goes;
// without WirePlumber nothing is written, and the error names the folders searched.
TEST(AudioServerNamesTest, TheInstalledWirePlumberDecidesTheForm)
{
    ConfigHome home;
    TempFolder data;
    const std::filesystem::path dataRoot = data.Path();
    const auto kept = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    };
    // The variables and the working folder as they were, however the test ends.
    struct Restore
    {
        std::optional<std::string> data, path;
        std::filesystem::path folder;
        ~Restore()
        {
            std::error_code ignored;
            std::filesystem::current_path(folder, ignored);
            for (const auto& [name, value] : {std::pair{"XDG_DATA_DIRS", data}, std::pair{"PATH", path}})
                if (value)
                    setenv(name, value->c_str(), 1);
                else
                    unsetenv(name);
        }
    } restore{kept("XDG_DATA_DIRS"), kept("PATH"), std::filesystem::current_path()};
    // A relative entry of XDG_DATA_DIRS is no folder searched either.
    setenv("XDG_DATA_DIRS", (dataRoot.string() + "/none:share:" + dataRoot.string() + "/share").c_str(), 1);
    setenv("PATH", (dataRoot.string() + "/bin").c_str(), 1);
    std::filesystem::current_path(dataRoot);
    const std::string searched = "no wireplumber/main.lua.d or wireplumber/wireplumber.conf in " + dataRoot.string() +
                                 "/none, " + dataRoot.string() + "/share or /etc)";
    const bool systemWirePlumber = std::filesystem::exists("/etc/wireplumber");
    ChannelNames names("QL4", "QL4X240117");
    std::filesystem::create_directories(dataRoot / "wrap");
    const std::filesystem::path wrapper = dataRoot / "wrap/wireplumber";
    std::ofstream(wrapper) << "#!/bin/sh\nexec /usr/bin/wireplumber \"$@\"\n";
    std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
    if (!systemWirePlumber)
    {
        EXPECT_EQ(AudioServerNames::InstalledFormat(), std::nullopt);
        const AudioServerNames::Result none = AudioServerNames::Write(names);
        EXPECT_FALSE(none.written);
        EXPECT_EQ(none.error, "WirePlumber is not installed (no wireplumber program on the PATH, " + searched);
        // A wrapper alone is a program on the PATH, though it tells nothing.
        setenv("PATH", (dataRoot.string() + "/wrap:" + dataRoot.string() + "/bin").c_str(), 1);
        const AudioServerNames::Result unknown = AudioServerNames::Write(names);
        EXPECT_FALSE(unknown.written);
        EXPECT_EQ(unknown.error,
                  "WirePlumber's version is not known (" + wrapper.string() + " links no libwireplumber, " + searched);
        setenv("PATH", (dataRoot.string() + "/bin").c_str(), 1);
    }

    // No program: what is shipped tells.
    const std::filesystem::path shipped = dataRoot / "share/wireplumber";
    std::filesystem::create_directories(shipped);
    std::ofstream(shipped / "wireplumber.conf") << "# 0.5\n";
    EXPECT_EQ(AudioServerNames::InstalledFormat(), AudioServerNames::Format::WirePlumber05);
    const AudioServerNames::Result newer = AudioServerNames::Write(names);
    ASSERT_TRUE(newer.written) << newer.error;
    EXPECT_EQ(newer.path, AudioServerNames::FilePath(names.Serial(), AudioServerNames::Format::WirePlumber05));
    std::filesystem::create_directories(shipped / "main.lua.d");
    std::ofstream(shipped / "main.lua.d/50-alsa-config.lua") << "alsa_monitor.rules = {}\n";
    EXPECT_EQ(AudioServerNames::InstalledFormat(), AudioServerNames::Format::WirePlumber04)
        << "Debian 12's 0.4.13: wireplumber.conf beside main.lua.d";
    const AudioServerNames::Result older = AudioServerNames::Write(names);
    ASSERT_TRUE(older.written) << older.error;
    EXPECT_EQ(older.format, AudioServerNames::Format::WirePlumber04);
    EXPECT_EQ(older.path, home.Folder() / "wireplumber/main.lua.d/51-quillet-console-QL4X240117.lua");
    EXPECT_EQ(ReadFile(older.path), AudioServerNames::RuleText(names, AudioServerNames::Format::WirePlumber04));
    EXPECT_FALSE(std::filesystem::exists(newer.path)) << "the 0.5 rule stays beside the 0.4 one";

    // The program on the PATH outranks the files (0.4 here), by the library it links; a name of
    // the other library in its text, or a file that is no ELF program, tells nothing. A wrapper
    // before the real program is passed over; the working folder (".", an empty or a relative
    // entry) is never searched, though it holds a program.
    std::filesystem::create_directories(dataRoot / "bin");
    const std::filesystem::path program = dataRoot / "bin/wireplumber";
    const std::string bin = (dataRoot / "bin").string(), wrap = (dataRoot / "wrap").string();
    const struct
    {
        std::vector<std::string> needed;
        std::string text;
        std::string path;
        std::optional<AudioServerNames::Format> format;
    } programs[] = {
        {{"libc.so.6", "libwireplumber-0.5.so.0"},
         "libwireplumber-0.4.so.0",
         bin,
         AudioServerNames::Format::WirePlumber05},
        {{"libwireplumber-0.4.so.0", "libc.so.6"},
         "libwireplumber-0.5.so.0",
         bin,
         AudioServerNames::Format::WirePlumber04},
        {{"libc.so.6"}, "libwireplumber-0.5.so.0", bin, std::nullopt},
        {{"libwireplumber-0.5.so.0"}, "", wrap + ":" + bin, AudioServerNames::Format::WirePlumber05},
        {{"libwireplumber-0.5.so.0"}, "", wrap + ":/nonexistent:" + bin, AudioServerNames::Format::WirePlumber05},
        {{"libwireplumber-0.5.so.0"}, "", ".:" + wrap, std::nullopt},
        {{"libwireplumber-0.5.so.0"}, "", ":" + wrap, std::nullopt},
        {{"libwireplumber-0.5.so.0"}, "", "bin", std::nullopt},
        {{"libwireplumber-0.5.so.0"}, "", "./bin:" + wrap, std::nullopt},
    };
    for (const auto& wanted : programs)
    {
        SCOPED_TRACE("PATH=" + wanted.path + ", " + wanted.needed.back());
        setenv("PATH", wanted.path.c_str(), 1);
        for (const std::filesystem::path& at : {program, dataRoot / "wireplumber"})
        {
            std::ofstream(at, std::ios::binary | std::ios::trunc) << WirePlumberElf(wanted.needed, wanted.text);
            std::filesystem::permissions(at, std::filesystem::perms::owner_all);
        }
        if (wanted.path == bin)
        {
            EXPECT_EQ(AudioServerNames::ProgramFormat(program.string()), wanted.format);
        }
        EXPECT_EQ(AudioServerNames::InstalledFormat(), wanted.format.value_or(AudioServerNames::Format::WirePlumber04));
    }
    std::ofstream(program, std::ios::trunc) << "#!/bin/sh\n# libwireplumber-0.5.so.0\n";
    EXPECT_EQ(AudioServerNames::ProgramFormat(program.string()), std::nullopt);
    std::ofstream(program, std::ios::binary | std::ios::trunc)
        << WirePlumberElf({"libwireplumber-0.5.so.0"}, "").substr(0, 150); // cut short
    EXPECT_EQ(AudioServerNames::ProgramFormat(program.string()), std::nullopt);
}

// A whole-unit preset keeps the unit's names beside it and gives them back: saved from the
// unit's file, nothing for a unit without names of its own, and a side file loaded becomes
// the unit's names (saved, and the interface told); one not understood changes nothing.
TEST(ChannelNamesTest, AWholeUnitPresetKeepsAndGivesBackTheNames)
{
    ConfigHome home;
    std::vector<std::string> told;
    ChannelNamesPresetExtras extras([](const std::string& serial) { return serial == "QL4X1" ? "QL4" : ""; },
                                    [&](const std::string& serial) { told.push_back(serial); });
    EXPECT_EQ(extras.SaveUnitPresetExtras("QL4X1"), "");
    ChannelNames names("QL4", "QL4X1");
    names.SetName("in1", "Vox");
    names.SetHidden("usb5", true);
    ASSERT_TRUE(names.Save());
    const std::string side = extras.SaveUnitPresetExtras("QL4X1");
    EXPECT_NE(side.find("\"Vox\""), std::string::npos) << side;
    EXPECT_EQ(extras.SaveUnitPresetExtras("BT2X1"), "") << "a unit of no known model";

    names.ResetNames();
    names.SetHidden("usb5", false);
    ASSERT_TRUE(names.Save());
    EXPECT_EQ(extras.LoadUnitPresetExtras("QL4X1", "{not json"), "is not understood");
    EXPECT_TRUE(told.empty());
    ASSERT_EQ(extras.LoadUnitPresetExtras("QL4X1", side), "");
    EXPECT_EQ(told, std::vector<std::string>{"QL4X1"});
    ChannelNames again("QL4", "QL4X1");
    ASSERT_EQ(again.Load(), ChannelNames::LoadResult::Loaded);
    EXPECT_EQ(again.GetName("in1"), "Vox");
    EXPECT_TRUE(again.IsHidden("usb5"));
}
