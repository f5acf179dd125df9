/*
 * Builds the tables that tie parameter names to the unit's field codes. Build walks the inputs,
 * mixers, outputs and settings, resolves each name to an id through the given callback, and fills
 * separate lists for reading back and for writing. Fields that map one to one get an id in a block
 * list, while composite ones carry -1 and are decoded by code. Writes are split into direct ones
 * and ones that need a handler, both keyed by parameter id.
 */
#include "Controller/State/Baltaro4ParameterTable.h"

#include <utility>

namespace Tarvel::Baltaro::BT4
{

// Adds a field whose word belongs to a single parameter. The id is resolved right away, and the
// channel doubles as the entry's sub-index. The mixer number serves the name lookup and isn't
// stored.
void Baltaro4ParameterTable::AddField(std::vector<ReadBackEntry>& list, const std::string& name, int code, int index,
                                      int channel, int mixer)
{
    list.push_back({static_cast<int32_t>(m_idOf(name, index, channel, mixer)), code, index, channel});
}

void Baltaro4ParameterTable::AddBlock0Composite(int code, int index, int subIndex)
{
    // The id of -1 stands for "no single parameter": the decoder works out the names from code,
    // index and sub-index.
    block0Fields.push_back({-1, code, index, subIndex});
}

void Baltaro4ParameterTable::AddDirectWrite(const std::string& name, int code, int index, int subIndex, int mixer)
{
    // try_emplace keeps the first address registered for an id and ignores later ones, so the
    // order of calls in Build matters. The address starts with the sub-index, then index and code,
    // which is not the order of this method's arguments.
    directWrites.try_emplace(m_idOf(name, index, subIndex, mixer),
                             FieldAddress{subIndex, index, code, kFieldEntity, mixer});
}

void Baltaro4ParameterTable::AddHandledWrite(const std::string& name, std::vector<FieldAddress> addresses, int index,
                                             int channel, int mixer)
{
    // As with the direct writes, a second registration for the same id has no effect.
    handledWrites.try_emplace(m_idOf(name, index, channel, mixer), std::move(addresses));
}

void Baltaro4ParameterTable::AddHandledWriteAt(const std::string& name, int code, int index, int subIndex, int mixer)
{
    AddHandledWrite(name, {FieldAddress{subIndex, index, code, kFieldEntity, mixer}}, index, subIndex, mixer);
}

// Rebuilds everything from scratch, so it can be called again with another lookup. The Add methods
// depend on m_idOf and therefore work only while this runs.
void Baltaro4ParameterTable::Build(const IdOf& idOf)
{
    m_idOf = idOf;
    block0Fields.clear();
    block1Fields.clear();
    mixerCells.clear();
    directWrites.clear();
    handledWrites.clear();

    // Analog inputs 1-4.
    for (int j = 0; j < 4; ++j)
    {
        // Codes 50 and 7 together give the input's type, so both are composite and a change in
        // either one triggers the decoding.
        AddBlock0Composite(50, j, -1);
        AddBlock0Composite(7, j, j);
        AddHandledWriteAt("Input CHANNEL_IDX Inst", 7, j, j, -1);
        const std::pair<const char*, int> direct[] = {{"Input CHANNEL_IDX Phantom", 49},
                                                      {"Input CHANNEL_IDX Phase Invert Mic", 8},
                                                      {"Input CHANNEL_IDX Phase Invert Line", 9},
                                                      {"Input CHANNEL_IDX Range Line", 5}};
        // These switches are one word each and go both ways without conversion, so they are read
        // back and written at the same address.
        for (const auto& [name, code] : direct)
        {
            AddField(block0Fields, name, code, j, j, -1);
            AddDirectWrite(name, code, j, j, -1);
        }
        AddBlock0Composite(4, j, j);
        AddHandledWriteAt("Input CHANNEL_IDX Range Mic", 4, j, j, -1);
        AddBlock0Composite(6, j, j);
        AddHandledWriteAt("Input CHANNEL_IDX Range Mic", 6, j, j, -1); // dropped: code 4 stays
    }

    // Analog inputs 5-8.
    for (int k = 0; k < 4; ++k)
    {
        // The index here is 0 to 3 and the decoder adds 4. The entries below pass 4 + k for the
        // channel name instead, with k as the position within this group.
        AddBlock0Composite(74, k, -1);
        AddField(block0Fields, "Input CHANNEL_IDX Range Line", 63, 4 + k, k, -1);
        AddDirectWrite("Input CHANNEL_IDX Range Line", 63, 4 + k, k, -1);
        AddField(block1Fields, "Input CHANNEL_IDX Gain", 296, 4 + k, k, -1);
        AddHandledWriteAt("Input CHANNEL_IDX Gain", 296, 4 + k, k, -1);
        AddField(block0Fields, "Input CHANNEL_IDX Phase Invert Line", 300, 4 + k, k, -1);
        AddDirectWrite("Input CHANNEL_IDX Phase Invert Line", 300, 4 + k, k, -1);
    }

    // Input pairs.
    AddBlock0Composite(62, -1, -1);
    // Reading uses index -1 and writing index 0 for such fields, which have no channel in their
    // name.
    AddHandledWriteAt("Input 5/6 Commutation State", 62, 0, -1, -1);
    AddBlock0Composite(73, -1, -1);
    AddHandledWriteAt("Input 7/8 Commutation State", 73, 0, -1, -1);
    // Read back but not registered for writing.
    AddField(block0Fields, "Talkback State", 72, -1, -1, -1);
    AddBlock0Composite(301, -1, -1);
    // Both link switches live in word 301, so their two ids lead to the same address.
    AddHandledWriteAt("Input 5/6 Link", 301, 0, -1, -1);
    AddHandledWriteAt("Input 7/8 Link", 301, 0, -1, -1);

    // Mixers.
    for (int m = 1; m <= 3; ++m)
    {
        // The 24 channels of a mix are 0-7 analog, 8-9 SPDIF, 10-17 ADAT and 18-23 USB.
        for (int c = 0; c < 24; ++c)
        {
            // The channel's position within its own group: channel 13 is the fourth ADAT channel
            // and gives 3.
            const int i = c < 8 ? c : c < 10 ? c - 8 : c < 18 ? c - 10 : c - 18;
            const bool low = c < 4;
            // The first four channels have codes of their own. In mixer 1 their mute is 10 and
            // their solo 13, while the other channels use 164 and 166; the latter grow by 56 per
            // mixer.
            const int mute = low ? 9 + m : 108 + 56 * m;
            const int solo = low ? 12 + m : 110 + 56 * m;
            const int gain = low ? LowGainCode(m) : HighGainCode(m);

            AddDirectWrite("Mixer MIXER_IDX CHANNEL_TYPE CHANNEL_IDX Mute", mute, i, c, m);
            AddField(block1Fields, "Mixer MIXER_IDX CHANNEL_TYPE CHANNEL_IDX Mute", mute, i, c, m);
            AddDirectWrite("Mixer MIXER_IDX CHANNEL_TYPE CHANNEL_IDX Solo", solo, i, c, m);
            // The solo words of the first four channels are read with block 0, although their
            // mutes are in block 1 like all the others.
            AddField(low ? block0Fields : block1Fields, "Mixer MIXER_IDX CHANNEL_TYPE CHANNEL_IDX Solo", solo, i, c, m);
            if (c < 8)
            {
                AddDirectWrite("Mixer MIXER_IDX Analog CHANNEL_IDX Show", 112 + 56 * m, i, c, m);
                AddField(block1Fields, "Mixer MIXER_IDX Analog CHANNEL_IDX Show", 112 + 56 * m, i, c, m);
            }
            else
            {
                const char* show = c < 10   ? "Mixer MIXER_IDX SPDIF CHANNEL_IDX Show"
                                   : c < 18 ? "Mixer MIXER_IDX ADAT CHANNEL_IDX Show"
                                            : "Mixer MIXER_IDX USB CHANNEL_IDX Show";
                // These channels count from 0 again in their own word, so SPDIF takes sub-index
                // 0-1, ADAT 2-9 and USB 10-15.
                AddDirectWrite(show, 113 + 56 * m, i, c - 8, m);
                AddField(block1Fields, show, 113 + 56 * m, i, c - 8, m);
            }
            // Pan and level are two parameters on one address, because both are contained in the
            // channel's left and right gain.
            AddHandledWriteAt("Mixer MIXER_IDX CHANNEL_TYPE CHANNEL_IDX Pan", gain, i, c, m);
            AddHandledWriteAt("Mixer MIXER_IDX CHANNEL_TYPE CHANNEL_IDX Level", gain, i, c, m);
            // A channel takes two words, so channel 5 starts at word 10 and its right gain is word
            // 11, as DecodeMixerCell expects.
            mixerCells.push_back({-1, gain, i, c, m, 2 * c, static_cast<uint8_t>(low ? 1 : 0)});
        }
        struct StereoShow
        {
            const char* name;
            int firstIndex, count, firstSub;
        };
        // The last number is where the group starts among the 12 stereo pairs: analog 0-3, SPDIF
        // 4, ADAT 5-8, USB 9-11. Changing a count means moving the groups after it.
        const StereoShow stereo[] = {{"Mixer MIXER_IDX Analog CHANNEL_IDX Stereo Show", 0, 4, 0},
                                     {"Mixer MIXER_IDX SPDIF 1 Stereo Show", 0, 1, 4},
                                     {"Mixer MIXER_IDX ADAT CHANNEL_IDX Stereo Show", 0, 4, 5},
                                     {"Mixer MIXER_IDX USB CHANNEL_IDX Stereo Show", 0, 3, 9}};
        const int code = 114 + 56 * m;
        for (const StereoShow& s : stereo)
        {
            for (int n = 0; n < s.count; ++n)
            {
                AddDirectWrite(s.name, code, s.firstIndex + n, s.firstSub + n, m);
                AddField(block1Fields, s.name, code, s.firstIndex + n, s.firstSub + n, m);
            }
        }
    }

    // Mixer output levels.
    for (int m = 1; m <= 3; ++m)
    {
        // The name takes the mixer number from 1, the address counts from 0.
        AddHandledWriteAt("Mixer MIXER_IDX Output Level", 284, m - 1, m - 1, m);
        AddField(block1Fields, "Mixer MIXER_IDX Output Level", 284, m - 1, m - 1, m);
    }

    // Outputs.
    for (int i = 0; i < 2; ++i)
    {
        // Composite because the read-back treats silence separately and pauses while the level is
        // being moved.
        AddBlock0Composite(87, i, i);
        AddHandledWriteAt("Analog Output CHANNEL_IDX Level", 87, i, i, -1);
    }
    const std::pair<const char*, int> outputs[] = {{"Speakers Switch", 84},
                                                   {"Phones 2 To Speakers B", 89},
                                                   {"Analog Output 1 Mute", 85},
                                                   {"Analog Output 1 Dim", 86}};
    for (const auto& [name, code] : outputs)
    {
        AddField(block0Fields, name, code, -1, -1, -1);
        AddDirectWrite(name, code, 0, -1, -1);
    }
    for (int i = 0; i < 3; ++i)
    {
        AddField(block0Fields, "Analog Output CHANNEL_IDX Mono", 80, i, i, -1);
        AddDirectWrite("Analog Output CHANNEL_IDX Mono", 80, i, i, -1);
        AddBlock0Composite(81, i, i);
        AddHandledWriteAt("Analog Output CHANNEL_IDX Source", 81, i, i, -1);
    }
    for (int i = 0; i < 2; ++i)
    {
        // The decoder has no case for code 90, so this entry posts nothing; the switch is just
        // written.
        AddBlock0Composite(90, i, i);
        AddHandledWriteAt("Analog Output Aux CHANNEL_IDX Reamp", 90, i, i, -1);
        AddField(block0Fields, "Analog Output Aux CHANNEL_IDX Level", 307, i, i, -1);
        AddHandledWriteAt("Analog Output Aux CHANNEL_IDX Level", 307, i, i, -1);
        AddField(block0Fields, "Analog Output Aux CHANNEL_IDX Source", 305, i, i, -1);
        AddHandledWriteAt("Analog Output Aux CHANNEL_IDX Source", 305, i, i, -1);
    }
    for (int p = 0; p < 4; ++p)
    {
        AddField(block0Fields, "ADAT Output STEREO_IDX Source", 316, p, p, -1);
        AddHandledWriteAt("ADAT Output STEREO_IDX Source", 316, p, p, -1);
    }

    // Remaining settings.
    AddField(block0Fields, "SPDIF Output Source", 321, 0, 0, -1);
    AddHandledWriteAt("SPDIF Output Source", 321, 0, 0, -1);
    AddField(block0Fields, "Loopback Source", 334, -1, -1, -1);
    // Sources are written through a handler even though their read-back is a plain field.
    AddHandledWriteAt("Loopback Source", 334, 0, 0, -1);
    AddField(block0Fields, "Analog Output Aux Link", 304, -1, -1, -1);
    AddDirectWrite("Analog Output Aux Link", 304, 0, -1, -1);
    AddField(block0Fields, "Output Ground Lift Pref", 91, 0, 0, -1);
    AddHandledWriteAt("Output Ground Lift Pref", 91, 0, -1, -1);
    AddField(block1Fields, "Device Name", 342, -1, -1, -1);
    AddDirectWrite("Device Name", 342, 0, -1, -1);
    // One word holds both the SPDIF type and the coax format, hence one composite entry and two
    // writes to code 322.
    AddBlock0Composite(322, -1, -1);
    AddHandledWriteAt("SPDIF Type", 322, 0, -1, -1);
    AddHandledWriteAt("Digital Coax Format", 322, 0, -1, -1);
    AddField(block1Fields, "SMUX Mode", 335, 0, 0, -1);
    AddDirectWrite("SMUX Mode", 335, 0, 0, -1);
    AddBlock0Composite(330, -1, -1);
    AddHandledWriteAt("Speakers Dim Level", 330, 0, -1, -1);
    AddField(block0Fields, "Talkback Mode", 60, -1, -1, -1);
    AddDirectWrite("Talkback Mode", 60, 0, -1, -1);
    AddBlock0Composite(302, -1, -1);
    AddHandledWriteAt("Talkback Level", 302, 0, -1, -1);
    AddField(block0Fields, "Bluetooth Routing", 303, -1, -1, -1);
    AddDirectWrite("Bluetooth Routing", 303, 0, -1, -1);
    AddField(block0Fields, "Listen Mode", 332, -1, -1, -1);
    AddDirectWrite("Listen Mode", 332, 0, -1, -1);
    AddField(block0Fields, "Speakers A/B Link", 328, -1, -1, -1);
    AddHandledWriteAt("Speakers A/B Link", 328, 0, -1, -1);
    AddField(block0Fields, "Speakers Trim Level", 329, 0, 0, -1);
    AddHandledWriteAt("Speakers Trim Level", 329, 0, 0, -1);
    AddBlock0Composite(61, -1, -1);
    // Four switches share word 61. Their bits are set by the order of the same names in
    // DecodeCompositeField, not by the order here.
    for (const char* name : {"Talkback Routing SPK", "Talkback Routing Phones 1", "Talkback Routing Phones 2",
                             "Talkback Routing ADAT 1-2"})
        AddHandledWriteAt(name, 61, 0, -1, -1);
    AddBlock0Composite(333, -1, -1);
    for (const char* name : {"Listen PFL Routing SPK", "Listen PFL Routing Phones 1", "Listen PFL Routing Phones 2"})
        AddHandledWriteAt(name, 333, 0, -1, -1);
    AddField(block1Fields, "Listen Solo Routing", 40, -1, -1, -1);
    AddDirectWrite("Listen Solo Routing", 40, 0, -1, -1);
    AddHandledWriteAt("Clock Source", 324, 0, -1, -1);
    // The clock source is write-only in this table; what comes back is word 103, which updates the
    // lock state.
    AddBlock0Composite(103, -1, -1);
    AddField(block1Fields, "Wordclock Impedance", 331, -1, -1, -1);
    AddDirectWrite("Wordclock Impedance", 331, 0, -1, -1);
    // A status of the unit, so it has no write entry.
    AddField(block0Fields, "PSU Connected", 110, -1, -1, -1);

    // Lets go of the lookup, so that nothing it captured is kept beyond the build.
    m_idOf = nullptr;
}

} // namespace Tarvel::Baltaro::BT4
