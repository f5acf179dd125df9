// The ziraz roll, its velocity roll and its range display built from descriptions over stored
// parameters: creation errors, the "Data" parameter, companions, the MIDI import and painting
// probes, headless.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include <juce_audio_basics/juce_audio_basics.h>

#include "StoreTestSupport.h"
#include "core/widgets/windows/MessagePopup.h"
#include "rest/widgets/zirazroll/FreeVelocityRoll.h"
#include "rest/widgets/zirazroll/FreeZirazRoll.h"
#include "rest/widgets/zirazroll/FreeZirazRollMidiImport.h"
#include "rest/widgets/zirazroll/FreeZirazRollRangeDisplay.h"

namespace
{

using namespace BuilderTestSupport;
using Tarvel::JuceTarvelLib::FreeVelocityRoll;
using Tarvel::JuceTarvelLib::FreeZirazRoll;
using Tarvel::JuceTarvelLib::FreeZirazRollNote;
using Tarvel::JuceTarvelLib::FreeZirazRollNoteList;
using Tarvel::JuceTarvelLib::FreeZirazRollRangeDisplay;
namespace Data = Tarvel::JuceTarvelLib::FreeZirazRollData;
using Roll = FreeZirazRoll<1024>;
using VelocityRoll = FreeVelocityRoll<1024>;
using RangeDisplay = FreeZirazRollRangeDisplay<1024>;

// Store indices that must equal the param numbers in RollParams, where 3 is titled "Data", 4
// "TrackLength" and 5 "Scale".
constexpr int32_t kData = 3;
constexpr int32_t kTrackLength = 4;
constexpr int32_t kScale = 5;

const juce::ModifierKeys kLeft = juce::ModifierKeys::leftButtonModifier;

// The point is in the component's own coordinates, not the root's: y 5 on the velocity roll is
// near its top, although BuildAll places that roll at y 140. The left button is the default for
// moves and releases as well as presses.
juce::MouseEvent At(juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = kLeft)
{
    return MakeSyntheticMouseEvent(p, &c, p, mods);
}

// Gives pitch and sourcePitch the same value; fields not set here, such as channel, keep the
// struct's defaults.
FreeZirazRollNote ZirazRollWidgetsNote(float start, float length, uint8_t pitch, uint8_t velocity = 100,
                                       uint8_t flags = 0)
{
    FreeZirazRollNote note;
    note.start = start;
    note.length = length;
    note.pitch = note.sourcePitch = pitch;
    note.velocity = velocity;
    note.flags = flags;
    return note;
}

// Encodes the notes the way the "Data" parameter stores them, in the order given. Callers pass no
// more notes than the list holds.
std::string ZirazRollWidgetsBlock(const std::vector<FreeZirazRollNote>& notes)
{
    FreeZirazRollNoteList list;
    for (const auto& note : notes)
        list.notes[list.count++] = note;
    Data::Block block{};
    Data::Encode(list, block);
    // The size is passed along with the pointer, so zero bytes inside the block do not end the
    // string early.
    return {reinterpret_cast<const char*>(block.data()), block.size()};
}

// The reverse of ZirazRollWidgetsBlock: lets a test compare what a widget wrote to the store note
// by note instead of byte by byte.
FreeZirazRollNoteList Stored(const std::string& bytes)
{
    FreeZirazRollNoteList list;
    Data::Decode(bytes, list);
    return list;
}

class ZirazRollWidgetsTest : public BuilderTest
{
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        // The block must have its full size before a roll is built, since creation fails on
        // another size, as CreationChecksTheDataSize shows with 100 bytes.
        store.blocks[kData] = std::string(Data::kBlockSize, '\0');
        builder = std::make_unique<StoreBuilder>(&presets, &midi, &root, store);
    }
    void TearDown() override
    {
        // The components are deleted while the builder that made them still exists.
        root.DeleteAllSmartChildren();
        builder.reset();
    }

    static std::string RollParams()
    {
        return R"(<multiple_params param="1" title="IsRunning"/><multiple_params param="2" title="CurentPosition"/>
                  <multiple_params param="3" title="Data"/><multiple_params param="4" title="TrackLength"/>
                  <multiple_params param="5" title="Scale"/>)";
    }

    // A roll of 32 steps by 12 rows (10 pixels a step, 10 a row), with a velocity roll and a range
    // display under and over it.
    void BuildAll(const std::string& rollAttributes = R"(rows-count="12")", const std::string& extra = "")
    {
        // rollAttributes lands inside the roll's opening tag and extra after the last widget,
        // still inside the components element. The two companions find the roll by its title
        // through free-ziraz-roll, so that title must stay "roll". The velocity roll's 254 pixels
        // make one velocity unit 0.95 * 254 / 127 = 1.9 pixels, which the drag tests build on.
        ASSERT_TRUE(Build(R"(<ui><components x="0" y="0" w="800" h="600">
            <freepianoroll title="roll" x="0" y="20" w="320" h="120" )" +
                          rollAttributes + ">" + RollParams() + R"(</freepianoroll>
            <freevelocityroll title="vel" x="0" y="140" w="320" h="254" free-ziraz-roll="roll">
              <multiple_params param="4" title="TrackLength"/></freevelocityroll>
            <freepianoroll-rangedisplay title="range" x="0" y="0" w="320" h="20" free-ziraz-roll="roll"
              bg-color="FF000000" border-color="FF0000FF" fg-color="FF00FF00"/>)" +
                          extra + "</components></ui>"));
        // The casts name the 1024 note types, the size a roll has when its description gives no
        // nb-notes; another size is another type and would come back null.
        roll = dynamic_cast<Roll*>(builder->FindComponent("roll"));
        velocity = dynamic_cast<VelocityRoll*>(builder->FindComponent("vel"));
        range = dynamic_cast<RangeDisplay*>(builder->FindComponent("range"));
        ASSERT_NE(roll, nullptr);
        ASSERT_NE(velocity, nullptr);
        ASSERT_NE(range, nullptr);
    }

    // Replaces the whole stored list, then notifies. Both steps are needed: the widgets take the
    // new block on the notification, so a write to the store alone leaves their notes as they
    // were.
    void LoadNotes(const std::vector<FreeZirazRollNote>& notes)
    {
        store.blocks[kData] = ZirazRollWidgetsBlock(notes);
        store.Notify(kData);
    }

    // Draws the component's own drawables straight into an image, with no window. The image starts
    // fully transparent, so a pixel nothing painted keeps alpha 0, which the test without a
    // background relies on.
    juce::Image Paint(juce::Component& c)
    {
        juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g(image);
        dynamic_cast<Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent&>(c).PaintDrawables(g);
        return image;
    }

    Store store;
    // These three point at components that root owns: they dangle once DeleteAllSmartChildren has
    // run, until BuildAll sets them again.
    Roll* roll = nullptr;
    VelocityRoll* velocity = nullptr;
    RangeDisplay* range = nullptr;
};

TEST_F(ZirazRollWidgetsTest, CreationChecksTheDataSize)
{
    // Replaces the full-size block from SetUp. The description has no nb-notes, so the message
    // names the default of 1024 notes.
    store.blocks[kData] = std::string(100, '\0');
    const std::string error = BuildError(R"(<ui><components x="0" y="0" w="800" h="600"><freepianoroll title="r">)" +
                                         RollParams() + "</freepianoroll></components></ui>");
    EXPECT_NE(error.find("data param must be size of 12292 because you have specified 1024 notes, you can change it "
                         "with the attribute 'nb-notes'."),
              std::string::npos)
        << error;
}

TEST_F(ZirazRollWidgetsTest, DataParameterDrivesTheRollAndItsCompanions)
{
    BuildAll();
    LoadNotes({ZirazRollWidgetsNote(2.0f, 1.0f, 5, 100, FreeZirazRollNote::kSelected),
               ZirazRollWidgetsNote(6.0f, 1.0f, 7, 20)});
    EXPECT_EQ(roll->GetModel().GetCommitted().count, 2u);
    EXPECT_EQ(velocity->GetCommitted().count, 2u);
    // The first note was given kSelected before encoding, yet is unselected here: selection does
    // not survive the trip through the block. Tests that need a selection after LoadNotes must
    // make it themselves.
    EXPECT_FALSE(roll->GetModel().GetCommitted().notes[0].IsSelected());

    // An edit in the roll writes the block (notification off) and reaches the companions.
    roll->mouseDoubleClick(At(*roll, {105.0f, 120.0f - 35.0f})); // step 10, row 3
    // Reads the store itself, which proves the edit was written out and not merely kept in the
    // model.
    const FreeZirazRollNoteList stored = Stored(store.blocks[kData]);
    ASSERT_EQ(stored.count, 3u);
    EXPECT_EQ(stored.notes[2].start, 10.0f);
    EXPECT_EQ(velocity->GetCommitted().count, 3u);
    float lo = 0.0f;
    float hi = 0.0f;
    // The created note is selected and one step long, so the bar runs from 10 to 11. The loaded
    // notes at 2 and 6 are unselected and do not widen it.
    ASSERT_TRUE(range->GetBar(lo, hi));
    EXPECT_EQ(lo, 10.0f);
    EXPECT_EQ(hi, 11.0f);
}

TEST_F(ZirazRollWidgetsTest, VelocityDragsCoverTheWholeRangeIn95PercentOfTheHeight)
{
    BuildAll();
    int signalled[2]{0, 0};
    // Keeps the last pair signalled, lowest velocity first, so that the checks below see the state
    // after the latest mouse event.
    velocity->selectedVelocityRangeChanged.connect([&](int a, int b) { signalled[0] = a, signalled[1] = b; });
    struct Case
    {
        float dy;
        uint8_t expected;
    };
    const float h = 254.0f;
    // A drag over 95% of the height is 241.3 pixels, or 127 units. From 100 that overshoots both
    // ways, so the results are the limits: 127 at the top and 1, not 0, at the bottom.
    for (const Case c : {Case{-0.95f * h, 127}, Case{0.95f * h, 1}})
    {
        // Loaded anew for each case, so that the second drag also starts from 100 and not from the
        // first one's result.
        LoadNotes({ZirazRollWidgetsNote(2.0f, 2.0f, 5, 100)});
        // The top of a handle for velocity v is (0.95 - (v - 1) * 0.95 / 127) of the height. For
        // 100 that is 0.209 * 254, about y 53. The press goes 3 pixels below it and 2 pixels right
        // of the note's start at x 20, inside the handle.
        const float top = (0.95f - 99.0f * 0.95f / 127.0f) * h;
        const juce::Point<float> handle(22.0f, top + 3.0f);
        velocity->mouseDown(At(*velocity, handle));
        velocity->mouseDrag(At(*velocity, handle + juce::Point<float>(0.0f, c.dy)));
        velocity->mouseUp(At(*velocity, handle + juce::Point<float>(0.0f, c.dy)));
        // The velocity roll edits through the roll's model, so the new value must show up both
        // there and in the stored block.
        EXPECT_EQ(roll->GetModel().GetCommitted().notes[0].velocity, c.expected) << c.dy;
        EXPECT_EQ(Stored(store.blocks[kData]).notes[0].velocity, c.expected) << c.dy;
    }

    // Two selected notes at 10 and 120, dragged up by a little over 20 velocity units.
    LoadNotes({ZirazRollWidgetsNote(2.0f, 2.0f, 5, 10, FreeZirazRollNote::kSelected),
               ZirazRollWidgetsNote(8.0f, 2.0f, 6, 120)});
    // Ctrl+A makes the selection, because the kSelected given to the first note is lost in the
    // load. Both notes must be selected for one handle to drag them together.
    roll->GetModel().KeyPressed(Tarvel::JuceTarvelLib::FreeZirazRollModel::Key::A, {.ctrl = true});
    // The same formula for velocity 10: 0.883 * 254, about y 224.
    const float top = (0.95f - 9.0f * 0.95f / 127.0f) * h;
    const juce::Point<float> handle(22.0f, top + 3.0f);
    velocity->mouseDown(At(*velocity, handle));
    // 39 pixels at 1.9 a unit are 20.5, which counts as 20. The note at 10 goes to 30; the one at
    // 120 would reach 140 and stops at 127.
    velocity->mouseDrag(At(*velocity, handle - juce::Point<float>(0.0f, 39.0f)));
    // The signal already carries the dragged values while the button is still down; the committed
    // notes are read after the release.
    EXPECT_EQ(signalled[0], 30);
    EXPECT_EQ(signalled[1], 127);
    velocity->mouseUp(At(*velocity, handle - juce::Point<float>(0.0f, 39.0f)));
    EXPECT_EQ(roll->GetModel().GetCommitted().notes[0].velocity, 30);
    EXPECT_EQ(roll->GetModel().GetCommitted().notes[1].velocity, 127);

    // A click on no handle deselects everything in both rolls.
    velocity->mouseDown(At(*velocity, {300.0f, 5.0f}));
    // A low of 128 above a high of -1 is an empty range: it tells listeners that no note is
    // selected.
    EXPECT_EQ(signalled[0], 128);
    EXPECT_EQ(signalled[1], -1);
    velocity->mouseUp(At(*velocity, {300.0f, 5.0f}));
    EXPECT_FALSE(roll->GetModel().GetCommitted().notes[0].IsSelected());
}

TEST_F(ZirazRollWidgetsTest, RubberBandOverStemsSelectsNothing)
{
    BuildAll();
    LoadNotes({ZirazRollWidgetsNote(2.0f, 4.0f, 5, 64)});
    // Velocity 64 puts the handle's top at 0.479 * 254, about y 122. The note covers x 20 to 60,
    // with the handle at its left end.
    const float top = (0.95f - 63.0f * 0.95f / 127.0f) * 254.0f;
    velocity->mouseDown(At(*velocity, {35.0f, top - 10.0f})); // right of the handle, above the stem
    // The band covers x 35 to 55 and about y 112 to 142, so it crosses the stem without touching
    // the handle, and the note must stay unselected.
    velocity->mouseDrag(At(*velocity, {55.0f, top + 20.0f}));
    velocity->mouseUp(At(*velocity, {55.0f, top + 20.0f}));
    EXPECT_FALSE(roll->GetModel().GetCommitted().notes[0].IsSelected());

    // The press is 5 pixels left of the note and 10 above the handle, so that it opens a band; a
    // press on the handle itself would start a velocity drag.
    velocity->mouseDown(At(*velocity, {15.0f, top - 10.0f})); // now over the handle itself
    velocity->mouseDrag(At(*velocity, {25.0f, top + 20.0f}));
    velocity->mouseUp(At(*velocity, {25.0f, top + 20.0f}));
    EXPECT_TRUE(roll->GetModel().GetCommitted().notes[0].IsSelected());
}

TEST_F(ZirazRollWidgetsTest, HoveringAHandleAndLeavingWritesDataWithoutLiveBits)
{
    BuildAll();
    LoadNotes({ZirazRollWidgetsNote(2.0f, 2.0f, 5, 64)});
    // Emptied without a notification: the roll keeps its note, and a block of full size further
    // down can only come from the write on leaving.
    store.blocks[kData].clear();
    const float top = (0.95f - 63.0f * 0.95f / 127.0f) * 254.0f;
    velocity->mouseMove(At(*velocity, {22.0f, top + 3.0f}));
    // Hovering marks the note in the shown list, which can differ from the committed one while the
    // pointer is over a handle.
    EXPECT_NE(roll->GetModel().GetShown().notes[0].flags & FreeZirazRollNote::kHighlighted, 0);
    // y 400 lies below the roll's height of 254, so the event's position is outside the component
    // too.
    velocity->mouseExit(At(*velocity, {22.0f, 400.0f}));
    ASSERT_EQ(store.blocks[kData].size(), Data::kBlockSize);
    // The highlight is a live bit: it may show on screen but must not reach the stored flags, so
    // they are 0 here.
    EXPECT_EQ(Stored(store.blocks[kData]).notes[0].flags, 0);
}

TEST_F(ZirazRollWidgetsTest, RangeDisplayBarCoversRangeAndSelectedNotes)
{
    BuildAll();
    struct Case
    {
        const char* what;
        float range[2];
        std::vector<FreeZirazRollNote> notes;
        bool bar;
        float lo, hi;
    };
    // The bar spans from the lowest start to the highest end of the range and the selected notes.
    // A range of 1 to 4 with a note from 6 to 7 gives 1 to 7, the gap included. An empty range
    // gives no bar by itself, and an unselected note adds nothing.
    const std::vector<Case> cases{
        {"nothing", {3.0f, 3.0f}, {ZirazRollWidgetsNote(2, 1, 5)}, false, 0, 0},
        {"caret and a note",
         {3.0f, 3.0f},
         {ZirazRollWidgetsNote(2, 1, 5, 100, FreeZirazRollNote::kSelected)},
         true,
         2,
         3},
        {"range and a note",
         {1.0f, 4.0f},
         {ZirazRollWidgetsNote(6, 1, 5, 100, FreeZirazRollNote::kSelected)},
         true,
         1,
         7},
    };
    for (const auto& c : cases)
    {
        FreeZirazRollNoteList list;
        for (const auto& note : c.notes)
            list.notes[list.count++] = note;
        // The display is fed directly, without the roll. It stays the same object in all the
        // cases, so both of its inputs are set again in each one.
        range->NotesChanged(list);
        range->SelectionRangeChanged(c.range);
        float lo = 0.0f;
        float hi = 0.0f;
        EXPECT_EQ(range->GetBar(lo, hi), c.bar) << c.what;
        const juce::Image image = Paint(*range);
        if (c.bar)
        {
            EXPECT_EQ(lo, c.lo) << c.what;
            EXPECT_EQ(hi, c.hi) << c.what;
            // Probes the middle of the bar's first step at half the height, away from the border:
            // a bar from step 2 is read at x 25.
            EXPECT_EQ(image.getPixelAt(static_cast<int>(c.lo * 10.0f) + 5, 10), juce::Colour(0xFF00FF00u)) << c.what;
        }
        // Probes one step clear of the end: for a bar up to 3, x 45 is in step 4. Without a bar,
        // hi is 0 and x 15 must be plain background.
        EXPECT_EQ(image.getPixelAt(static_cast<int>(c.hi * 10.0f) + 15, 10), juce::Colour(0xFF000000u)) << c.what;
    }
}

TEST_F(ZirazRollWidgetsTest, PaintingProbes)
{
    BuildAll();
    // The note has no length and sits at step 4, which is x 40, on pitch 3, a black key.
    LoadNotes({ZirazRollWidgetsNote(4.0f, 0.0f, 3, 127)});
    const juce::Image image = Paint(*roll);
    // Band 0 is bg-dark; pitch 0 is the bottom row, pitch 1 a black key above it.
    EXPECT_EQ(image.getPixelAt(15, 115), juce::Colour(0xFF4C4C4Cu));
    // The cast cuts the fraction off: 0x4C is 76, times 0.8333 is 63.3, so each channel is 63.
    const auto dark = static_cast<uint8_t>(0x4C * 0.8333333f);
    EXPECT_EQ(image.getPixelAt(15, 105), juce::Colour(dark, dark, dark));
    // A zero-length note is 0.08 column wide: drawn at x 40, the background (band 1, a black
    // key's row) from x 41.
    const int noteY = static_cast<int>((12 - 3 - 0.99f) * 10.0f) + 5;
    const auto darkLight = static_cast<uint8_t>(0x54 * 0.8333333f);
    // noteY is 85: with pitch 0 in the lowest of 12 rows, pitch 3 covers y 80 to 90. Pixel 40 must
    // differ from the background and its neighbour must equal it, which pins the width to one
    // pixel.
    EXPECT_NE(image.getPixelAt(40, noteY), juce::Colour(darkLight, darkLight, darkLight));
    EXPECT_EQ(image.getPixelAt(41, noteY), juce::Colour(darkLight, darkLight, darkLight));
    // The caret at step 0 in notes-color (phase 0); the track length (all 32 steps) marked two
    // pixels left of the right edge, the inactive strip right of it.
    EXPECT_EQ(image.getPixelAt(1, 50), juce::Colour(0xFF202020u));
    EXPECT_EQ(image.getPixelAt(318, 50), juce::Colour(0xFFFFFFFFu));
    EXPECT_EQ(image.getPixelAt(319, 50), juce::Colour(0xFF404040u));
    // Together with the two checks above, this pins the mark to a width of one pixel.
    EXPECT_NE(image.getPixelAt(317, 50), juce::Colour(0xFFFFFFFFu));
}

TEST_F(ZirazRollWidgetsTest, NoBackgroundBelowFourColumnsAndScaleTint)
{
    // A maximum length of 3 steps leaves three columns, one too few for the background to be
    // drawn.
    BuildAll(R"(rows-count="12" track-max-length="3")");
    const juce::Image narrow = Paint(*roll);
    EXPECT_EQ(narrow.getPixelAt(50, 115).getAlpha(), 0) << "no background";
    // The second build uses the same titles, so the first set of components has to go, and then
    // its builder, in the order TearDown uses. The store stays and keeps its full-size block.
    root.DeleteAllSmartChildren();
    builder = std::make_unique<StoreBuilder>(&presets, &midi, &root, store);

    BuildAll();
    // Index 1 selects the scale that the check below relies on. The value is set before the
    // notification that makes the roll look at it.
    store.indices[kScale] = 1;
    store.Notify(kScale);
    const juce::Image tinted = Paint(*roll);
    // Pitch 0 is in the major scale: tinted a quarter of the way to notes-color.
    EXPECT_EQ(tinted.getPixelAt(15, 115), juce::Colour(0xFF4C4C4Cu).interpolatedWith(juce::Colour(0xFF202020u), 0.25f));
}

TEST_F(ZirazRollWidgetsTest, MidiImport)
{
    // With 128 rows, one for each MIDI pitch, the imported pitches 50 to 64 have a row; the usual
    // 12 rows would end far below them.
    BuildAll(R"(rows-count="128")");
    using Fill = std::function<void(juce::MidiMessageSequence&)>;
    const auto write = [&](const std::string& name, const std::vector<Fill>& fills) {
        juce::MidiFile file;
        // A step is a quarter note, so a tick count divided by 480 gives the step: 960 ticks is
        // step 2.
        file.setTicksPerQuarterNote(480);
        for (const Fill& fill : fills)
        {
            juce::MidiMessageSequence track;
            fill(track);
            track.updateMatchedPairs();
            file.addTrack(track);
        }
        const std::string path = (folder.Path() / name).string();
        // juce::FileOutputStream appends to a file that exists, so each call needs a new name. The
        // stream closes when the lambda returns, before the caller reads the file.
        juce::FileOutputStream out{juce::File(path)};
        file.writeTo(out);
        return path;
    };
    // Note i starts at tick 9 * i and lasts 5 ticks, so notes of this one pitch do not overlap.
    // The last, i = 1499, ends at tick 13496, about step 28, inside the 32 steps. The inner lambda
    // copies first and count because it runs after the outer one has returned.
    const auto notes = [](int first, int count) {
        return [first, count](juce::MidiMessageSequence& track) {
            for (int i = first; i < first + count; ++i)
            {
                track.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(90)), i * 9.0);
                track.addEvent(juce::MidiMessage::noteOff(1, 60), i * 9.0 + 5.0);
            }
        };
    };
    // 1500 notes: the later 1000 in the first track, so that the first 1024 in track order are
    // those and the 24 earliest of the second track.
    const std::string many = write("many.mid", {notes(500, 1000), notes(0, 500)});
    Tarvel::JuceTarvelLib::FreeZirazRollNoteList read;
    // An empty string means the file was read; otherwise the result is the text of the error.
    ASSERT_EQ(Tarvel::JuceTarvelLib::ReadFreeZirazRollMidiFile(many, 32, read), "");
    roll->LoadMidiFile(many);
    // Held by reference: after the second import below, it shows the new list without another
    // call.
    const auto& committed = roll->GetModel().GetCommitted();
    ASSERT_EQ(committed.count, 1024u);
    // The 1024 notes are chosen in track order and then sorted by start. Indices 0 to 23 are
    // therefore the second track's earliest notes, and index 24 is the first track's first note, i
    // = 500.
    EXPECT_FLOAT_EQ(committed.notes[23].start, 23.0f * 9.0f / 480.0f);
    EXPECT_FLOAT_EQ(committed.notes[24].start, 500.0f * 9.0f / 480.0f);
    for (uint32_t i = 1; i < committed.count; ++i)
        ASSERT_LE(committed.notes[i - 1].start, committed.notes[i].start);

    // One of the four notes survives: channel 2, pitch 64, from tick 960 to 1200, so start 2 and
    // length 0.5. A note ending exactly at step 32, the roll's length, is left out, as is one
    // without a note-off.
    const std::string mixed = write(
        "mixed.mid", {[](juce::MidiMessageSequence& track) {
            track.addEvent(juce::MidiMessage::noteOn(2, 64, static_cast<juce::uint8>(70)), 960.0);
            track.addEvent(juce::MidiMessage::noteOff(2, 64), 1200.0);
            track.addEvent(juce::MidiMessage::noteOn(1, 50, static_cast<juce::uint8>(70)), 0.0);
            track.addEvent(juce::MidiMessage::noteOff(1, 50), 15360.0);                            // ends at step 32
            track.addEvent(juce::MidiMessage::noteOn(1, 52, static_cast<juce::uint8>(70)), 100.0); // never released
            track.addEvent(juce::MidiMessage::noteOn(1, 53, static_cast<juce::uint8>(0)), 200.0);  // a note-off
        }});
    roll->LoadMidiFile(mixed);
    // The import replaces the notes: none of the 1024 from the first file is left.
    ASSERT_EQ(committed.count, 1u);
    EXPECT_EQ(committed.notes[0].start, 2.0f);
    EXPECT_EQ(committed.notes[0].length, 0.5f);
    EXPECT_EQ(committed.notes[0].channel, 2);
    EXPECT_EQ(committed.notes[0].pitch, 64);
    EXPECT_EQ(Stored(store.blocks[kData]).count, 1u);
}

TEST_F(ZirazRollWidgetsTest, MidiImportErrorsKeepTheNotesAndShowInThePopup)
{
    std::string popupElement = R"(<message-popup x="300" y="200" w="400" h="200" title="MessagePopup" hide="1">
        <button x="0" y="0" w="400" h="30" title="MessagePopup Title"/>
        <component x="20" y="40" w="360" h="60" title="MessagePopup Message"/>)";
    // Adds the titles "MessagePopup Buttons 1" to "MessagePopup Buttons 3"; the space before the
    // number is in the first literal.
    for (int i = 1; i <= 3; ++i)
        popupElement +=
            R"(<button x="0" y="150" w="100" h="30" title="MessagePopup Buttons )" + std::to_string(i) + R"("/>)";
    BuildAll(R"(rows-count="128")", popupElement + "</message-popup>");
    auto* popup = dynamic_cast<Tarvel::JuceTarvelLib::MessagePopup*>(builder->FindComponent("MessagePopup"));
    ASSERT_NE(popup, nullptr);
    LoadNotes({ZirazRollWidgetsNote(1, 1, 60)});
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // import reads it.
    std::ofstream(folder.Path() / "text.mid") << "not a MIDI file at all";
    // A folder with a file's name exists but cannot be read as a file; it must give the same
    // ending as an absent path.
    std::filesystem::create_directories(folder.Path() / "folder.mid");
    struct Case
    {
        std::string path;
        const char* ending;
    };
    for (const Case& c : {Case{(folder.Path() / "folder.mid").string(), ". The file may be missing."},
                          Case{(folder.Path() / "absent.mid").string(), ". The file may be missing."},
                          Case{(folder.Path() / "text.mid").string(), ". The file is not a valid MIDI file."}})
    {
        Tarvel::JuceTarvelLib::FreeZirazRollNoteList list;
        // Read directly first, to get the exact text that the popup has to show below.
        const std::string error = Tarvel::JuceTarvelLib::ReadFreeZirazRollMidiFile(c.path, 32, list);
        EXPECT_EQ(error, "An error occured when trying to open the file " + c.path + c.ending);
        // Hidden again for each path, so that its being visible afterwards is the work of this
        // import and not of the one before.
        popup->setVisible(false);
        roll->LoadMidiFile(c.path);
        // The note loaded before the loop is still there: a failed import must not empty or change
        // the roll.
        EXPECT_EQ(roll->GetModel().GetCommitted().count, 1u) << c.path;
        EXPECT_TRUE(popup->isVisible()) << c.path;
        EXPECT_EQ(popup->title->GetText(), "Error");
        EXPECT_EQ(popup->message->GetText(), error);
    }
}

} // namespace
