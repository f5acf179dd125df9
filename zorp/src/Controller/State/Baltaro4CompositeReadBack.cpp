// The BT4 controller's composite fields: one word carrying several parameters, one
// parameter made of several words, and values that need a conversion or a hold.
#include "Controller/State/Baltaro4StateController.h"

#include "CLog.h"
#include "Controller/ParameterSet.h"
#include "Controller/State/Baltaro4Levels.h"

namespace Tarvel::Baltaro::BT4
{

// Handles the read-back entries that don't map one word to one parameter. Codes that together form
// one parameter share a decoder, which reads all its words through Current, so it gives a full
// result whichever of the codes triggered it.
void Baltaro4StateController::DecodeCompositeField(const ReadBackEntry& entry)
{
    const int i = entry.index;
    const auto index = static_cast<uint16_t>(i);
    switch (entry.code)
    {
    case 4:
    case 6:
        DecodeRangeMic(entry);
        break;
    case 7:
    case 50:
        DecodeInputType(entry);
        break;
    case 61:
        DecodeBits(61, {"Talkback Routing SPK", "Talkback Routing Phones 1", "Talkback Routing Phones 2",
                        "Talkback Routing ADAT 1-2"});
        break;
    case 62:
        // The switch is posted before the pair's input states are updated.
        PostScaled(IdOf("Input 5/6 Commutation State"), Current(62, 0));
        UpdateInput56States();
        break;
    case 73:
        PostScaled(IdOf("Input 7/8 Commutation State"), Current(73, 0));
        UpdateInput78States();
        break;
    case 74:
    {
        const uint16_t bit = Current(74, index);
        // Posted on the first read and after that just on a change. Index 0 to 3 stands for inputs
        // 5 to 8, hence the offset of 4.
        if (!initialised || bit != Previous(74, index))
            Post(ExpandName("Input CHANNEL_IDX Type", i + 4, -1, -1).id, bit);
        if (i < 2)
            UpdateInput56States();
        else
            UpdateInput78States();
        break;
    }
    case 81:
    {
        const USBParameter& record = ExpandName("Analog Output CHANNEL_IDX Source", i, entry.subIndex, -1);
        const float n = record.ToNormalized(Current(81, index));
        Post(record.id, n);
        // "Current Mixer" follows the source of the first output, but not during the initial read.
        if (initialised && i == 0)
            Post("Current Mixer", n);
        break;
    }
    case 87:
    {
        if (outputHold)
            break; // the user is moving this level: the unit's echo would fight the slider
        const uint32_t id = ExpandName("Analog Output CHANNEL_IDX Level", i, entry.subIndex, -1).id;
        const auto w = static_cast<int16_t>(Current(87, index));
        // Silence is posted as normalised 0, past the dB conversion. Other words become dB rounded
        // to a tenth: -2570 / 256 = -10.04 gives -10.0.
        if (w == kSilentWord)
            Post(id, 0.0f);
        else
            PostScaled(id, static_cast<float>(RoundToTenth(WordDb(w, -76.0, 0.0))));
        break;
    }
    case 103:
        UpdateClockLocked();
        break;
    case 301:
        DecodeBits(301, {"Input 5/6 Link", "Input 7/8 Link"});
        break;
    case 302:
        PostScaled(IdOf("Talkback Level"), static_cast<float>(TalkbackLevelDb(static_cast<int16_t>(Current(302, 0)))));
        break;
    case 322:
        DecodeSpdifType();
        break;
    case 330:
        PostScaled(IdOf("Speakers Dim Level"), static_cast<float>(DimIndex(static_cast<int16_t>(Current(330, 0)))));
        break;
    case 333:
        DecodeBits(333, {"Listen PFL Routing SPK", "Listen PFL Routing Phones 1", "Listen PFL Routing Phones 2"});
        break;
    default:
        break; // the reamp switches among them: written, never read back
    }
}

// Folds the two switches, words 4 and 6, into one three-way parameter: 0 for neither, 0.5 for the
// first, 1 for the second. It runs once per code and posts just the state that code stands for. If
// both words are 1, the entry handled last decides, which is code 6 in the table's order.
void Baltaro4StateController::DecodeRangeMic(const ReadBackEntry& entry)
{
    const auto i = static_cast<uint16_t>(entry.index);
    const uint16_t pad = Current(4, i);
    const uint16_t boost = Current(6, i);
    const uint32_t id = ExpandName("Input CHANNEL_IDX Range Mic", entry.index, entry.subIndex, -1).id;
    if (pad == 0 && boost == 0)
        Post(id, 0.0f);
    else if (entry.code == 4 && pad == 1)
        Post(id, 0.5f);
    else if (entry.code == 6 && boost == 1)
        Post(id, 1.0f);
}

// Derives four parameters from the connector word (50) and the instrument word (7). With plugged 1
// and instrument 1, Jack and Inst become 1 and the type is 3, posted as 1.0; with instrument 0 the
// type is 2, posted as 0.667.
void Baltaro4StateController::DecodeInputType(const ReadBackEntry& entry)
{
    const int i = entry.index;
    const auto index = static_cast<uint16_t>(i);
    const uint16_t plugged = Current(50, index);
    const uint16_t instrument = Current(7, index);
    // Both codes lead here, so either word changing is enough to post all four values again. The
    // first read posts them regardless.
    if (initialised && plugged == Previous(50, index) && instrument == Previous(7, index))
        return;
    float mic = 0.0f;
    float jack = 0.0f;
    float type = 0.0f;
    float inst = 0.0f;
    if (plugged == 2)
    {
        mic = 1.0f;
        type = 1.0f;
    }
    else if (plugged == 1)
    {
        jack = 1.0f;
        type = instrument == 1 ? 3.0f : 2.0f;
        inst = instrument == 1 ? 1.0f : 0.0f;
    }
    // These four parameters are posted for inputs 1 to 4 alone.
    if (i >= 4)
        return;
    Post(ExpandName("Input CHANNEL_IDX Mic", i, -1, -1).id, mic);
    Post(ExpandName("Input CHANNEL_IDX Jack", i, -1, -1).id, jack);
    Post(ExpandName("Input CHANNEL_IDX Type", i, -1, -1).id, type * 0.33333334f);
    Post(ExpandName("Input CHANNEL_IDX Inst", i, -1, -1).id, inst);
}

// Bit n of the word belongs to names[n], so the order of the list is the bit layout and must not
// be rearranged. A word of 5 sets the first and third names to 1 and the others to 0.
void Baltaro4StateController::DecodeBits(uint16_t code, const std::vector<const char*>& names)
{
    const uint16_t bits = Current(code, 0);
    for (size_t bit = 0; bit < names.size(); ++bit)
        Post(names[bit], static_cast<float>((bits >> bit) & 1u));
}

// One mode word sets two parameters and the availability of both formats. Mode 0 posts type 0 and
// coax 0, mode 1 posts 0 and 1, and mode 2 posts 1 and 1.
void Baltaro4StateController::DecodeSpdifType()
{
    const uint16_t mode = Current(322, 0);
    float type = 0.0f;
    float coax = 0.0f;
    switch (mode)
    {
    case 0:
        SetAdatEnabled(true);
        SetSpdifEnabled(false);
        break;
    case 1:
        SetAdatEnabled(true);
        SetSpdifEnabled(true);
        coax = 1.0f;
        break;
    case 2:
        SetAdatEnabled(false);
        SetSpdifEnabled(true);
        type = 1.0f;
        coax = 1.0f;
        break;
    // An unknown mode leaves the ADAT and SPDIF availability untouched, while both parameters are
    // still posted as 0.
    default:
        break;
    }
    Post("SPDIF Type", type);
    Post("Digital Coax Format", coax);
}

// A cell is two neighbouring words, left at `cell` and right at `cell + 1`. Pan is posted as it is
// because it already lies in 0..1, while the level is in dB and goes through PostScaled.
bool Baltaro4StateController::DecodeMixerCell(const MixerCellEntry& entry)
{
    const auto code = static_cast<uint16_t>(entry.code);
    const auto cell = static_cast<uint16_t>(entry.cell);
    const CellLevel level = DecodeMixerCellWords(static_cast<int16_t>(Current(code, cell)),
                                                 static_cast<int16_t>(Current(code, static_cast<uint16_t>(cell + 1))));
    Post(ExpandName("Mixer MIXER_IDX CHANNEL_TYPE CHANNEL_IDX Pan", entry.index, entry.channel, entry.mixer).id,
         level.pan);
    PostScaled(ExpandName("Mixer MIXER_IDX CHANNEL_TYPE CHANNEL_IDX Level", entry.index, entry.channel, entry.mixer).id,
               static_cast<float>(level.dB));
    TLOG("gui", CLog::Info, "Update " << entry.channel << " DB " << level.dB << " pan " << level.pan);
    return true;
}

} // namespace Tarvel::Baltaro::BT4
