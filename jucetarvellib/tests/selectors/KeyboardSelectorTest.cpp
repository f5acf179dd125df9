// The keyboard selector: its key range rules, key geometry, notes under the pointer, zone,
// fades, root and real-keyboard play, and painting probes, headless.
#include <gtest/gtest.h>

#include <boost/signals2/signal.hpp>

#include "FakeParameters.h"
#include "SliderTestSupport.h"
#include "rest/widgets/selectors/KeyboardSelector.h"

namespace
{
using namespace SliderTest;
using Tarvel::JuceTarvelLib::KeyboardSelector;

// Appended to the element by Make, hence the space at its start. The colours differ from each
// other, so a single pixel tells which one was used, and they are opaque, so an alpha of 0 means
// that nothing was painted there.
constexpr const char* kColours =
    R"( white-inactive="#FF404040" white-active="#FFF0F0F0" black-inactive="#FF000000" black-active="#FF0000C0" root-active="#FFFF0000" root-inactive="#FF00FF00" fading-color="#FF00FFFF" fading-bar-color="#FFFFFF00")";

// The point is relative to `c`, and the left button counts as held, so the same event serves for
// press, drag and release.
juce::MouseEvent KeyboardSelectorAt(juce::Component& c, float x, float y)
{
    return MakeSyntheticMouseEvent({x, y}, &c, {x, y}, juce::ModifierKeys::leftButtonModifier);
}

// `Sig` has to be the signal's exact signature, as the cast throws on any other. An unknown name
// fails the test but returns only from this helper.
template <class Sig, class F>
void Listen(SmartComponent& c, const std::string& name, F&& slot)
{
    SignalSlotEntry entry;
    ASSERT_TRUE(c.GetSignal(name, entry)) << name;
    boost::any_cast<boost::signals2::signal<Sig>*>(entry.value)->connect(std::forward<F>(slot));
}

// Works like Listen for the other direction: the slot is taken out as a std::function of exactly
// `Sig` and called at once with the arguments.
template <class Sig, class... Args>
void CallSlot(SmartComponent& c, const std::string& name, Args&&... args)
{
    SignalSlotEntry entry;
    ASSERT_TRUE(c.GetSlot(name, entry)) << name;
    boost::any_cast<std::function<Sig>>(entry.value)(std::forward<Args>(args)...);
}

// Builds selectors from XML text against a fake registry, where a test can change a parameter as
// if from outside and read back what the selector wrote.
class KeyboardFixture : public ::testing::Test
{
protected:
    // A selector from its attributes and "multiple_params" children, laid out at w x h.
    std::unique_ptr<KeyboardSelector> Make(const std::string& attributes, const std::string& params = {}, int w = 700,
                                           int h = 100)
    {
        XmlFixture xml("<keyboardselector" + attributes + kColours + ">" + params + "</keyboardselector>");
        // Has to be in place before Create, which makes the controllers for the parameters named
        // in the XML.
        xml.context.parameterControllerGenerator = &generator;
        auto made = KeyboardSelector::Create(*xml.node, "kbd", xml.context);
        // The size comes before the layout call, since the key positions are worked out from it.
        made->setBounds(0, 0, w, h);
        made->UpdateChildrenLayout();
        return made;
    }
    // Builds a selector only for the message of its failure; a successful creation gives "<no
    // error>".
    std::string Error(const std::string& attributes, const std::string& params = {})
    {
        return SliderErrorOf([&] { Make(attributes, params); });
    }
    void Set(int32_t id, float value)
    {
        // The value is stored before the notification, so a view that reads it on being notified
        // gets the new one.
        registry.At(id).value = value;
        registry.Notify(id);
    }
    static std::string Param(const char* role, int id)
    {
        return std::string("<multiple_params title=\"") + role + "\" param=\"" + std::to_string(id) + "\"/>";
    }
    // Parameters hold notes as fractions of 127, so note 0 is 0, note 127 is 1 and note 60 is
    // about 0.472.
    static float NoteValue(int note) { return static_cast<float>(note) / 127.0f; }
    juce::Image Paint(KeyboardSelector& kbd)
    {
        // The image starts out cleared to transparent, which lets tests tell unpainted areas from
        // painted ones.
        juce::Image image(juce::Image::ARGB, kbd.getWidth(), kbd.getHeight(), true);
        juce::Graphics g(image);
        kbd.paintEntireComponent(g, false);
        return image;
    }

    FakeRegistry registry;
    FakeGenerator generator{registry};
};

TEST_F(KeyboardFixture, KeyRangeRules)
{
    struct Case
    {
        int first;
        int count;
        const char* error;
    };
    // The last key is first + count - 1. For 60 and 72 that is 131, a B, which passes the white
    // key rule and then fails the range; for 60 and 69 it is 128, a G#, which fails the colour
    // rule first.
    const Case cases[] = {
        {0, 12, "<no error>"},
        {0, 11, "kbd: last key must be white"}, // ends on A#
        {60, 61, "<no error>"},                 // ends on C 120
        {60, 72, "kbd: keys must be in [0,127]"},
        {60, 69, "kbd: last key must be white"}, // G# 128 fails before the range
        {1, 12, "kbd: first key must be white"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Error(" first-key=\"" + std::to_string(c.first) + "\" nb-keys=\"" + std::to_string(c.count) + "\""),
                  c.error)
            << c.first << " + " << c.count;
    // Only the number of keys is required; the first key may be left out, as other tests here do,
    // and is then note 0.
    EXPECT_EQ(Error(""), "kbd: Attribute (nb-keys) required not defined");
    EXPECT_EQ(Error(" nb-keys=\"129\""), "kbd: attribute nb-keys too big: 129 (max 128)");
    EXPECT_EQ(Error(" nb-keys=\"12\" first-key=\"200\""), "attribute first-key too big: 200 (max 127)");
}

TEST_F(KeyboardFixture, ParameterRules)
{
    EXPECT_EQ(Error(R"( nb-keys="12" is-real-kbd="1")"), "kbd: Can't be real kbd if no note linked");
    EXPECT_EQ(Error(R"( nb-keys="12")", Param("LowFading", 4)),
              "kbd: You need to provide both 2 fading parameters or none");
    EXPECT_EQ(Error(R"( nb-keys="12")", Param("NotePressed", 9) + Param("FirstNote", 1)),
              "kbd: NotePressed must be the last parameter.");
    // The pressed parameter is given once, as 20, and spreads over the twelve keys as 20 to 31,
    // one id per key. That open-ended run of ids is why it must come last.
    auto kbd = Make(R"( nb-keys="12")", Param("FirstNote", 1) + Param("NotePressed", 20));
    EXPECT_EQ(kbd->GetParamCount(), 6u + 11u) << "one pressed parameter per key";
    EXPECT_EQ(kbd->GetEntries().back().paramId, 31);
}

TEST_F(KeyboardFixture, BlackKeysSitBesideTheBoundaries)
{
    // Seven white keys 100 px wide: the boundaries lie at multiples of 100.
    auto kbd = Make(R"( nb-keys="12")");
    // A black key is centred near the boundary of its two white neighbours, not always on it: C#
    // lies 5 px left of 100, D# 5 px right of 200, F# 10 px left of 400, G# exactly on 500 and A#
    // 10 px right of 600. The width is 70 of a white key's 100.
    const std::pair<int, int> centres[] = {{1, 95}, {3, 205}, {6, 390}, {8, 500}, {10, 610}};
    for (const auto& [note, centre] : centres)
    {
        EXPECT_EQ(kbd->GetKeyBounds(note).getCentreX(), centre) << note;
        EXPECT_EQ(kbd->GetKeyBounds(note).getWidth(), 70) << note;
        EXPECT_EQ(kbd->GetKeyBounds(note).getHeight(), 50) << note;
    }
    // White keys leave no gap; their hit areas stop one pixel short of the black keys.
    EXPECT_EQ(kbd->GetKeyBounds(2).getX(), kbd->GetKeyBounds(0).getRight());
    // C# is 70 wide around 95, so it covers 60 to 130: the hit area of C ends at 59 and that of D
    // starts at 131.
    EXPECT_EQ(kbd->GetHitBounds(0).getRight(), kbd->GetKeyBounds(1).getX() - 1);
    EXPECT_EQ(kbd->GetHitBounds(2).getX(), kbd->GetKeyBounds(1).getRight() + 1);
}

TEST_F(KeyboardFixture, NoteUnderThePointer)
{
    auto kbd = Make(R"( nb-keys="12")");
    // C is 0..99, C# 60..130, D 99..199, ..., B ends at 699.
    const std::pair<int, int> cases[] = {{0, 0},   {59, 0},  {61, 1},   {99, 1},   {100, 1},
                                         {131, 2}, {169, 2}, {650, 11}, {699, 11}, {700, 12}};
    // NoteAt takes no height, so a black key wins over its whole width, as at x 99 and 100. Right
    // of the last key the answer is the next note, 12 here, which is no key of this selector.
    for (const auto& [x, note] : cases)
        EXPECT_EQ(kbd->NoteAt(x), note) << "x " << x;
    // A range ending at 127 answers 127 right of its last key.
    auto full = Make(R"( nb-keys="61" first-key="67")", {}, 360);
    // The last key is 67 + 61 - 1 = 127, so there is no next note to answer with.
    EXPECT_EQ(full->NoteAt(400), 127);
}

TEST_F(KeyboardFixture, ActiveZoneSlots)
{
    auto kbd = Make(R"( nb-keys="12")", Param("FirstNote", 1) + Param("LastNote", 2));
    struct Case
    {
        int note;
        int low;
        int high;
    };
    // Only the low 8 bits of the note count: 300 becomes 300 - 256 = 44, and -1 becomes 255. A
    // result above 127, such as 200 or 255, gives the empty zone, written as low 127 and high 0.
    for (const Case& c : {Case{60, 60, 60}, Case{200, 127, 0}, Case{300, 44, 44}, Case{-1, 127, 0}})
    {
        CallSlot<void(int)>(*kbd, "SetActiveNote", c.note);
        EXPECT_EQ(kbd->GetZoneLow(), c.low) << c.note;
        EXPECT_EQ(kbd->GetZoneHigh(), c.high) << c.note;
        // The slot writes the linked parameters too, so the empty zone reaches them as 1 and 0.
        EXPECT_FLOAT_EQ(registry.At(1).value, NoteValue(c.low)) << c.note;
        EXPECT_FLOAT_EQ(registry.At(2).value, NoteValue(c.high)) << c.note;
    }
    // With both ends above 127 the zone is empty, not clamped to the top note.
    CallSlot<void(int, int)>(*kbd, "SetActiveZone", 130, 200);
    EXPECT_EQ(kbd->GetZoneLow(), 127);
    EXPECT_EQ(kbd->GetZoneHigh(), 0);
    CallSlot<void(const std::string&)>(*kbd, "SetAllPressedColor", std::string("FF112233"));
    EXPECT_EQ(kbd->GetAttributes().blackPressedInactive, juce::Colour(0xFF112233u));
    // Text that is not a hex number raises no error; the colour becomes transparent white.
    CallSlot<void(const std::string&)>(*kbd, "SetWhiteActiveColor", std::string("nothex"));
    EXPECT_EQ(kbd->GetAttributes().whiteActive, juce::Colour(0x00FFFFFFu));
}

TEST_F(KeyboardFixture, ParametersShapeZoneAndFades)
{
    auto kbd = Make(R"( nb-keys="12")",
                    Param("FirstNote", 1) + Param("LastNote", 2) + Param("LowFading", 4) + Param("HighFading", 5));
    EXPECT_FLOAT_EQ(kbd->GetFadeFraction(), 0.2f);
    Set(1, NoteValue(2));
    Set(2, NoteValue(9));
    // Fades are lengths in notes counted inwards from the zone's ends: 2 + 3 = 5 for the low one
    // and 9 - 2 = 7 for the high one.
    Set(4, NoteValue(3));
    Set(5, NoteValue(2));
    EXPECT_EQ(kbd->GetZoneLow(), 2);
    EXPECT_EQ(kbd->GetZoneHigh(), 9);
    EXPECT_EQ(kbd->GetLowFadeEnd(), 5);
    EXPECT_EQ(kbd->GetHighFadeStart(), 7);
    // Fades that would cross stop at each other.
    Set(4, NoteValue(6));
    EXPECT_EQ(kbd->GetLowFadeEnd(), 7);
    // A length of 6 would end at note 8, beyond the high fade's start at 7, so it is cut to 5 and
    // the cut value is written back to the parameter.
    EXPECT_FLOAT_EQ(registry.At(4).value, NoteValue(5));
    // A first note above the last one pulls the last one along.
    Set(1, NoteValue(11));
    // The last note stood at 9; raising the first to 11 moves it to 11, so the low end never
    // passes the high end here.
    EXPECT_FLOAT_EQ(registry.At(2).value, NoteValue(11));
    EXPECT_EQ(kbd->GetZoneHigh(), 11);
}

TEST_F(KeyboardFixture, RealKeyboardPlaysOneKeyAtATime)
{
    // 36 white keys 20 px wide from C 36: E 40 covers 39..59, F 41 59..79.
    auto kbd = Make(R"( nb-keys="61" first-key="36" is-real-kbd="1")", Param("NotePressed", 100), 720);
    kbd->mouseDown(KeyboardSelectorAt(*kbd, 52, 90));
    // The ids run on from 100 for the first key, note 36, so E 40 is parameter 100 + 4 = 104 and F
    // 41 is 105.
    EXPECT_FLOAT_EQ(registry.At(104).value, 1.0f);
    EXPECT_TRUE(kbd->IsPressed(40));
    kbd->mouseDrag(KeyboardSelectorAt(*kbd, 65, 90));
    // Moving to another key releases the old one, so no more than one key is held by the pointer.
    EXPECT_FLOAT_EQ(registry.At(104).value, 0.0f);
    EXPECT_FLOAT_EQ(registry.At(105).value, 1.0f);
    EXPECT_FALSE(kbd->IsPressed(40));
    kbd->mouseUp(KeyboardSelectorAt(*kbd, 65, 90));
    EXPECT_FLOAT_EQ(registry.At(105).value, 0.0f);
    EXPECT_EQ(kbd->GetHeldNote(), KeyboardSelector::kNone);
}

TEST_F(KeyboardFixture, ZoneDragStaysInsideTheNotes)
{
    // All 128 notes, 75 white keys 10 px wide.
    auto kbd = Make(R"( nb-keys="128")", Param("FirstNote", 1) + Param("LastNote", 2), 750);
    // The zone spans 20 notes and is grabbed at 110, its middle, so the whole zone moves and keeps
    // its length.
    Set(1, NoteValue(100));
    Set(2, NoteValue(120));
    std::vector<std::pair<int, int>> dragged;
    Listen<void(int, int)>(*kbd, "ActiveZoneDragged", [&](int low, int high) { dragged.emplace_back(low, high); });
    const float middle = static_cast<float>(kbd->GetKeyBounds(110).getCentreX());
    kbd->mouseDown(KeyboardSelectorAt(*kbd, middle, 50));
    ASSERT_EQ(kbd->GetMode(), KeyboardSelector::ModeZone);
    kbd->mouseDrag(KeyboardSelectorAt(*kbd, 749, 50));
    // The pointer moves from 110 to 127, a shift of 17 that would give 117 to 137. The zone stops
    // at 127 and keeps its 20 notes, hence 107. The drag to the left end stops at 0 to 20 in the
    // same way.
    EXPECT_EQ(kbd->GetZoneLow(), 107);
    EXPECT_EQ(kbd->GetZoneHigh(), 127);
    kbd->mouseDrag(KeyboardSelectorAt(*kbd, 0, 50));
    EXPECT_EQ(kbd->GetZoneLow(), 0);
    EXPECT_EQ(kbd->GetZoneHigh(), 20);
    kbd->mouseUp(KeyboardSelectorAt(*kbd, 0, 50));
    ASSERT_FALSE(dragged.empty());
    // On release the signal carries the empty zone, 127 and 0, which a listener can take as the
    // end of the drag.
    EXPECT_EQ(dragged.back(), std::make_pair(127, 0)) << "the release ends the drag";
    // Pressing left of the zone takes its low end.
    kbd->mouseDown(KeyboardSelectorAt(*kbd, static_cast<float>(kbd->GetKeyBounds(60).getCentreX()), 90));
    // The zone is 0 to 20 at this point, so a press at note 60 lies above it, takes the high end
    // and moves it there at once.
    EXPECT_EQ(kbd->GetMode(), KeyboardSelector::ModeZoneHigh);
    EXPECT_EQ(kbd->GetZoneHigh(), 60);
}

TEST_F(KeyboardFixture, HiddenWhileTheWholeRangeIsSelected)
{
    struct Case
    {
        int first;
        int low;
        int high;
        bool painted;
    };
    // With 61 keys from 36 the last key is 96, and the selector is hidden once the zone covers the
    // keys and goes beyond 96. From 67 the last key is 127, which no zone can pass.
    const Case cases[] = {
        {36, 0, 127, false},
        {36, 36, 96, true}, // ends on the last key, not past it
        {36, 36, 97, false},
        {67, 0, 127, true}, // a range reaching 127 is never hidden
    };
    for (const Case& c : cases)
    {
        auto kbd =
            Make(R"( nb-keys="61" dontDisplayIfAllRangeAvailable="1" first-key=")" + std::to_string(c.first) + "\"",
                 Param("FirstNote", 1) + Param("LastNote", 2), 720);
        Set(1, NoteValue(c.low));
        Set(2, NoteValue(c.high));
        const juce::Image image = Paint(*kbd);
        // Two notes above the first key is a white key in both ranges (38 and 69), and y 90 lies
        // below the black keys, so any painting shows there.
        EXPECT_EQ(image.getPixelAt(kbd->GetKeyBounds(c.first + 2).getCentreX(), 90).getAlpha() != 0, c.painted)
            << c.first << ": " << c.low << ".." << c.high;
    }
}

TEST_F(KeyboardFixture, PaintsZoneFadesAndRoot)
{
    auto kbd = Make(R"( nb-keys="12")", Param("FirstNote", 1) + Param("LastNote", 2) + Param("RootNote", 3) +
                                            Param("LowFading", 4) + Param("HighFading", 5));
    // The zone is set before the fades, because fades are cut to the room between its ends. It
    // runs from 2 to 9, and fades of 2 notes end at 4 and 7.
    Set(1, NoteValue(2));
    Set(2, NoteValue(9));
    Set(4, NoteValue(2));
    Set(5, NoteValue(2));
    Set(3, NoteValue(5));
    const juce::Image image = Paint(*kbd);
    const int strip = 20; // the fading strip: a fifth of 100 px
    // Exact colours can be compared because opaque pixels come back unchanged.
    const auto at = [&](int x, int y) { return image.getPixelAt(x, y).getARGB(); };
    // y 95 lies under the black keys, while the probes at strip + 20 hit them halfway down.
    const int bottom = strip + 75;
    EXPECT_EQ(at(kbd->GetKeyBounds(7).getCentreX(), bottom), 0xFFF0F0F0u) << "white key inside the zone";
    EXPECT_EQ(at(kbd->GetKeyBounds(11).getCentreX(), bottom), 0xFF404040u) << "white key outside the zone";
    EXPECT_EQ(at(kbd->GetKeyBounds(6).getCentreX(), strip + 20), 0xFF0000C0u) << "black key inside";
    EXPECT_EQ(at(kbd->GetKeyBounds(10).getCentreX(), strip + 20), 0xFF000000u) << "black key outside";
    // The bar runs over the strip between the fade ends (E 4 to G 7).
    EXPECT_EQ(at(kbd->GetKeyBounds(5).getCentreX(), 5), 0xFFFFFF00u) << "fading bar";
    // Note 11 lies past the bar's end at 7, and the strip is left unpainted there.
    EXPECT_EQ(at(kbd->GetKeyBounds(11).getCentreX(), 5), 0u) << "no bar beyond the fades";
    // The root F sits below the black keys, red where it covers the zone.
    const juce::Rectangle<int> marker = kbd->GetRootMarkerBounds();
    ASSERT_FALSE(marker.isEmpty());
    EXPECT_GT(marker.getY(), strip + 40) << "below the black keys";
    EXPECT_EQ(at(marker.getCentreX(), marker.getCentreY()), 0xFFFF0000u) << "root marker";
    // The zone now starts at 6 and leaves out the root, note 5. The marker keeps its place, so the
    // rectangle from before still applies.
    Set(1, NoteValue(6));
    EXPECT_EQ(Paint(*kbd).getPixelAt(marker.getCentreX(), marker.getCentreY()).getARGB(), 0xFF00FF00u)
        << "root outside the zone";
}

} // namespace
