// The shipped maps: each loads cleanly from the repository's resources, holds every name the
// state controllers and the application controller look up, and gives each name the kind its
// state record needs. The names below are written from the controllers' tables, not from the
// map generator, so a name dropped from either side shows here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Controller/ParameterSet.h"
#include "TestSupport.h"

namespace
{

using namespace Tarvel::Baltaro;
using ControllerTest::LogCapture;

// The environment variable wins over the directory compiled in, so the same binary can test the
// maps of another source tree. Only an unset variable falls back; an empty one counts as set.
std::string Resources()
{
    const char* source = std::getenv("QC_SOURCE_DIR");
    return std::string(source != nullptr ? source : QC_DEFAULT_SOURCE_DIR) + "/resources";
}

// Puts the number between prefix and suffix without separators, so these belong to the arguments:
// N("SLS_Mixer_Vu_", 2, "_L") gives "SLS_Mixer_Vu_2_L".
std::string N(const std::string& prefix, int n, const std::string& suffix = "")
{
    return prefix + std::to_string(n) + suffix;
}

// Looked up by the application controller in every device map.
std::vector<std::string> ControllerNames()
{
    // Models() appends this list for the QL4, QL1 and QL2. The NoDevice entry skips it and spells
    // out the two names it needs, so a name added here is not demanded of that map.
    return {"IsInit",
            "SetCurrentAsioDevice",
            "Sample Rate",
            "Buffer Size",
            "ASIO Safe Mode",
            "ASIO Enabled",
            "Firmware Version",
            "Production Firmware",
            "Latest Firmware",
            "Minimum Firmware Version",
            "Last Shown Firmware Version",
            "Upgrade Status",
            "Upgrade Progress",
            "Currently Upgrading",
            "Firmware Upgrade",
            "Firmware Upload",
            "Download Latest Firmware",
            "Upgrade Latest Firmware",
            "SettingsTab",
            "SLS_Preset_Modified"};
}

// Single names come first, then the numbered families. The counts in the loops are part of what is
// tested: raising one demands further parameters from the QL4 map.
std::vector<std::string> Ql4Names()
{
    std::vector<std::string> names = {"Input_48V",         "Input_3_4_Link",    "LedIntensity",
                                      "MainMixBusLevel",   "Cue1MixBusLevel",   "Cue2MixBusLevel",
                                      "DigitalTrim_0",     "DigitalTrim_1",     "AudioRoutingLoopbackOutput",
                                      "DirectOutputUsb12", "DirectOutputUsb34", "Input_ICON_0",
                                      "Input_ICON_1"};
    for (int n = 0; n < 4; ++n)
        names.push_back(N("Input_INST_", n));
    // Each mix goes by two spellings. Mutes, solos and the left and right levels use the mix name,
    // as in "Cue1MixChanMute_0", while level and pan use the mixer number, as in "Mixer 2 Channel
    // 0 Level". Only the third mix has ten channels, so its names run up to index 9.
    const struct
    {
        const char* mix;
        int mixer;
        int channels;
    } mixes[] = {{"MainMix", 1, 8}, {"Cue1Mix", 2, 8}, {"Cue2Mix", 3, 10}};
    for (const auto& m : mixes)
    {
        const std::string mix = m.mix;
        for (int n = 0; n < m.channels; ++n)
        {
            for (const char* prefix : {"ChanMute_", "ChanSolo_", "ChanLevelLeft_", "ChanLevelRight_"})
                names.push_back(N(mix + prefix, n));
            names.push_back(N("Mixer " + std::to_string(m.mixer) + " Channel ", n, " Level"));
            names.push_back(N("Mixer " + std::to_string(m.mixer) + " Channel ", n, " Pan"));
        }
        // These two families keep the same size for every mix, so the channels 8 and 9 of Cue2Mix
        // have no ChanShow_ name here.
        for (int n = 0; n < 8; ++n)
            names.push_back(N(mix + "ChanShow_", n));
        for (int n = 0; n < 4; ++n)
            names.push_back(N(mix + "ChanStereoShow_", n));
    }
    for (int i = 0; i < 10; ++i)
        names.push_back(N("Input_VU_", i));
    // These meters count from 1, unlike the other families: "Mixer_VU_1_LEFT" to
    // "Output_VU_3_RIGHT", twelve names in all.
    for (int j = 1; j <= 3; ++j)
    {
        for (const char* side : {"_LEFT", "_RIGHT"})
        {
            names.push_back(N("Mixer_VU_", j, side));
            names.push_back(N("Output_VU_", j, side));
        }
    }
    return names;
}

// The loopback mix of the one- and two-input interfaces and the driver's software mixer.
std::vector<std::string> LoopbackNames(int inputs)
{
    // The numbered names in this fixed part start at 2 for both models. Indices 0 and 1 are left
    // to the inputs added below, so a one-input interface simply has no index 1.
    std::vector<std::string> names = {"LoopBack",
                                      "Input_48V",
                                      "Output_DirectMono",
                                      "LoopbackMix_To_USBIn1_2",
                                      "LoopbackMix_To_Speakers_Phones",
                                      "LoopbackMix_ChanLevelLeft_2",
                                      "LoopbackMix_ChanLevelRight_3",
                                      "LoopbackMix_ChanLevelLeft_4",
                                      "LoopbackMix_ChanLevelRight_5",
                                      "LoopbackMix_OutputLevel",
                                      "LoopbackMix_InputMute_2",
                                      "LoopbackMix_InputMute_3",
                                      "LoopbackMix_InputMute_4",
                                      "LoopbackMix_InputMute_5",
                                      "Loopback_VU_LEFT",
                                      "Loopback_VU_RIGHT",
                                      "LoadDefaultPreset",
                                      "SLS_Preset_Name"};
    // With one input the switch has no number, "Input_INST"; with two it is "Input_INST_0" and
    // "Input_INST_1". The Bitfield check further down uses the bare prefix and so covers both.
    if (inputs == 1)
        names.push_back("Input_INST");
    for (int c = 0; c < inputs; ++c)
    {
        if (inputs == 2)
            names.push_back(N("Input_INST_", c));
        for (const char* prefix : {"LoopbackMix_ChanLevel_", "LoopbackMix_ChanPan_", "LoopbackMix_ChanLevelLeft_",
                                   "LoopbackMix_ChanLevelRight_", "LoopbackMix_InputMute_", "Input_VU_"})
            names.push_back(N(prefix, c));
    }

    // One entry for each kind of source in the software mixer. stereo decides whether the pan is a
    // single parameter or an _L and _R pair, and only the Input row grows with the model.
    const struct
    {
        const char* row;
        int count;
        bool stereo;
    } rows[] = {{"Input", inputs, false}, {"USBInput", 1, true}, {"VirtualInput", 3, true}};
    // With one input each of the three mixes adds 3 names for Input, 4 for USBInput, 12 for
    // VirtualInput and 3 of its own, which makes 22 and 66 in total. A second input brings that to
    // 25 and 75.
    for (int m = 0; m < 3; ++m)
    {
        for (const auto& r : rows)
        {
            const std::string row = std::string("SLS_") + r.row;
            for (int c = 0; c < r.count; ++c)
            {
                // The mix comes before the channel: m = 2 and c = 1 give "_2_1", and for
                // VirtualInput the names "SLS_VirtualInput_Level_2_1" and
                // "SLS_VirtualInput_Pan_2_1_L".
                const std::string cell = "_" + std::to_string(m) + "_" + std::to_string(c);
                names.push_back(row + "_Level" + cell);
                names.push_back(row + "_Mute" + cell);
                if (r.stereo)
                {
                    names.push_back(row + "_Pan" + cell + "_L");
                    names.push_back(row + "_Pan" + cell + "_R");
                }
                else
                {
                    names.push_back(row + "_Pan" + cell);
                }
            }
        }
        names.push_back(N("SLS_Output_Level_", m));
        names.push_back(N("SLS_Mixer_Vu_", m, "_L"));
        names.push_back(N("SLS_Mixer_Vu_", m, "_R"));
    }
    // Source and output meters carry no mix index, so they are added once, outside the loop over
    // the mixes. An input has one meter, the rows that follow have a left and a right one.
    for (int c = 0; c < inputs; ++c)
        names.push_back(N("SLS_Input_Vu_", c));
    for (const auto& [row, count] :
         {std::pair<const char*, int>{"USBInput", 1}, {"VirtualInput", 3}, {"Output", 1}, {"VirtualOutput", 3}})
    {
        for (int c = 0; c < count; ++c)
        {
            names.push_back(std::string("SLS_") + row + "_Vu_" + std::to_string(c) + "_L");
            names.push_back(std::string("SLS_") + row + "_Vu_" + std::to_string(c) + "_R");
        }
    }
    return names;
}

// folder is the directory below resources/devices and also the name the loaded set must report.
// productId has to agree with the id written in that folder's param.xml.
struct QuilletMapsModel
{
    const char* folder;
    int productId;
    std::vector<std::string> names;
};

std::vector<QuilletMapsModel> Models()
{
    // Takes the list by value, so the model's own names are extended in the copy that is returned.
    auto with = [](std::vector<std::string> names) {
        for (const std::string& name : ControllerNames())
            names.push_back(name);
        return names;
    };
    return {
        {"QL4", 0xAF70, with(Ql4Names())},
        {"QL1", 0xAF80, with(LoopbackNames(1))},
        {"QL2", 0xAF90, with(LoopbackNames(2))},
        // Shown without an interface: what opening a product without a device looks up.
        {"NoDevice", 0x0000, {"Firmware Version", "Currently Upgrading"}},
    };
}

// rfind with position 0 can match only at the start of the name, so "Input_INST_1" has the prefix
// "Input_INST" but the same text further inside a name would not count.
bool HasPrefix(const std::string& name, std::initializer_list<const char*> prefixes)
{
    for (const char* prefix : prefixes)
    {
        if (name.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

class QuilletMapsTest : public ::testing::Test
{
protected:
    // Loads the base map and one device folder; no error or warning may be logged.
    void Load(const std::string& folder)
    {
        // The capture has to exist before the first load, or messages about the base map would be
        // missed. Comparing the joined text with an empty string, rather than a count, makes a
        // failure print the messages themselves.
        LogCapture log({"parameters", "param"});
        ASSERT_TRUE(m_set.LoadBaseParamFile(Resources() + "/param_base.xml"));
        ASSERT_TRUE(m_set.LoadDeviceParamFile(Resources() + "/devices/" + folder + "/param.xml"));
        EXPECT_EQ(log.Messages("error") + log.Messages("warning"), "") << folder;
    }

    // One set serves all models in turn, so each load has to replace the previous device's
    // parameters; a leftover could answer for a name that the new map lacks.
    ParameterSet m_set;
};

TEST_F(QuilletMapsTest, TheBaseMapHoldsTheApplicationsParameters)
{
    Load("NoDevice");
    for (const char* name : {"BASE_Device Selection", "BASE_Size", "BASE_Show_Loading_Screen", "BASE_ErrorPopupMessage",
                             "BASE_ShowErrorPopup", "BASE_ImportingPreset"})
        EXPECT_NO_THROW(m_set.GetParamByName(name)) << name;
    // The sentinel closes the range of base ids: its own id is the constant, and the loop below
    // accepts no base id above it.
    EXPECT_EQ(m_set.GetParamByName("BASE_ImportFromFileSentinel").id, ParameterSet::kImportSentinelId);
    for (const auto& [id, param] : m_set.baseParams)
        EXPECT_LT(id, ParameterSet::kImportSentinelId + 1) << param.name;

    // The window size is kept for all devices; the error text has room for a message.
    EXPECT_NE(m_set.GetParamByName("BASE_Size").flags & ParamFlags::SavedInGlobalPref, 0u);
    EXPECT_GE(m_set.GetParamByName("BASE_ErrorPopupMessage").value.GetByteSize(), 256u);
    EXPECT_TRUE(m_set.GetParamByName("BASE_Device Selection").discrete);
}

TEST_F(QuilletMapsTest, EveryLookedUpNameIsThereOnceWithTheKindItsRecordNeeds)
{
    for (const QuilletMapsModel& model : Models())
    {
        SCOPED_TRACE(model.folder);
        int32_t vendor = 0;
        // Both start at values that no map is expected to give. Above all, -1 keeps an id that was
        // never read from passing as the 0x0000 of NoDevice.
        int32_t product = -1;
        ASSERT_TRUE(USBParameterLoader::LoadOnlyUsbIds(Resources() + "/devices/" + model.folder + "/param.xml", vendor,
                                                       product));
        EXPECT_EQ(vendor, 0x1D5A);
        EXPECT_EQ(product, model.productId);

        Load(model.folder);
        EXPECT_EQ(m_set.GetDeviceFolderName(), model.folder);
        for (const std::string& name : model.names)
            EXPECT_NO_THROW(m_set.GetParamByName(name)) << name;

        // Parameters are keyed by id, so two entries with different ids could share a name, and a
        // lookup by name would then be ambiguous. Rebuilt for each model, since the models share
        // most of their names.
        std::set<std::string> seen;
        for (const auto& [id, p] : m_set.deviceParams)
        {
            EXPECT_TRUE(seen.insert(p.name).second) << "twice: " << p.name;
            // The prefix is reserved for the base map, which is loaded next to every device map;
            // this keeps a device name from colliding with a base one.
            EXPECT_FALSE(p.name.starts_with("BASE_")) << p.name;

            // Texts are byte values with room to hold them; numbers are numbers.
            if (p.valueType == ParamValueType::String)
                EXPECT_GE(p.value.GetByteSize(), 32u) << p.name;
            else
                EXPECT_TRUE(p.value.IsNumber()) << p.name;

            // Bit switches of the state records, and their words.
            const bool bit = HasPrefix(p.name, {"Input_INST", "LoopbackMix_InputMute_"}) ||
                             (HasPrefix(p.name, {"MainMix", "Cue1Mix", "Cue2Mix"}) &&
                              (p.name.find("Mute_") != std::string::npos || p.name.find("Solo_") != std::string::npos ||
                               p.name.find("Show_") != std::string::npos));
            // For example "Cue1MixChanSolo_3" and "MainMixChanStereoShow_0" must be bit fields,
            // the second because it contains "Show_". "Cue1MixChanLevelLeft_3" and
            // "MainMixBusLevel" match none of the patterns and go on to the level check.
            if (bit)
            {
                EXPECT_EQ(p.valueType, ParamValueType::Bitfield) << p.name;
            }
            const bool level = p.name.find("Level") != std::string::npos || p.name.starts_with("DigitalTrim_");
            if (level && !p.name.starts_with("Mixer_VU"))
            {
                // These bounds are shared by trims and faders and are therefore wide: position 0
                // must reach -12 dB or lower and position 1 at least 6 dB. A range of -60 to 6
                // passes, one of -10 to 6 fails at the bottom. The faders of the software mixer
                // get a stricter floor further down.
                EXPECT_EQ(p.valueType, ParamValueType::Level) << p.name;
                EXPECT_TRUE(p.internal && !p.discrete) << p.name;
                // The bottom of a fader is silence for the software mixer (below -59.9 dB).
                EXPECT_LE(p.ToScaled(0.f), -12.f) << p.name;
                EXPECT_GE(p.ToScaled(1.f), 6.f) << p.name;
            }
            // Meters and the three preset-state parameters are left out because they are not
            // values a preset stores. For the rest both flags are required: the mask keeps just
            // these two bits, so having one of them is not enough.
            if (HasPrefix(p.name, {"SLS_"}) && p.name.find("_Vu_") == std::string::npos &&
                p.name != "SLS_Preset_Modified" && p.name != "SLS_Preset_Name" && p.name != "SLS_Preset_Factory")
            {
                // Values of the driver's mixer: kept per device, part of its preset, applied
                // through the application rather than queued to the state block.
                EXPECT_EQ(p.flags & (ParamFlags::SavedInDevicePref | ParamFlags::SavedInPreset),
                          uint32_t{ParamFlags::SavedInDevicePref | ParamFlags::SavedInPreset})
                    << p.name;
                EXPECT_FALSE(p.sendToDevice) << p.name;
                // The underscores on both sides pick the faders, such as "SLS_Input_Level_0_0" and
                // "SLS_Output_Level_0". A bottom of -60 dB passes, one of -59 dB would leave the
                // source audible to the mixer.
                if (p.name.find("_Level_") != std::string::npos)
                {
                    EXPECT_LE(p.ToScaled(0.f), -59.9f) << p.name;
                }
            }
            // Meters are written by the controllers only.
            if (p.name.find("_VU_") != std::string::npos || p.name.find("_Vu_") != std::string::npos)
            {
                // Both spellings occur, "Input_VU_0" for the interface and "SLS_Input_Vu_0" for
                // the software mixer, so the condition has to test each.
                EXPECT_EQ(p.flags & ParamFlags::Exportable, 0u) << p.name;
                EXPECT_FALSE(p.sendToDevice) << p.name;
            }
        }
        // The map without a device has been checked for its ids, names and kinds by now; the
        // driver and firmware parameters below are asked only of real interfaces.
        if (std::string(model.folder) == "NoDevice")
            continue;

        // What the driver-side controllers find by address.
        EXPECT_EQ(m_set.GetSampleRateParam(0, 40).name, "Sample Rate");
        // Fixes one point of the scale exactly: position 0.2 must read 48000, so a change to the
        // list of rates that moves this point shows here.
        EXPECT_EQ(m_set.GetParamByName("Sample Rate").ToScaled(0.2f), 48000.f);
        EXPECT_EQ(m_set.GetAsioParam(6, 0).name, "Buffer Size");
        EXPECT_EQ(m_set.GetAsioParam(6, 1).name, "ASIO Safe Mode");
        // Position 1 is the end of the scale, so this makes 2048 the largest buffer size the map
        // offers.
        EXPECT_EQ(m_set.GetParamByName("Buffer Size").ToNormalized(2048.f), 1.f);
        EXPECT_FALSE(m_set.GetAsioParam(6, 1).items.empty());
        for (const char* action :
             {"Firmware Upgrade", "Firmware Upload", "Download Latest Firmware", "Upgrade Latest Firmware"})
        {
            // Unlike the software mixer's values these four must be sent on, and the address type
            // is what marks them as firmware actions.
            EXPECT_EQ(m_set.GetParamByName(action).address.type, ParamAddressType::Dfu) << action;
            EXPECT_TRUE(m_set.GetParamByName(action).sendToDevice) << action;
        }
        EXPECT_NE(m_set.GetParamByName("Last Shown Firmware Version").flags & ParamFlags::SavedInDevicePref, 0u);
        EXPECT_EQ(m_set.GetParamByName("Minimum Firmware Version").GetText(), "1.0.0");
    }
}

TEST_F(QuilletMapsTest, RoutingAndSelectorWordsRoundTripThroughTheirItems)
{
    Load("QL4");
    // Words the four-input firmware uses, each through ToNormalized and back.
    const struct
    {
        const char* name;
        int words;
    } selectors[] = {
        {"AudioRoutingLoopbackOutput", 8}, {"LedIntensity", 4}, {"DirectOutputUsb12", 2}, {"Input_ICON_0", 3}};
    for (const auto& s : selectors)
    {
        const USBParameter& p = m_set.GetParamByName(s.name);
        // Fatal, because the words tried below run from 0 to the count less one and mean nothing
        // if the map has a different number of items.
        ASSERT_EQ(p.items.size(), static_cast<size_t>(s.words)) << s.name;
        // The comparison is exact: word 3 of the four LedIntensity words has to come back as 3,
        // not as a value close to it.
        for (int word = 0; word < s.words; ++word)
            EXPECT_EQ(p.ToScaled(p.ToNormalized(static_cast<float>(word))), static_cast<float>(word)) << s.name;
    }
    // A level read back from its word and written again gives the same dB.
    const USBParameter& level = m_set.GetParamByName("Mixer 2 Channel 7 Level");
    // Covers a value at -60, two in the middle and one at 6. Levels pass through floating-point
    // scaling, so a small tolerance replaces the exact comparison used for the words.
    for (const float dB : {-60.f, -3.f, 0.f, 6.f})
        EXPECT_NEAR(level.ToScaled(level.ToNormalized(dB)), dB, 1e-4f) << dB;
}

// The software mixer's factory "Default" preset holds the default of every preset parameter of
// both models, exactly as the maps give it, and no name that neither model has.
TEST(QuilletDefaultPreset, HoldsEveryPresetParameterAtItsDefault)
{
    std::ifstream file(Resources() + "/preset/Factory/Default.qlp");
    ASSERT_TRUE(file) << "no factory Default preset";
    std::string line;
    ASSERT_TRUE(std::getline(file, line));
    EXPECT_EQ(line, "PresetVersion: 1");
    std::map<std::string, std::string> values;
    // After the version line the file alternates between a name line and a value line, and each
    // pass reads one pair. Whole lines are read, so names may contain spaces. emplace keeps the
    // first value of a repeated name and reports the second.
    for (std::string name, value; std::getline(file, name) && std::getline(file, value);)
        EXPECT_TRUE(values.emplace(name, value).second) << name << " twice";

    // Collects the preset parameters of both models; the check at the end needs this union, since
    // one file serves the two.
    std::set<std::string> known;
    for (const char* folder : {"QL1", "QL2"})
    {
        SCOPED_TRACE(folder);
        ParameterSet set;
        ASSERT_TRUE(set.LoadBaseParamFile(Resources() + "/param_base.xml"));
        ASSERT_TRUE(set.LoadDeviceParamFile(Resources() + "/devices/" + folder + "/param.xml"));
        for (const auto& [id, param] : set.deviceParams)
        {
            if ((param.flags & ParamFlags::SavedInPreset) == 0)
                continue;
            // Added before the lookup, so known depends on the maps alone and not on what the file
            // contains.
            known.insert(param.name);
            const auto found = values.find(param.name);
            // Fatal, because the iterator is dereferenced on the next line.
            ASSERT_NE(found, values.end()) << param.name;
            // Compared exactly, so the file must carry enough digits to give the same float again:
            // a default of 0.6666667 written as 0.67 would fail.
            EXPECT_EQ(std::stof(found->second), param.defaultNormValue) << param.name;
        }
        // The toolbar's state: the name and factory flag stay with the unit, nothing is sent.
        for (const char* name : {"SLS_Preset_Name", "SLS_Preset_Factory"})
        {
            // As neither name is a preset parameter, neither enters known, and the last loop would
            // reject it if the file listed it.
            const USBParameter& param = set.GetParamByName(name);
            EXPECT_NE(param.flags & ParamFlags::SavedInDevicePref, 0u) << name;
            EXPECT_EQ(param.flags & ParamFlags::SavedInPreset, 0u) << name;
            EXPECT_FALSE(param.sendToDevice) << name;
        }
    }
    // The reverse direction. A name that only the QL2 has, such as "SLS_Input_Level_0_1", is
    // accepted because known covers both models; one that was renamed or dropped in both maps is
    // reported.
    for (const auto& [name, value] : values)
        EXPECT_TRUE(known.count(name)) << name << " is no preset parameter of the QL1 or the QL2";
}

} // namespace
