#include "host/InstrumentParameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <tuple>

#include <juce_events/juce_events.h>

#include "core/binding/IViewControlled.h"
#include "math/mapping/EnveloppeTimeMapping.h"
#include "math/mapping/ExponentialPotardMapping.h"
#include "rest/widgets/curves/FunctionEditor.h"

namespace Tarvel::Gallery
{

using JuceTarvelLib::DeclarativeUI::IViewControlled;

float GalleryIndexPosition(int32_t index, int32_t count)
{
    if (count <= 1)
        return 0.0f;
    return static_cast<float>(std::clamp(index, 0, count - 1)) / static_cast<float>(count - 1);
}

int32_t GalleryPositionIndex(float position, int32_t count)
{
    if (count <= 1)
        return 0;
    const float clamped = std::clamp(position, 0.0f, 1.0f);
    return static_cast<int32_t>(std::lround(clamped * static_cast<float>(count - 1)));
}

InstrumentParameters::InstrumentParameters()
{
    const std::vector<std::string> onOff{"Off", "On"};
    const std::vector<std::string> waves{"Sine", "Triangle", "Saw", "Square", "Noise"};
    for (int osc = 1; osc <= 4; ++osc)
    {
        const std::string prefix = "Osc " + std::to_string(osc) + " ";
        AddDiscrete(prefix + "On", onOff, osc == 1 ? 1 : 0);
        AddDiscrete(prefix + "Wave", waves, 2);
        Add(prefix + "Level", -60.0f, 6.0f, 0.0f, "dB");
        Add(prefix + "Pan", -100.0f, 100.0f, 0.0f, "%");
        Add(prefix + "Coarse", -24.0f, 24.0f, 0.0f, "st").mapping.precision = 0;
        Add(prefix + "Fine", -100.0f, 100.0f, 0.0f, "ct");
    }
    const std::vector<std::string> filterTypes{"Low-pass", "High-pass", "Band-pass", "Notch"};
    for (int filter = 1; filter <= 2; ++filter)
    {
        const std::string prefix = "Filter " + std::to_string(filter) + " ";
        AddDiscrete(prefix + "Type", filterTypes);
        InstrumentParameter& cutoff = Add(prefix + "Cutoff", 20.0f, 20000.0f, 2000.0f, "Hz");
        // Nearly logarithmic: each tenth of the travel multiplies the frequency about twofold.
        cutoff.mapping.SetMapping(MappingTools::ExponentialPotardMapping(6.9f));
        cutoff.defaultNormalized = cutoff.normalized = cutoff.mapping.ToNormalized(2000.0f);
        Add(prefix + "Resonance", 0.0f, 100.0f, 10.0f, "%");
        Add(prefix + "Drive", 0.0f, 24.0f, 0.0f, "dB");
        Add(prefix + "Env Amount", -100.0f, 100.0f, 0.0f, "%");
    }
    for (int env = 1; env <= 4; ++env)
    {
        const std::string prefix = "Env " + std::to_string(env) + " ";
        for (const auto& [stage, seconds] : {std::pair{"Attack", 0.05f}, {"Decay", 0.6f}, {"Release", 1.2f}})
        {
            InstrumentParameter& time = Add(prefix + stage, 0.0f, 20.0f, seconds, "s");
            time.mapping.SetMapping(MappingTools::EnveloppeTimeMapping());
            time.defaultNormalized = time.normalized = time.mapping.ToNormalized(seconds);
        }
        Add(prefix + "Sustain", 0.0f, 100.0f, 70.0f, "%");
    }
    const std::vector<std::string> lfoShapes{"Sine", "Triangle", "Saw", "Square", "Random"};
    for (int lfo = 1; lfo <= 4; ++lfo)
    {
        const std::string prefix = "LFO " + std::to_string(lfo) + " ";
        Add(prefix + "Rate", 0.01f, 40.0f, 1.0f, "Hz");
        Add(prefix + "Depth", 0.0f, 100.0f, 50.0f, "%");
        AddDiscrete(prefix + "Shape", lfoShapes);
        AddDiscrete(prefix + "Sync", onOff);
    }
    for (int macro = 1; macro <= 8; ++macro)
        Add("Macro " + std::to_string(macro), 0.0f, 100.0f, 0.0f, "%");
    for (const char* effect : {"Chorus", "Delay", "Reverb"})
    {
        const std::string prefix = std::string(effect) + " ";
        AddDiscrete(prefix + "On", onOff);
        Add(prefix + "Mix", 0.0f, 100.0f, 30.0f, "%");
        Add(prefix + "Time", 0.0f, 2000.0f, 250.0f, "ms");
        Add(prefix + "Feedback", 0.0f, 100.0f, 20.0f, "%");
    }
    for (int channel = 1; channel <= 16; ++channel)
    {
        const std::string prefix = "Channel " + std::to_string(channel) + " ";
        Add(prefix + "Level", -60.0f, 6.0f, 0.0f, "dB");
        Add(prefix + "Pan", -100.0f, 100.0f, 0.0f, "%");
        AddDiscrete(prefix + "Mute", onOff);
        AddDiscrete(prefix + "Solo", onOff);
    }
    for (int step = 1; step <= 32; ++step)
    {
        const std::string prefix = "Step " + std::to_string(step) + " ";
        Add(prefix + "Velocity", 0.0f, 127.0f, 100.0f).mapping.precision = 0;
        AddDiscrete(prefix + "Gate", onOff, step % 4 == 1 ? 1 : 0);
    }
    Add("Master Volume", -60.0f, 6.0f, 0.0f, "dB");
    AddDiscrete("Play Mode", {"Poly", "Mono", "Legato"});
    AddDiscrete("Voices", {"1", "2", "4", "8", "16", "32"}, 3);
    // The ziraz roll's notes: up to 1024, as its editor encodes them.
    AddData("Roll Data", 12292);
    // The on-screen keyboard's two octaves from C3, one parameter per key in note order.
    for (int note = 48; note <= 72; ++note)
    {
        InstrumentParameter& key = Add("Keyboard Note " + std::to_string(note), 0.0f, 127.0f, 0.0f);
        key.mapping.precision = 0;
        key.note = note;
    }
    for (const char* meter : {"Output Left", "Output Right", "Input Level"})
        Add(std::string(meter), 0.0f, 1.0f, 0.0f).output = true;
    // The two sample slots (their paths, which the samples manager loads), the path the browser
    // cues, the slot the browser edits, and the trim and loop markers of the first slot.
    for (const char* path : {"Sample 1 Path", "Sample 2 Path", "Sample Cue Path"})
        AddText(path, 256);
    AddDiscrete("Sample Slot", {"Sample 1", "Sample 2"});
    for (const auto& [marker, percent] :
         {std::pair{"Sample Start", 0.0f}, {"Sample End", 100.0f}, {"Loop Start", 25.0f}, {"Loop End", 75.0f}})
        Add(marker, 0.0f, 100.0f, percent, "%");
    // The output equaliser: a low shelf, a bell and a high shelf, each shelf with the curve of
    // its slope; and the output's live stream, which the spectrum displays read.
    for (const auto& [band, hertz] : {std::pair{"EQ Low", 120.0f}, {"EQ Bell", 1000.0f}, {"EQ High", 8000.0f}})
    {
        const std::string prefix(band);
        InstrumentParameter& frequency = Add(prefix + " Frequency", 20.0f, 20000.0f, hertz, "Hz");
        frequency.mapping.SetMapping(MappingTools::ExponentialPotardMapping(6.9f));
        frequency.mapping.precision = 0;
        frequency.defaultNormalized = frequency.normalized = frequency.mapping.ToNormalized(hertz);
        Add(prefix + " Gain", -18.0f, 18.0f, 0.0f, "dB");
        if (prefix == "EQ Bell")
            Add(prefix + " Q", 0.0f, 1.0f, 0.4f);
        else
            Add(prefix + " Curve", 0.0f, 1.0f, 0.5f);
    }
    InstrumentParameter& stream = AddData("Output Stream", 8);
    stream.stream = true;
    stream.output = true;
    stream.toldOnOpen = false;
    // The keys of the on-screen keyboard, two octaves from C3, one velocity each and in a row of
    // ids, as the keyboards bind them; the patch panel's two inputs, each naming the source
    // plugged into it; the stomp rack's two slots and the brackets of a stomp loading; and the
    // two module slots, each naming the module it shows.
    for (int note = 48; note <= 72; ++note)
        Add("Key " + std::to_string(note), 0.0f, 127.0f, 0.0f).mapping.precision = 0;
    const std::vector<std::string> sources{"None", "LFO 1", "LFO 2", "Env 1"};
    AddDiscrete("Cutoff Source", sources);
    AddDiscrete("Pan Source", sources);
    AddDiscrete("Stomp Slot 1", {"Chorus", "Delay", "Reverb"}, 0);
    AddDiscrete("Stomp Slot 2", {"Chorus", "Delay", "Reverb"}, 1);
    AddDiscrete("Start Loading Stomps", onOff);
    AddDiscrete("Stop Loading Stomps", onOff);
    AddDiscrete("Module Slot 1", {"Filter", "Drive", "Empty"}, 0);
    AddDiscrete("Module Slot 2", {"Filter", "Drive", "Empty"}, 1);
    // The modulation slots of two destinations, the first filter's cutoff and the first
    // oscillator's pan: each an amount (no modulation at its middle) and the source it takes, in
    // the order the modulation editors bind them.
    for (const char* destination : {"Mod Cutoff", "Mod Pan"})
    {
        Add(std::string(destination) + " Amount", -100.0f, 100.0f, 0.0f, "%");
        AddDiscrete(std::string(destination) + " Source", {"None", "LFO 1", "LFO 2"});
    }
    // The pages that follow the controls, sliders and meters: the freeze switch and the amount
    // its modulable button shows, the patch title its text box edits, the processor load and
    // the swell's phase the host reports (its load meter and clock), the sound-design tips'
    // switches and the region of the one control they mark, the larger view a resizer button
    // keeps, and the order of three reorderable slots (a letter per slot).
    AddDiscrete("Freeze", onOff);
    Add("Freeze Mod Amount", 0.0f, 100.0f, 0.0f, "%");
    AddText("Patch Title", 32);
    for (const char* report : {"CPU Load", "Clock Phase"})
        Add(std::string(report), 0.0f, 1.0f, 0.0f).output = true;
    for (const char* tips : {"Tips On", "Tips Edit", "Tips Hover"})
        AddDiscrete(tips, onOff);
    InstrumentParameter& region = AddData("Tips Region", 8);
    // {-1, -1} as two little-endian floats: no region marked.
    region.bytes = std::string("\x00\x00\x80\xbf\x00\x00\x80\xbf", 8);
    AddDiscrete("Large View", onOff);
    InstrumentParameter& order = AddText("Slot Order", 3);
    order.bytes = "ABC";
    // The pedal board after the instruments page: where its chain ends, the pedal in front and
    // the effect of each of its two slots (none at index 0); and the inputs of its patch panel of
    // stackable jacks, each naming the source plugged into it.
    AddDiscrete("Pedal Route", {"Direct", "Out"}, 1);
    AddDiscrete("Pedal Choice", {"Off", "Wah", "Fuzz"});
    AddDiscrete("Pedal Slot 1", {"None", "Chorus", "Delay", "Reverb"});
    AddDiscrete("Pedal Slot 2", {"None", "Chorus", "Delay", "Reverb"});
    for (const char* input : {"Stack Input 1", "Stack Input 2"})
        AddDiscrete(input, {"None", "LFO 3", "LFO 4"});
    // The modulation matrix after the modulation page: two sources over three destinations, a
    // cell each in the amount grid (no modulation at its middle) and in the grid of cells'
    // switches, destination by destination, a switch per source, the destinations' names, and
    // the source and destination in focus (none at index 0).
    const auto cell = [](const char* grid, int destination, int source) {
        return std::string(grid) + " D" + std::to_string(destination) + " S" + std::to_string(source);
    };
    for (int destination = 1; destination <= 3; ++destination)
        for (int source = 1; source <= 2; ++source)
            Add(cell("Matrix Amount", destination, source), -100.0f, 100.0f, 0.0f, "%");
    for (int destination = 1; destination <= 3; ++destination)
        for (int source = 1; source <= 2; ++source)
            AddDiscrete(cell("Matrix On", destination, source), onOff, 1);
    for (const char* source : {"Matrix Source 1 On", "Matrix Source 2 On"})
        AddDiscrete(source, onOff, 1);
    AddDiscrete("Matrix Destinations", {"Cutoff", "Resonance", "Pan"});
    AddDiscrete("Matrix Focus Source", {"None", "LFO 3", "LFO 4"});
    AddDiscrete("Matrix Focus Destination", {"None", "Cutoff", "Resonance", "Pan"});
    // The behaviours' follow pages: the oscillator the block editor edits; the envelopes the
    // block copier copies (a selection flag each and the block a paste lands on); the linked
    // values (two pairs kept in step, the second pair's link switch, three gains that follow a
    // master, three values in link groups); the voices in edit groups, the group each belongs
    // to and the edited one; three exclusive routings; and unison.
    AddDiscrete("Block Edit", {"Osc 1", "Osc 2", "Osc 3", "Osc 4"});
    for (int env = 1; env <= 4; ++env)
        AddDiscrete("Env " + std::to_string(env) + " Selected", onOff);
    AddDiscrete("Env Paste Target", {"None", "Env 1", "Env 2", "Env 3", "Env 4"});
    for (const char* linked : {"Link A", "Link B", "Link C", "Link D"})
        Add(linked, 0.0f, 100.0f, 50.0f, "%");
    AddDiscrete("Link On", onOff, 1);
    for (int gain = 1; gain <= 3; ++gain)
        Add("Linked Gain " + std::to_string(gain), 0.0f, 100.0f, 25.0f * gain, "%");
    for (int value = 1; value <= 3; ++value)
        Add("Grouped " + std::to_string(value), 0.0f, 100.0f, 20.0f * value, "%");
    for (int value = 1; value <= 3; ++value)
        AddDiscrete("Grouped " + std::to_string(value) + " Group", {"0", "1", "2", "3", "4"});
    for (int voice = 1; voice <= 3; ++voice)
        AddDiscrete("Voice " + std::to_string(voice) + " Group", {"1", "2", "3"});
    AddDiscrete("Edited Group", {"1", "2", "3"});
    for (int route = 1; route <= 3; ++route)
        AddDiscrete("Route " + std::to_string(route), {"Off", "Bus A", "Bus B", "Bus C"}, route);
    AddDiscrete("Unison On", onOff);
    AddDiscrete("Unison Voices", {"1", "2", "4", "8"});
    // The animations page's generated sweep, and its envelope section: the envelope whose
    // panel shows (its first value: neither) and each one's panel type, each one's MSEG
    // switch, the tab shown and the synced variant of the third tab.
    Add("Generated Sweep", 0.0f, 100.0f, 0.0f, "%");
    AddDiscrete("Env Panel Edit", {"Other", "Env 1", "Env 2"}, 1);
    for (int env = 1; env <= 2; ++env)
        AddDiscrete("Env " + std::to_string(env) + " Panel Type", {"Graph", "Steps", "Free"});
    for (int env = 1; env <= 2; ++env)
        AddDiscrete("MSEG " + std::to_string(env) + " On", onOff);
    AddDiscrete("Env Tab", {"Amp", "Filter", "Mod"});
    AddDiscrete("Env Tab Sync", onOff);
    // The curve pages' editors. Four multi-segment envelopes of eight points, each point an x
    // and a level, then the tension of each segment (straight at its middle): the second and the
    // fourth with their sustain point and loop start, which they show as a loop, the third with
    // its point count; and the regeneration and drawing tools of the last two.
    const std::vector<std::string> eightPoints{"1", "2", "3", "4", "5", "6", "7", "8"};
    for (int mseg = 1; mseg <= 4; ++mseg)
    {
        const std::string prefix = "MSEG " + std::to_string(mseg) + " ";
        constexpr float kLevels[] = {0.0f, 0.9f, 0.55f, 0.7f, 0.2f, 0.6f, 0.35f, 0.0f};
        for (int point = 1; point <= 8; ++point)
        {
            Add(prefix + "Point " + std::to_string(point) + " X", 0.0f, 1.0f,
                static_cast<float>(point - 1) / (point <= 6 ? 5.0f : 7.0f));
            Add(prefix + "Point " + std::to_string(point) + " Y", 0.0f, 1.0f, kLevels[point - 1]);
        }
        for (int segment = 1; segment <= 7; ++segment)
            Add(prefix + "Tension " + std::to_string(segment), 0.0f, 1.0f, 0.5f);
        if (mseg % 2 == 0)
        {
            AddDiscrete(prefix + "Sustain Point", eightPoints, 4);
            AddDiscrete(prefix + "Loop Start", eightPoints, 2);
            AddDiscrete(prefix + "Display Sust Point", onOff, 1);
        }
    }
    AddDiscrete("EnvelopLastActivePointIndex", eightPoints, 5);
    // The envelope the shared preset browsers load a shape into.
    AddDiscrete("MSEG Preset Target", {"MSEG 1", "MSEG 2"});
    AddDiscrete("Regen On", onOff);
    Add("Regen Amount", 0.0f, 100.0f, 0.0f, "%");
    AddDiscrete("Drawing Tool", {"Off", "Step", "Rise", "Fall"});
    // The five-point contour: a start level, three timed segments with their levels, a release
    // and its level, the alternative release and the switch to it.
    for (const auto& [name, level] : {std::pair{"Contour L0", 0.0f},
                                      {"Contour T1", 0.4f},
                                      {"Contour L1", 1.0f},
                                      {"Contour T2", 0.7f},
                                      {"Contour L2", 0.6f},
                                      {"Contour T3", 0.8f},
                                      {"Contour L3", 0.5f},
                                      {"Contour T4", 1.0f},
                                      {"Contour L4", 0.0f},
                                      {"Contour Alt Release", 0.5f}})
        Add(name, 0.0f, 1.0f, level);
    AddDiscrete("Contour Release Select", {"Release", "Alt Release"});
    // The envelope mixer's path of five points over its two axes and its four corner weights.
    constexpr float kMixerPath[5][2] = {{0.0f, 0.0f}, {0.9f, 0.1f}, {0.5f, 0.5f}, {0.1f, 0.9f}, {1.0f, 1.0f}};
    for (int point = 0; point <= 4; ++point)
    {
        Add("Mixer X" + std::to_string(point), 0.0f, 1.0f, kMixerPath[point][0]);
        Add("Mixer Y" + std::to_string(point), 0.0f, 1.0f, kMixerPath[point][1]);
    }
    for (const char* corner : {"A", "B", "C", "D"})
        Add(std::string("Mixer Weight ") + corner, 0.0f, 1.0f, 0.25f);
    // The velocity of the last note-on of each MIDI note, as the engine reports it: the note
    // curve's activity and the velocity curve's hits.
    for (int note = 0; note < 128; ++note)
        Add("Note " + std::to_string(note) + " Velocity", 0.0f, 1.0f, 0.0f).output = true;
    // The note curve's block: a count, 32 positions, 32 levels from the top and 31 curvatures,
    // little-endian; it starts as a ramp of two points.
    {
        InstrumentParameter& curve = AddData("Note Curve Data", 384);
        const int32_t count = 2;
        const float xs[2] = {0.0f, 1.0f}, ys[2] = {0.8f, 0.2f};
        std::memcpy(curve.bytes.data(), &count, 4);
        std::memcpy(curve.bytes.data() + 4, xs, sizeof(xs));
        std::memcpy(curve.bytes.data() + 4 + 128, ys, sizeof(ys));
    }
    // The velocity curve: its point count and eight points, each an x and a level.
    AddDiscrete("Velocity Curve Points", {"0", "1", "2", "3", "4", "5", "6", "7", "8"}, 3);
    for (const auto& [point, x, y] : {std::tuple{1, 0.0f, 0.0f},
                                      {2, 0.5f, 0.7f},
                                      {3, 1.0f, 1.0f},
                                      {4, 1.0f, 1.0f},
                                      {5, 1.0f, 1.0f},
                                      {6, 1.0f, 1.0f},
                                      {7, 1.0f, 1.0f},
                                      {8, 1.0f, 1.0f}})
    {
        Add("Velocity Curve Point " + std::to_string(point) + " X", 0.0f, 1.0f, x);
        Add("Velocity Curve Point " + std::to_string(point) + " Y", 0.0f, 1.0f, y);
    }
    // The drawn LFO shape: 256 samples of 32-bit floats between -1 and 1, a sine at first; its
    // stepping and the play position that lights what it crosses.
    {
        InstrumentParameter& shape = AddData("LFO Shape Data", 1024);
        for (int i = 0; i < 256; ++i)
        {
            const float sample = std::sin(6.2831853f * static_cast<float>(i) / 256.0f) * 0.8f;
            std::memcpy(shape.bytes.data() + 4 * i, &sample, 4);
        }
    }
    AddDiscrete("LFO Shape Steps", {"Off", "4", "8", "16"});
    // The vowel pad's two axes, the bend of the modulation curve (start level, middle position
    // and level, end level), the ribbon's bend and the pin's two axes.
    Add("Vowel X", 0.0f, 1.0f, 0.6f);
    Add("Vowel Y", 0.0f, 1.0f, 0.4f);
    for (const auto& [name, value] : {std::pair{"Mod Curve Start", 0.0f},
                                      {"Mod Curve Middle X", 0.5f},
                                      {"Mod Curve Middle Y", 0.8f},
                                      {"Mod Curve End", 1.0f}})
        Add(name, 0.0f, 1.0f, value);
    Add("Ribbon Bend", -100.0f, 100.0f, 0.0f, "%");
    Add("Pin X", 0.0f, 100.0f, 50.0f, "%");
    Add("Pin Y", 0.0f, 100.0f, 50.0f, "%");
    // The step sequencer's length and the step it plays (its steps are the "Step N Velocity"
    // above), the sixteen harmonics of the additive histogram, the nine drawbars and the four
    // rows of eight cells of the pattern matrix, each row a bit set.
    std::vector<std::string> lengths;
    for (int length = 1; length <= 16; ++length)
        lengths.push_back(std::to_string(length));
    AddDiscrete("Sequencer Length", lengths, 15);
    AddDiscrete("Sequencer Playing Step", lengths).output = true;
    for (int harmonic = 1; harmonic <= 16; ++harmonic)
        Add("Harmonic " + std::to_string(harmonic), 0.0f, 100.0f, 100.0f / static_cast<float>(harmonic), "%")
            .toldOnOpen = true;
    for (int drawbar = 1; drawbar <= 9; ++drawbar)
        Add("Drawbar " + std::to_string(drawbar), 0.0f, 8.0f, drawbar <= 3 ? 8.0f : 0.0f).mapping.precision = 0;
    for (const auto& [row, set] : {std::pair{1, 0x11u}, {2, 0x44u}, {3, 0xAAu}, {4, 0x00u}})
        AddBits("Pattern Row " + std::to_string(row), 8, set);
    // The key zone of the zone keyboard (its first, last and root notes and the fades at both
    // ends), the split range (start and stop as positions over the keyboard below it), the user
    // scale (a set of twelve notes) and the library scale chosen, and the trance gate's steps
    // and ties (a byte each), its step count from 2 and the step it plays.
    for (const auto& [name, note] : {std::pair{"Zone First Note", 48.0f},
                                     {"Zone Last Note", 72.0f},
                                     {"Zone Root Note", 60.0f},
                                     {"Zone Low Fade", 0.0f},
                                     {"Zone High Fade", 0.0f}})
        Add(name, 0.0f, 127.0f, note).mapping.precision = 0;
    Add("Split Start", 0.0f, 100.0f, 25.0f, "%");
    Add("Split Stop", 0.0f, 100.0f, 75.0f, "%");
    {
        std::vector<std::string> sets;
        for (int set = 0; set < 4096; ++set)
            sets.push_back(std::to_string(set));
        AddDiscrete("User Scale", std::move(sets), 4095).toldOnOpen = true;
    }
    AddDiscrete("Scale Preset",
                {"Chromatic", "Major", "Natural Minor", "Dorian", "Major Pentatonic", "Blues", "Custom"})
        .toldOnOpen = true;
    {
        InstrumentParameter& steps = AddData("Gate Steps", 32);
        for (int step = 0; step < 32; ++step)
            steps.bytes[static_cast<size_t>(step)] = step % 4 != 3 ? '\1' : '\0';
        AddData("Gate Ties", 32);
        std::vector<std::string> counts;
        for (int count = 2; count <= 32; ++count)
            counts.push_back(std::to_string(count));
        AddDiscrete("Gate Step Count", counts, 14).toldOnOpen = true;
        AddDiscrete("Gate Current Step", lengths).output = true;
    }
    // The partial the additive editors work on, of the first eight.
    AddDiscrete("Selected Partial", {"1", "2", "3", "4", "5", "6", "7", "8"});
    // The live displays' parameters. The five-band parametric equaliser: a low shelf, three
    // bells and a high shelf, each a frequency, a gain (0 dB at its middle), a bell's Q and its
    // switch, then the band selected.
    const auto frequencyOf = [this](const std::string& name, float hertz) {
        InstrumentParameter& frequency = Add(name, 20.0f, 20000.0f, hertz, "Hz");
        frequency.mapping.SetMapping(MappingTools::ExponentialPotardMapping(6.9f));
        frequency.mapping.precision = 0;
        frequency.defaultNormalized = frequency.normalized = frequency.mapping.ToNormalized(hertz);
    };
    for (const auto& [band, hertz] : {std::pair{"PEQ Low", 80.0f},
                                      {"PEQ Mid 1", 300.0f},
                                      {"PEQ Mid 2", 1000.0f},
                                      {"PEQ Mid 3", 3000.0f},
                                      {"PEQ High", 10000.0f}})
    {
        const std::string prefix(band);
        frequencyOf(prefix + " Frequency", hertz);
        Add(prefix + " Gain", 0.0f, 1.0f, 0.5f);
        if (prefix.find("Mid") != std::string::npos)
            Add(prefix + " Q", 0.0f, 1.0f, 0.5f);
        AddDiscrete(prefix + " On", onOff, 1);
    }
    AddDiscrete("PEQ Selected Band", {"Low", "Mid 1", "Mid 2", "Mid 3", "High"});
    // Eight band levels for the circular view, the first oscillator's phase for its waveform
    // view, and the voice the engine started last (the engine writes it).
    for (int band = 1; band <= 8; ++band)
        Add("Band " + std::to_string(band) + " Level", 0.0f, 100.0f, 30.0f + 8.0f * static_cast<float>(band % 4), "%");
    Add("Osc 1 Phase", 0.0f, 360.0f, 0.0f, "deg").mapping.precision = 0;
    // The waveform view draws its shape and phase only once told them.
    for (const char* shape : {"Osc 1 Wave", "Osc 1 Phase"})
        m_parameters[static_cast<size_t>(Find(shape))].toldOnOpen = true;
    AddDiscrete("Active Voice", {"1", "2", "3", "4", "5", "6", "7", "8"}).output = true;
    // The live streams of the stream tracer, the envelope follower and the scope (their handles, which the
    // engine writes), the follower's threshold, and the first LFO's output, a block of 16
    // floats per tick.
    for (const char* name :
         {"Tracer Stream", "Tracer Level Stream", "Follower In Stream", "Follower Out Stream", "Scope Stream"})
    {
        InstrumentParameter& live = AddData(name, 8);
        live.stream = true;
        live.output = true;
        // The tracers bind to their streams when told their handles.
        live.toldOnOpen = true;
    }
    Add("Follower Threshold", -60.0f, 0.0f, -12.0f, "dB");
    // The filter screens' third setting beside the first filter's cutoff and resonance: the
    // comb's and cluster's spread, the vowel, the phaser's stages, the lo-fi's bits.
    Add("Filter 1 Character", 0.0f, 100.0f, 50.0f, "%");
    // The grain window of the granular source: its length (a share of the grain's span) and its
    // shape from a rectangle to a bell. The LFO screen reads "LFO 1 Shape" and "LFO 1 Depth".
    Add("Grain Size", 0.0f, 100.0f, 60.0f, "%");
    Add("Grain Shape", 0.0f, 100.0f, 70.0f, "%");
    for (const char* shape : {"LFO 1 Shape", "LFO 1 Depth"})
        m_parameters[static_cast<size_t>(Find(shape))].toldOnOpen = true;
    AddData("LFO 1 Output", 64).output = true;
    // The step roll's sixteen steps, each a rest or a note of the octave from C, seeded with a
    // short phrase; and the function editor's shape, room for 32 points.
    const std::vector<std::string> stepNotes{"Rest", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    constexpr int kPhrase[16] = {1, 0, 5, 0, 8, 0, 5, 0, 6, 0, 10, 0, 8, 0, 0, 0};
    for (int step = 1; step <= 16; ++step)
        AddDiscrete("Step " + std::to_string(step) + " Note", stepNotes, kPhrase[step - 1]);
    InstrumentParameter& function = AddData("Function Data", 4 + 32 * 8);
    function.bytes =
        JuceTarvelLib::ParamDataFunctionEditor::Encode({{0.0f, 0.2f}, {0.25f, 0.9f}, {0.6f, 0.4f}, {1.0f, 0.1f}});
    function.bytes.resize(static_cast<size_t>(function.dataSize), '\0');
    // The markers the A/B comparison reads: it compares every parameter up to the first, and
    // records the state shown in the last.
    Add("LastVSTParam", 0.0f, 1.0f, 0.0f);
    Add("LastInternalParam", 0.0f, 1.0f, 0.0f);
    AddDiscrete("ABView", {"A", "B"});
}

InstrumentParameters::~InstrumentParameters()
{
    *m_alive = false;
}

InstrumentParameter& InstrumentParameters::Add(const std::string& name, float min, float max, float defaultValue,
                                               const std::string& unit)
{
    InstrumentParameter parameter;
    parameter.id = static_cast<int32_t>(m_parameters.size());
    parameter.name = name;
    parameter.unit = unit;
    parameter.mapping.min = min;
    parameter.mapping.max = max;
    parameter.defaultNormalized = parameter.normalized = parameter.mapping.ToNormalized(defaultValue);
    m_ids[name] = parameter.id;
    m_parameters.push_back(std::move(parameter));
    return m_parameters.back();
}

InstrumentParameter& InstrumentParameters::AddDiscrete(const std::string& name, std::vector<std::string> items,
                                                       int32_t defaultIndex)
{
    InstrumentParameter& parameter = Add(name, 0.0f, 1.0f, 0.0f);
    const int32_t count = static_cast<int32_t>(items.size());
    parameter.items = std::move(items);
    parameter.defaultNormalized = parameter.normalized = GalleryIndexPosition(defaultIndex, count);
    return parameter;
}

InstrumentParameter& InstrumentParameters::AddData(const std::string& name, int32_t size)
{
    InstrumentParameter& parameter = Add(name, 0.0f, 1.0f, 0.0f);
    parameter.dataSize = size;
    parameter.toldOnOpen = true;
    parameter.bytes.assign(static_cast<size_t>(size), '\0');
    return parameter;
}

InstrumentParameter& InstrumentParameters::AddText(const std::string& name, int32_t size)
{
    InstrumentParameter& parameter = AddData(name, size);
    parameter.text = true;
    parameter.toldOnOpen = false;
    return parameter;
}

InstrumentParameter& InstrumentParameters::AddBits(const std::string& name, int32_t bits, uint32_t defaultSet)
{
    InstrumentParameter& parameter = Add(name, 0.0f, 1.0f, 0.0f);
    parameter.bits = bits;
    parameter.mapping.precision = 0;
    parameter.defaultNormalized = parameter.normalized = static_cast<float>(defaultSet);
    return parameter;
}

int32_t InstrumentParameters::Find(const std::string& name) const
{
    const auto found = m_ids.find(name);
    return found != m_ids.end() ? found->second : -1;
}

InstrumentParameter* InstrumentParameters::At(int32_t id)
{
    if (id < 0 || static_cast<size_t>(id) >= m_parameters.size())
        return nullptr;
    return &m_parameters[static_cast<size_t>(id)];
}

void InstrumentParameters::Set(int32_t id, float normalized, bool notify, IViewControlled* writer)
{
    InstrumentParameter* parameter = At(id);
    if (parameter == nullptr || std::isnan(normalized))
        return;
    if (parameter->bits > 0)
    {
        const float largest = static_cast<float>((1u << parameter->bits) - 1u);
        parameter->normalized = std::clamp(std::round(normalized), 0.0f, largest);
    }
    else
    {
        float position = std::clamp(normalized, 0.0f, 1.0f);
        const int32_t count = static_cast<int32_t>(parameter->items.size());
        if (count > 0)
            position = GalleryIndexPosition(GalleryPositionIndex(position, count), count);
        parameter->normalized = position;
    }
    Changed(*parameter, notify, writer);
}

void InstrumentParameters::SetData(int32_t id, std::string_view bytes, bool notify, IViewControlled* writer)
{
    InstrumentParameter* parameter = At(id);
    if (parameter == nullptr || parameter->dataSize == 0)
        return;
    parameter->bytes.assign(bytes.substr(0, static_cast<size_t>(parameter->dataSize)));
    parameter->bytes.resize(static_cast<size_t>(parameter->dataSize), '\0');
    Changed(*parameter, notify, writer);
}

void InstrumentParameters::Changed(InstrumentParameter& parameter, bool notify, IViewControlled* writer)
{
    if (notify)
        NotifyViews(parameter);
    else
        NotifyViewsLater(parameter.id, writer);
    if (onChange)
        onChange(parameter);
}

void InstrumentParameters::NotifyViewsOnOpen()
{
    for (InstrumentParameter& parameter : m_parameters)
        if (parameter.toldOnOpen)
            NotifyViews(parameter);
}

void InstrumentParameters::NotifyViews(InstrumentParameter& parameter)
{
    NotifyViews(parameter, nullptr);
}

void InstrumentParameters::NotifyViews(InstrumentParameter& parameter, IViewControlled* except)
{
    // A view may let go of its controller while it refreshes: walk a copy.
    const std::set<IViewControlled*> views = parameter.views;
    for (IViewControlled* view : views)
        if (view != except && parameter.views.count(view) != 0)
            view->UpdateViewFromModel(parameter.id);
}

void InstrumentParameters::NotifyAllViews()
{
    for (InstrumentParameter& parameter : m_parameters)
        NotifyViews(parameter);
}

void InstrumentParameters::NotifyViewsLater(int32_t id, IViewControlled* writer)
{
    const bool queued = m_echoesPending.count(id) != 0;
    m_echoesPending[id] = writer;
    if (queued)
        return;
    juce::MessageManager::callAsync([this, alive = m_alive, id] {
        if (!*alive)
            return;
        const auto found = m_echoesPending.find(id);
        IViewControlled* lastWriter = found != m_echoesPending.end() ? found->second : nullptr;
        m_echoesPending.erase(id);
        if (InstrumentParameter* parameter = At(id))
            NotifyViews(*parameter, lastWriter);
    });
}

std::string InstrumentParameters::ValueText(const InstrumentParameter& parameter) const
{
    if (parameter.text)
        return parameter.bytes.substr(0, parameter.bytes.find('\0'));
    if (parameter.dataSize > 0)
    {
        // A short digest, so that a change shows in a trace.
        uint32_t hash = 2166136261u;
        for (const unsigned char c : parameter.bytes)
            hash = (hash ^ c) * 16777619u;
        std::ostringstream text;
        text << parameter.dataSize << " bytes, digest " << std::hex << std::setw(8) << std::setfill('0') << hash;
        return text.str();
    }
    if (parameter.bits > 0)
        return std::to_string(static_cast<uint32_t>(parameter.normalized));
    const int32_t count = static_cast<int32_t>(parameter.items.size());
    if (count > 0)
        return parameter.items[static_cast<size_t>(GalleryPositionIndex(parameter.normalized, count))];
    const float value = parameter.mapping.FromNormalized(parameter.normalized);
    std::ostringstream text;
    text.imbue(std::locale::classic());
    const int precision = parameter.mapping.precision >= 0 ? parameter.mapping.precision
                          : std::fabs(value) >= 100.0f     ? 0
                          : std::fabs(value) >= 10.0f      ? 1
                                                           : 2;
    text << std::fixed << std::setprecision(precision) << value;
    if (!parameter.unit.empty())
        text << ' ' << parameter.unit;
    return text.str();
}

} // namespace Tarvel::Gallery
