/*
 * Draws a piano keyboard with a highlighted zone of notes, optional fades at both ends and a root
 * marker, and lets the mouse edit them or play the keys. Mouse handlers choose a mode, DragTo
 * turns the note under the pointer into parameter writes through SetNote, and UpdateViewFromModel
 * copies parameter values into the members that painting reads. m_updating guards that round trip
 * against re-entry. ComputeKeyLayout must run before ComputeRootMarker and NoteAt, since both read
 * m_keys. Key rectangles are measured from below the fading strip, so drawing shifts them down.
 */
#include "rest/widgets/selectors/KeyboardSelector.h"

#include <algorithm>
#include <cmath>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

// The order matters: Create gives these names to untitled parameters by position, and NotePressed
// stands last because its parameter must also end the list.
const std::vector<std::string> kRoleNames{"FirstNote", "LastNote",   "RootNote",
                                          "LowFading", "HighFading", "NotePressed"};

// A small unsigned attribute: the expression's value reduced to its low byte, then checked.
// The required form names the widget before the messages.
uint8_t ReadByte(std::string_view name, const XmlNode& node, const XmlNode* style,
                 const DeclarativeUI::SShared& context, std::optional<uint8_t> defaultValue, int maximum,
                 const std::string& prefix)
{
    const XmlAttribute* attribute = GetAttribute(name, &node, style);
    if (attribute == nullptr)
    {
        if (defaultValue)
            return *defaultValue;
        ThrowRequiredAttribute(name, prefix, TARVEL_SOURCE_FILE_NAME, __LINE__);
    }
    const double value = ArithmeticExpression::Evaluate(ValueOf(*attribute), context.doubleConstants);
    // Only the low byte survives the conversion, so 300 becomes 44 and -1 becomes 255 before the
    // range check sees them.
    const auto byte = static_cast<uint8_t>(static_cast<uint32_t>(TruncateToInt32(value)) & 0xFFu);
    if (byte > maximum)
    {
        std::string message = defaultValue ? std::string() : prefix + ": ";
        message += "attribute " + std::string(name) + " too big: " + std::to_string(byte) + " (max " +
                   std::to_string(maximum) + ")";
        THROW_TARVEL_EXCEPTION(message);
    }
    return byte;
}

juce::Colour Required(std::string_view name, const XmlNode& node, const XmlNode* style,
                      const DeclarativeUI::SShared& context, const std::string& widget)
{
    return TColour::GetRequiredColourAttribute(name, &node, style, context, widget);
}

juce::Colour KeyboardSelectorOptional(std::string_view name, const XmlNode& node, const XmlNode* style,
                                      const DeclarativeUI::SShared& context, juce::Colour fallback)
{
    return TColour::GetColourAttributeOrDefault(name, &node, style, fallback, context);
}

// Offset of a black key's centre from the boundary between its white neighbours, in white-key
// widths.
float BlackOffset(int note)
{
    // Expects a non-negative black note. The shifts are fractions of a white key, so with keys 20
    // pixels wide C# sits 1 pixel left of the boundary.
    switch (note % 12)
    {
    case 1:
        return -0.05f;
    case 3:
        return 0.05f;
    case 6:
        return -0.1f;
    case 8:
        return 0.0f;
    default:
        return 0.1f; // A#
    }
}

} // namespace

struct KeyboardSelector::OwnSignals
{
    // Sends the zone's low and high note; the pair 127, 0 marks the end of a drag and is also sent
    // after the GUI has loaded.
    boost::signals2::signal<void(int, int)> zoneDragged;
    // Sends the root note, or 255 when the drag ends.
    boost::signals2::signal<void(int)> rootDragged;
};

bool KeyboardSelector::IsWhite(int note)
{
    // Adding 12 before the second modulo maps negative notes into the octave too: -1 counts as 11,
    // a white key. GetKeyboardSelectorAttribute asks for -1 when the keyboard has no keys and
    // starts at 0.
    switch (((note % 12) + 12) % 12)
    {
    case 0:
    case 2:
    case 4:
    case 5:
    case 7:
    case 9:
    case 11:
        return true;
    default:
        return false;
    }
}

int KeyboardSelector::WhiteKeyCount(int first, int count)
{
    // Twelve notes in a row hold 7 white keys wherever they start, so only the rest is counted one
    // by one. From note 48, 25 keys give 14 for two octaves plus note 72, which makes 15.
    int white = 7 * (count / 12);
    for (int i = first + 12 * (count / 12); i < first + count; ++i)
        white += IsWhite(i) ? 1 : 0;
    return white;
}

int KeyboardSelector::NoteFromValue(float value)
{
    // Notes are written as note / 127 but read back by 128 with truncation, which returns the same
    // note: 64 / 127 * 128 is about 64.5 and gives 64. At 127 the product is 128 and the clamp
    // brings it back.
    return std::clamp(static_cast<int>(value * 128.0f), 0, 127);
}

KeyboardSelectorAttribute KeyboardSelector::GetKeyboardSelectorAttribute(const rapidxml::xml_node<>& node,
                                                                         const std::string& name,
                                                                         DeclarativeUI::SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& constants = context.doubleConstants;
    KeyboardSelectorAttribute a;
    a.keyCount = ReadByte("nb-keys", node, style, context, std::nullopt, 128, name);
    a.firstKey = ReadByte("first-key", node, style, context, uint8_t{0}, 127, name);
    a.blackHeight = GetFloatAttribute("black-height", &node, style, 0.5f, constants, 1.0f);
    a.blackWidth = GetFloatAttribute("black-width", &node, style, 0.7f, constants, 1.0f);
    a.blackInnerMargin = ReadByte("black-h-reduc", node, style, context, uint8_t{1}, 255, name);
    a.fillBlackNotes = GetBoolAttributeOrDefault("fill-black-notes", &node, style, true, constants);
    a.blackActiveContour = GetBoolAttributeOrDefault("black-active-contour", &node, style, true, constants);
    a.whiteInactive = Required("white-inactive", node, style, context, name);
    a.whiteActive = Required("white-active", node, style, context, name);
    a.blackInactive = Required("black-inactive", node, style, context, name);
    a.blackActive = Required("black-active", node, style, context, name);
    // The required colours must be read first, because missing pressed colours are mixed from
    // them: 70 percent active inside the zone, 30 percent outside it.
    a.whitePressedActive = KeyboardSelectorOptional("white-pressed-active", node, style, context,
                                                    a.whiteInactive.interpolatedWith(a.whiteActive, 0.7f));
    a.whitePressedInactive = KeyboardSelectorOptional("white-pressed-inactive", node, style, context,
                                                      a.whiteInactive.interpolatedWith(a.whiteActive, 0.3f));
    a.blackPressedActive = KeyboardSelectorOptional("black-pressed-active", node, style, context,
                                                    a.blackInactive.interpolatedWith(a.blackActive, 0.7f));
    a.blackPressedInactive = KeyboardSelectorOptional("black-pressed-inactive", node, style, context,
                                                      a.blackInactive.interpolatedWith(a.blackActive, 0.3f));
    // The root defaults swap the two white colours, so the marker stands out from a white key both
    // inside and outside the zone.
    a.rootInactive = KeyboardSelectorOptional("root-inactive", node, style, context, a.whiteActive);
    a.rootActive = KeyboardSelectorOptional("root-active", node, style, context, a.whiteInactive);
    // A fully transparent colour of value 0 means no special C border; DrawWhiteKeys tests for it.
    a.cBorder = KeyboardSelectorOptional("c-border-color", node, style, context, juce::Colour(0u));
    a.fading = KeyboardSelectorOptional("fading-color", node, style, context, juce::Colour(0x00FFFFFFu));
    a.fadingBar = KeyboardSelectorOptional("fading-bar-color", node, style, context, a.fading);
    a.realKeyboard = GetBoolAttributeOrDefault("is-real-kbd", &node, style, false, constants);
    a.hideWhenAllRangeAvailable =
        GetBoolAttributeOrDefault("dontDisplayIfAllRangeAvailable", &node, style, false, constants);
    a.mouseInteraction = GetBoolAttributeOrDefault("selector-mouse-interaction", &node, style, true, constants);
    a.constantSpacedNotes = GetBoolAttributeOrDefault("constant-spaced-notes", &node, style, false, constants);

    const int first = a.firstKey;
    // For 49 keys from note 36 the last key is 84, a C. White keys at both ends mean that a black
    // key has a white neighbour on either side, which the layout trims around it.
    const int last = first + a.keyCount - 1;
    if (!IsWhite(first))
        THROW_TARVEL_EXCEPTION(name + ": first key must be white");
    if (!IsWhite(last))
        THROW_TARVEL_EXCEPTION(name + ": last key must be white");
    if (first + a.keyCount > 128)
        THROW_TARVEL_EXCEPTION(name + ": keys must be in [0,127]");
    return a;
}

std::unique_ptr<KeyboardSelector> KeyboardSelector::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                           DeclarativeUI::SShared& context)
{
    const KeyboardSelectorAttribute attributes = GetKeyboardSelectorAttribute(node, name, context);
    DeclarativeUI::ParamListSpec spec = DeclarativeUI::ParamListSpec::WithParamNames(
        DeclarativeUI::ParamListSpec(DeclarativeUI::GetParametersAttributes(node, name, context, "param")), kRoleNames);
    // Untitled parameters fill the roles in their order.
    if (spec.paramNames.empty())
        for (size_t i = 0; i < spec.paramIds.size() && i < kRoleNames.size(); ++i)
            spec.paramNames.push_back(kRoleNames[i]);
    return std::make_unique<KeyboardSelector>(name, context.parameterControllerGenerator, spec, attributes);
}

KeyboardSelector::KeyboardSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   const DeclarativeUI::ParamListSpec& spec,
                                   const KeyboardSelectorAttribute& attributes)
    : SmartComponent(name)
    , IViewControlledWithParamList(generator, this, DeclarativeUI::ParamListSpec::WithParamNames(spec, kRoleNames))
    , m_attributes(attributes)
    , m_signals(std::make_unique<OwnSignals>())
{
    m_whiteKeyCount = WhiteKeyCount(m_attributes.firstKey, m_attributes.keyCount);
    RegisterSignal("ActiveZoneDragged", &m_signals->zoneDragged);
    RegisterSignal("RootNoteDragged", &m_signals->rootDragged);
    RegisterSlot<void(int, int)>(
        "SetActiveZone", std::function<void(int, int)>([this](int low, int high) { SetActiveZone(low, high); }));
    RegisterSlot<void(int)>("SetActiveNote", std::function<void(int)>([this](int note) { SetActiveZone(note, note); }));
    RegisterSlot<void(const std::string&)>("SetBlackActiveColor",
                                           std::function<void(const std::string&)>([this](const std::string& text) {
                                               m_attributes.blackActive = ColourFromHexText(text);
                                               repaint();
                                           }));
    RegisterSlot<void(const std::string&)>("SetWhiteActiveColor",
                                           std::function<void(const std::string&)>([this](const std::string& text) {
                                               m_attributes.whiteActive = ColourFromHexText(text);
                                               repaint();
                                           }));
    RegisterSlot<void(const std::string&)>("SetAllPressedColor",
                                           std::function<void(const std::string&)>([this](const std::string& text) {
                                               const juce::Colour colour = ColourFromHexText(text);
                                               m_attributes.whitePressedActive = colour;
                                               m_attributes.whitePressedInactive = colour;
                                               m_attributes.blackPressedActive = colour;
                                               m_attributes.blackPressedInactive = colour;
                                               repaint();
                                           }));

    // In real keyboard mode PlayNote writes the pressed parameters without asking whether they are
    // bound, so that is settled here.
    if (m_attributes.realKeyboard && !IsBound(NotePressed))
        THROW_TARVEL_EXCEPTION(name + ": Can't be real kbd if no note linked");
    // The two fades share one strip and limit each other in UpdateViewFromModel, so one alone is
    // refused.
    if (IsBound(LowFading) != IsBound(HighFading))
        THROW_TARVEL_EXCEPTION(name + ": You need to provide both 2 fading parameters or none");
    // The remaining keys use the ids right after this one, so no other role may follow it in the
    // list.
    if (IsBound(NotePressed) && (spec.paramIds.empty() || spec.paramIds.back() != RoleId(NotePressed)))
        THROW_TARVEL_EXCEPTION(name + ": NotePressed must be the last parameter.");
    if (IsBound(NotePressed))
    {
        // One pressed parameter per key, in a run of consecutive ids.
        std::vector<int32_t> keys;
        // With 49 keys and NotePressed at id 100, this adds 101 to 148; id 100 itself belongs to
        // the first key.
        for (int k = 1; k < m_attributes.keyCount; ++k)
            keys.push_back(RoleId(NotePressed) + k);
        Init(keys);
    }
    m_fadeFraction = HasFading() ? 0.2f : 0.0f;
}

// Defined here because OwnSignals is complete only in this file, and m_signals needs the full type
// to delete it.
KeyboardSelector::~KeyboardSelector() = default;

float KeyboardSelector::KeyHeight() const
{
    return (1.0f - m_fadeFraction) * static_cast<float>(getHeight());
}

// ---------------------------------------------------------------------------------------------
// Layout

void KeyboardSelector::ComputeKeyLayout()
{
    // Both arrays are indexed by note number, and notes off the keyboard keep empty rectangles.
    // m_keys holds the drawn areas, where black keys overlap white ones; m_hits starts with the
    // same areas, and its white keys are then cut back around the black ones.
    const int first = m_attributes.firstKey;
    const int count = m_attributes.keyCount;
    const float width = static_cast<float>(getWidth());
    const float keyHeight = KeyHeight();
    m_keys.fill({});
    m_hits.fill({});
    if (count == 0)
        return;
    if (m_attributes.constantSpacedNotes)
    {
        const float step = width / static_cast<float>(count);
        for (int k = 0; k < count; ++k)
        {
            const auto i = static_cast<size_t>(first + k);
            m_keys[i] = juce::Rectangle<float>(static_cast<float>(k) * step, 0.0f, step, keyHeight)
                            .getSmallestIntegerContainer();
            m_hits[i] = m_keys[i];
        }
        return;
    }
    const float a = width / static_cast<float>(std::max(1, m_whiteKeyCount));
    int whiteIndex = 0;
    int previousWhite = -1;
    for (int note = first; note < first + count; ++note)
    {
        if (!IsWhite(note))
            continue;
        // With a = 20 the first key spans 0 to 19 and the second is computed as 20 to 39; setLeft
        // then pulls its left edge back to 19.
        auto key = juce::Rectangle<float>(static_cast<float>(whiteIndex) * a, 0.0f, a - 1.0f, keyHeight)
                       .getSmallestIntegerContainer();
        // No gaps: each white key starts where the previous one ends, keeping its own right edge.
        if (previousWhite >= 0)
            key.setLeft(m_keys[static_cast<size_t>(previousWhite)].getRight());
        m_keys[static_cast<size_t>(note)] = key;
        m_hits[static_cast<size_t>(note)] = key;
        previousWhite = note;
        ++whiteIndex;
    }
    const int blackWidth = static_cast<int>(a * m_attributes.blackWidth);
    // Black keys need a second pass, because each one trims the hit areas of the white keys on
    // both sides, and those must exist by now.
    whiteIndex = 0;
    for (int note = first; note < first + count; ++note)
    {
        if (IsWhite(note))
        {
            ++whiteIndex;
            continue;
        }
        // The boundary between the neighbours lies after the white keys counted so far.
        const float centre = static_cast<float>(whiteIndex) * a + BlackOffset(note) * a;
        // For C# as the second key with a = 20, the boundary is at 20 and the centre at 19; a
        // black width of 10 then covers 14 to 24.
        const auto black = juce::Rectangle<float>(centre - static_cast<float>(blackWidth) / 2.0f, 0.0f,
                                                  static_cast<float>(blackWidth), keyHeight * m_attributes.blackHeight)
                               .getSmallestIntegerContainer();
        m_keys[static_cast<size_t>(note)] = black;
        m_hits[static_cast<size_t>(note)] = black;
        if (note > first)
        {
            auto& before = m_hits[static_cast<size_t>(note - 1)];
            before.setWidth(std::max(0, black.getX() - 1 - before.getX()));
        }
        if (note < LastKey())
        {
            auto& after = m_hits[static_cast<size_t>(note + 1)];
            // setX keeps the width and so moves the right edge too; the edge is saved first to
            // restore it.
            const int right = after.getRight();
            after.setX(black.getRight() + 1);
            after.setWidth(std::max(0, right - after.getX()));
        }
    }
}

void KeyboardSelector::ComputeRootMarker()
{
    // An empty rectangle means there is no marker, and DrawRootMarker then draws nothing.
    m_rootMarker = {};
    if (!IsBound(RootNote) || !InRange(m_root))
        return;
    const float width = static_cast<float>(getWidth());
    const float keyHeight = KeyHeight();
    const float markerWidth = 0.7f * width / static_cast<float>(std::max(1, m_whiteKeyCount));
    const float markerHeight = 0.15f * keyHeight;
    const juce::Rectangle<int>& key = m_keys[static_cast<size_t>(m_root)];
    float centre = static_cast<float>(key.getCentreX());
    if (IsWhite(m_root) && m_attributes.blackHeight > 0.5f)
    {
        // Below the black keys: centred on the white key's visible part.
        const float left = m_root > m_attributes.firstKey
                               ? static_cast<float>(m_keys[static_cast<size_t>(m_root - 1)].getRight())
                               : 0.0f;
        const float right =
            m_root < LastKey() ? static_cast<float>(m_keys[static_cast<size_t>(m_root + 1)].getX()) : width;
        centre = (left + right) / 2.0f;
    }
    const float bh = m_attributes.blackHeight;
    // With tall black keys the marker sits halfway down beside them, otherwise midway through the
    // part of the white key below them. With a key height of 100 and no fading, a black height of
    // 0.6 gives (60 - 15) / 2 = 22.5, and 0.5 gives (50 - 15) / 2 + 50 = 67.5.
    const float y = bh > 0.5f ? (m_fadeFraction * keyHeight + bh * keyHeight - markerHeight) / 2.0f
                              : ((1.0f - bh) * keyHeight - markerHeight) / 2.0f + bh * keyHeight;
    // The keys lie below the fading strip.
    const int strip = static_cast<int>(m_fadeFraction * static_cast<float>(getHeight()));
    m_rootMarker = juce::Rectangle<float>(centre - markerWidth / 2.0f, y, markerWidth, markerHeight)
                       .getSmallestIntegerContainer()
                       .translated(0, strip);
}

void KeyboardSelector::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    ComputeKeyLayout();
    ComputeRootMarker();
    repaint();
}

int KeyboardSelector::NoteAt(int x) const
{
    // Only x counts, so a black key's column belongs to it right down to the bottom edge.
    const int first = m_attributes.firstKey;
    const int count = m_attributes.keyCount;
    if (count == 0)
        return first;
    // The right edges grow with the note: the first key whose right edge is at or right of x.
    int low = first;
    int high = first + count; // one past the last key
    while (low < high)
    {
        const int middle = (low + high) / 2;
        if (m_keys[static_cast<size_t>(middle)].getRight() >= x)
            high = middle;
        else
            low = middle + 1;
    }
    // Right of the last key the result is the next note, capped at 127, so a zone end can be
    // dragged just beyond the keyboard.
    if (low > LastKey())
        return std::min(first + count, 127);
    // The search stops at the white key although the next black key may already cover x. With C at
    // 0 to 19 and C# at 14 to 24, x = 16 finds C and is corrected to C#.
    if (IsWhite(low) && low < LastKey() && m_keys[static_cast<size_t>(low + 1)].getX() < x)
        return low + 1;
    return low;
}

// ---------------------------------------------------------------------------------------------
// Parameters

int KeyboardSelector::RoleNote(Role role)
{
    return NoteFromValue(GetParameterController(RoleId(role)).GetNormalizedValue());
}

void KeyboardSelector::SetActiveZone(int low, int high)
{
    // Only the low byte counts, and an end above 127 becomes the matching end of the empty zone:
    // SetActiveNote with -1 turns into 255 twice and yields 127 to 0.
    low &= 0xFF;
    high &= 0xFF;
    m_zoneLow = low >= 128 ? 127 : low;
    m_zoneHigh = high >= 128 ? 0 : high;
    // The zone is set as a whole: the two writes must not correct each other on the way (127
    // to 0 is the empty zone, not a zone to repair).
    const int32_t previous = m_updating;
    // UpdateViewFromModel reads -2 as a sign that both ends are being set, and then leaves the
    // opposite end alone.
    m_updating = -2;
    if (IsBound(FirstNote))
        SetParamValue(RoleId(FirstNote), static_cast<float>(m_zoneLow) / 127.0f, true);
    if (IsBound(LastNote))
        SetParamValue(RoleId(LastNote), static_cast<float>(m_zoneHigh) / 127.0f, true);
    m_updating = previous;
    repaint();
}

void KeyboardSelector::ShowRole(Role role)
{
    if (IsBound(role))
        UpdateViewFromModel(RoleId(role));
}

void KeyboardSelector::UpdateViewFromModel(int32_t id)
{
    // The second test stops a write made below from running this method again for the id it is
    // already handling.
    if (id == -1 || id == m_updating)
        return;
    // This must be read before m_updating is overwritten with the id.
    const bool settingZone = m_updating == -2;
    const int32_t previous = m_updating;
    m_updating = id;
    const float v = GetParameterController(id).GetNormalizedValue();
    // Fades are stored as lengths from the zone's ends: a zone from 36 to 84 with both fades at 12
    // has its low fade end at 48 and its high fade start at 72. An unbound first or last note
    // counts as 0 or 128, so the two ends cannot cross.
    const int lo = IsBound(FirstNote) ? RoleNote(FirstNote) : 0;
    const int hi = IsBound(LastNote) ? RoleNote(LastNote) : 128;
    const int lowFadeEnd = IsBound(LowFading) ? lo + RoleNote(LowFading) : 0;
    const int highFadeStart = IsBound(HighFading) ? hi - RoleNote(HighFading) : 128;
    if (id == RoleId(FirstNote))
    {
        m_zoneLow = lo;
        // Crossing ends push each other: raising the first note to 70 over a last note of 60 moves
        // the last note to 70 as well.
        if (hi < lo && !settingZone)
            SetParamValue(RoleId(LastNote), v, true);
        // Fade positions hang on the zone's ends, so both have to be worked out again.
        ShowRole(LowFading);
        ShowRole(HighFading);
    }
    else if (id == RoleId(LastNote))
    {
        m_zoneHigh = hi;
        if (hi < lo && !settingZone)
            SetParamValue(RoleId(FirstNote), v, true);
        ShowRole(HighFading);
        ShowRole(LowFading);
    }
    else if (id == RoleId(RootNote))
    {
        m_root = NoteFromValue(v);
        ComputeRootMarker();
    }
    else if (id == RoleId(LowFading))
    {
        m_lowFadeEnd = lowFadeEnd;
        // The fades must not overlap. In a zone from 40 to 60 with a high fade of 5, a low fade of
        // 20 would end at 60, so it stops at 55 and the parameter becomes 15 / 127.
        if (highFadeStart < lowFadeEnd)
        {
            m_lowFadeEnd = highFadeStart;
            SetParamValue(id, static_cast<float>(highFadeStart - lo) / 127.0f, false);
        }
        // A high fade longer than the zone starts below it, which would leave the low fade a
        // negative length; the low fade is then set to none.
        if (m_lowFadeEnd < lo)
        {
            m_lowFadeEnd = m_zoneLow;
            SetParamValue(id, 0.0f, false);
        }
    }
    else if (id == RoleId(HighFading))
    {
        m_highFadeStart = highFadeStart;
        // The mirror case: with a low fade end of 55 in a zone up to 60, a high fade of 10 starts
        // at 55 instead of 50 and its parameter becomes 5 / 127.
        if (highFadeStart < lowFadeEnd)
        {
            m_highFadeStart = lowFadeEnd;
            SetParamValue(id, static_cast<float>(hi - lowFadeEnd) / 127.0f, false);
        }
        if (hi < m_highFadeStart)
        {
            m_highFadeStart = m_zoneHigh;
            SetParamValue(id, 0.0f, false);
        }
    }
    else if (IsBound(NotePressed))
    {
        // An id that fits no other role is taken as a pressed key. With NotePressed at 100 and the
        // first key at 36, id 103 is note 39.
        const int key = m_attributes.firstKey + (id - RoleId(NotePressed));
        if (key >= 0 && key < 128)
            m_pressed.set(static_cast<size_t>(key), v > 0.0f);
    }
    m_updating = previous;
    repaint();
}

void KeyboardSelector::EmitZoneDragged(int low, int high)
{
    m_signals->zoneDragged(low, high);
}

void KeyboardSelector::EmitRootDragged(int root)
{
    m_signals->rootDragged(root);
}

void KeyboardSelector::SetNote(Role role, int note, bool dragging)
{
    if (!IsBound(role))
        return;
    const float value = static_cast<float>(note) / 127.0f;
    // An unchanged note is not written again. During a drag it also sends no signal, because many
    // drag events can arrive while the pointer is still on the same note.
    if (value != GetParameterController(RoleId(role)).GetNormalizedValue())
        SetParamValue(RoleId(role), value, true);
    else if (dragging)
        return;
    // The signals carry the members rather than the requested note, so a correction made in
    // UpdateViewFromModel is included.
    if (role == FirstNote || role == LastNote)
        EmitZoneDragged(m_zoneLow, m_zoneHigh);
    else if (role == RootNote)
        EmitRootDragged(m_root);
}

void KeyboardSelector::SetPressedParam(int note, float value)
{
    if (note == kNone || !InRange(note))
        return;
    SetParamValue(RoleId(NotePressed) + (note - m_attributes.firstKey), value, true);
}

void KeyboardSelector::PlayNote(int note)
{
    if (note == m_heldNote)
        return;
    // The old note is released before the new one is pressed, so the mouse holds at most one key;
    // sliding off the keyboard leaves kNone.
    SetPressedParam(m_heldNote, 0.0f);
    m_heldNote = InRange(note) ? note : kNone;
    SetPressedParam(m_heldNote, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Mouse

void KeyboardSelector::ChooseMode(int x, int y, int note)
{
    // The order of the tests is the priority: the marker, with 5 pixels of margin around it, wins
    // over the strip and the keys.
    if (IsBound(RootNote) && m_rootMarker.expanded(5).contains(x, y))
    {
        m_mode = ModeRoot;
        return;
    }
    const bool keyArea = !HasFading() || static_cast<float>(y) >= m_fadeFraction * static_cast<float>(getHeight());
    if (!keyArea)
    {
        // Fade positions may lie off the keyboard, where m_keys is empty, so they are clamped to
        // its first and last key.
        const auto clampNote = [this](int n) {
            return std::clamp(n, static_cast<int>(m_attributes.firstKey), LastKey());
        };
        const int left = m_keys[static_cast<size_t>(clampNote(m_lowFadeEnd))].getX();
        const int right = m_keys[static_cast<size_t>(clampNote(m_highFadeStart))].getRight();
        m_mode = std::abs(x - left) < std::abs(x - right) ? ModeLowFade : ModeHighFade;
        return;
    }
    if (note < m_zoneLow)
    {
        m_mode = ModeZoneLow;
        return;
    }
    if (note > m_zoneHigh)
    {
        m_mode = ModeZoneHigh;
        return;
    }
    // In a wide zone the 7 notes at each end grab that end and the middle moves the whole zone:
    // for 40 to 80, note 45 takes the low end, 60 the zone and 75 the high end. In a short zone
    // thirds decide: for 40 to 46 third is 2, so 40 to 42 take the low end, 43 the zone and 44 to
    // 46 the high end.
    const int m = std::max(m_zoneLow, static_cast<int>(m_attributes.firstKey));
    const int e = std::min(m_zoneHigh, m_attributes.firstKey + m_attributes.keyCount);
    const int third = (m_zoneHigh - m_zoneLow) / 3;
    if (note - m > 6)
        m_mode = e - note < 7 ? ModeZoneHigh : ModeZone;
    else if (e - note > 6 || third >= note - m_zoneLow)
        m_mode = ModeZoneLow;
    else if (third < m_zoneHigh - note)
        m_mode = ModeZone;
    else
        m_mode = ModeZoneHigh;
}

void KeyboardSelector::DragTo(int note)
{
    switch (m_mode)
    {
    case ModeZone:
    {
        // The press itself passes through here before mouseDown sets the flag, so a plain click
        // moves nothing.
        if (!m_zoneDragStarted)
            return;
        if (!m_lastDragNote)
        {
            m_lastDragNote = note;
            return;
        }
        int delta = note - *m_lastDragNote;
        if (delta == 0)
            return;
        // Clamping the travel rather than the ends keeps the zone's width: a zone from 10 to 20
        // dragged by -15 moves by -10, to 0 and 10.
        delta = delta < 0 ? std::max(delta, -m_zoneLow) : std::min(delta, 127 - m_zoneHigh);
        // Both ends are worked out before the first write, because writing the first note can
        // change m_zoneLow and push m_zoneHigh.
        const int low = m_zoneLow + delta;
        const int high = m_zoneHigh + delta;
        SetNote(FirstNote, low, true);
        SetNote(LastNote, high, true);
        m_lastDragNote = note;
        return;
    }
    case ModeZoneLow:
        SetNote(FirstNote, note, true);
        return;
    case ModeZoneHigh:
        SetNote(LastNote, note, true);
        return;
    case ModeRoot:
        SetNote(RootNote, note, true);
        return;
    case ModeLowFade:
        // A fade is a length, so the zone's end is subtracted from the note, and a pointer outside
        // that end gives 0.
        if (IsBound(LowFading))
            SetNote(LowFading, note > m_zoneLow ? note - m_zoneLow : 0, true);
        return;
    case ModeHighFade:
        if (IsBound(HighFading))
            SetNote(HighFading, note < m_zoneHigh ? m_zoneHigh - note : 0, true);
        return;
    default:
        return;
    }
}

void KeyboardSelector::Hover(const juce::MouseEvent& e, bool dragging)
{
    const int x = e.getPosition().x;
    const int y = e.getPosition().y;
    const int note = NoteAt(x);
    const int32_t before = m_mode;
    // A drag keeps the mode chosen at the press, even when the pointer crosses other targets.
    if (!dragging)
        ChooseMode(x, y, note);
    switch (m_mode)
    {
    case ModeZoneLow:
    case ModeLowFade:
        setMouseCursor(juce::MouseCursor::RightEdgeResizeCursor);
        break;
    case ModeZoneHigh:
    case ModeHighFade:
        setMouseCursor(juce::MouseCursor::LeftEdgeResizeCursor);
        break;
    case ModeRoot:
        setMouseCursor(juce::MouseCursor::DraggingHandCursor);
        break;
    default:
        setMouseCursor(juce::MouseCursor::UpDownLeftRightResizeCursor);
        break;
    }
    // mouseDown sets m_buttonDown before calling this, so the press alone already moves the chosen
    // end or marker to the note.
    if (m_buttonDown)
        DragTo(note);
    const auto isFade = [](int32_t mode) { return mode == ModeLowFade || mode == ModeHighFade; };
    // Among the modes only the fade ones change the picture, since DrawFading lightens its bar for
    // them.
    if (before != m_mode && (isFade(before) || isFade(m_mode)))
        repaint();
}

void KeyboardSelector::mouseDown(const juce::MouseEvent& e)
{
    m_buttonDown = true;
    if (m_attributes.realKeyboard)
        PlayNote(NoteAt(e.getPosition().x));
    else if (m_attributes.mouseInteraction)
    {
        Hover(e, false);
        if (m_mode == ModeZone)
        {
            m_zoneDragStarted = true;
            // The drag moves the zone by the notes travelled from here.
            m_lastDragNote = NoteAt(e.getPosition().x);
        }
    }
    SmartComponent::mouseDown(e);
}

void KeyboardSelector::mouseMove(const juce::MouseEvent& e)
{
    if (!m_attributes.realKeyboard && m_attributes.mouseInteraction)
        Hover(e, false);
    SmartComponent::mouseMove(e);
}

void KeyboardSelector::mouseExit(const juce::MouseEvent& e)
{
    m_mode = ModeZone;
    repaint();
    SmartComponent::mouseExit(e);
}

void KeyboardSelector::mouseDrag(const juce::MouseEvent& e)
{
    if (m_attributes.realKeyboard)
        PlayNote(NoteAt(e.getPosition().x));
    else if (m_attributes.mouseInteraction)
        Hover(e, true);
    SmartComponent::mouseDrag(e);
}

void KeyboardSelector::mouseUp(const juce::MouseEvent&)
{
    m_buttonDown = false;
    if (m_attributes.realKeyboard)
    {
        SetPressedParam(m_heldNote, 0.0f);
        m_heldNote = kNone;
        return;
    }
    if (m_mode == ModeZoneLow || m_mode == ModeZoneHigh)
        EmitZoneDragged(127, 0);
    else if (m_mode == ModeRoot)
        EmitRootDragged(255);
    else if (m_mode == ModeZone)
    {
        m_zoneDragStarted = false;
        m_lastDragNote.reset();
        EmitZoneDragged(127, 0);
    }
}

void KeyboardSelector::InitAfterAllGUILoaded()
{
    EmitZoneDragged(127, 0);
}

// ---------------------------------------------------------------------------------------------
// Painting

juce::Colour KeyboardSelector::WhiteColour(int note) const
{
    const bool zone = InZone(note);
    if (IsPressed(note))
        return zone ? m_attributes.whitePressedActive : m_attributes.whitePressedInactive;
    return zone ? m_attributes.whiteActive : m_attributes.whiteInactive;
}

juce::Colour KeyboardSelector::BlackColour(int note) const
{
    const bool zone = InZone(note);
    if (IsPressed(note))
        return zone ? m_attributes.blackPressedActive : m_attributes.blackPressedInactive;
    return zone ? m_attributes.blackActive : m_attributes.blackInactive;
}

void KeyboardSelector::PaintDrawables(juce::Graphics& g)
{
    SmartComponent::PaintDrawables(g);
    if (m_attributes.hideWhenAllRangeAvailable && m_zoneLow <= m_attributes.firstKey &&
        m_zoneHigh >= m_attributes.firstKey + m_attributes.keyCount)
        return;
    const int strip = static_cast<int>(m_fadeFraction * static_cast<float>(getHeight()));
    {
        // The origin moves below the fading strip for the keys only. Restoring the state gives
        // DrawFading and DrawRootMarker component coordinates again and drops the areas that the
        // keys cut out of the clip region.
        juce::Graphics::ScopedSaveState state(g);
        g.setOrigin(0, strip);
        g.excludeClipRegion({0, -2, getWidth(), 2});
        // Black keys come first: each one cuts its area out of the clip region, so the white keys
        // fill only what is left.
        DrawBlackKeys(g);
        DrawWhiteKeys(g);
    }
    if (HasFading())
        DrawFading(g);
    DrawRootMarker(g);
}

void KeyboardSelector::DrawBlackKeys(juce::Graphics& g)
{
    for (int note = m_attributes.firstKey; note <= LastKey(); ++note)
    {
        if (IsWhite(note))
            continue;
        const juce::Rectangle<int> key = m_keys[static_cast<size_t>(note)];
        const bool zone = InZone(note);
        if (m_attributes.fillBlackNotes)
        {
            g.setColour(BlackColour(note));
            g.fillRect(key);
        }
        else
        {
            g.setColour(zone ? m_attributes.blackActive : m_attributes.blackInactive);
            g.drawRect(key, 1);
            const int margin = m_attributes.blackInnerMargin;
            // The margin can be as large as 255 pixels, so the height is kept from going negative;
            // a key 50 pixels high with a margin of 1 leaves 48.
            const juce::Rectangle<int> inside(key.getX() + 1, key.getY() + margin, std::max(0, key.getWidth() - 2),
                                              std::max(0, key.getHeight() - 2 * margin));
            g.setColour(IsPressed(note) ? (zone ? m_attributes.whitePressedActive : m_attributes.whitePressedInactive)
                                        : (zone ? m_attributes.whiteActive : m_attributes.whiteInactive));
            g.fillRect(inside);
        }
        // The zone's end keys, when black, get a frame in the zone colour.
        if (m_attributes.blackActiveContour && (note == m_zoneLow || note == m_zoneHigh) && zone)
        {
            g.setColour(m_attributes.whiteActive);
            g.drawRect(key.expanded(1, 0), 1);
        }
        g.excludeClipRegion(key.expanded(0, 1));
    }
}

void KeyboardSelector::DrawWhiteKeys(juce::Graphics& g)
{
    const int keyHeight = static_cast<int>(KeyHeight());
    // The zone's top and bottom lines first, kept from everything drawn after them.
    for (int note = m_attributes.firstKey; note <= LastKey(); ++note)
    {
        if (!IsWhite(note) || !InZone(note))
            continue;
        const juce::Rectangle<int> key = m_keys[static_cast<size_t>(note)];
        const juce::Rectangle<int> top(key.getX(), 0, key.getWidth(), 1);
        const juce::Rectangle<int> bottom(key.getX(), keyHeight - 1, key.getWidth(), 1);
        g.setColour(m_attributes.blackActive);
        g.fillRect(top);
        g.fillRect(bottom);
        g.excludeClipRegion(top);
        g.excludeClipRegion(bottom);
    }
    for (int note = m_attributes.firstKey; note <= LastKey(); ++note)
    {
        if (!IsWhite(note))
            continue;
        const juce::Rectangle<int> key = m_keys[static_cast<size_t>(note)];
        g.setColour(WhiteColour(note));
        g.fillRect(key.getX() + 1, key.getY(), key.getWidth() - 1, key.getHeight());
        juce::Colour border;
        // A key draws only its left border here, so the key after the zone uses the active colour
        // too: a zone ending at 64 is closed by the line at the left of 65. A C border colour,
        // when set, takes precedence over both.
        if (note % 12 == 0 && m_attributes.cBorder.getARGB() != 0)
            border = m_attributes.cBorder;
        else
            border = InZone(note) || InZone(note - 1) ? m_attributes.blackActive : m_attributes.blackInactive;
        g.setColour(border);
        g.fillRect(key.getX(), key.getY(), 1, key.getHeight());
    }
    // The last key has no right neighbour to draw its closing line, so it is added here.
    g.setColour(InZone(LastKey()) ? m_attributes.blackActive : m_attributes.blackInactive);
    g.fillRect(getWidth() - 1, 0, 1, keyHeight);
    g.setColour(m_attributes.blackInactive);
    // These lines cross the full width, but the zone's own lines survive because they were cut out
    // of the clip region above.
    g.fillRect(0, 0, getWidth(), 1);
    g.fillRect(0, keyHeight - 1, getWidth(), 1);
}

void KeyboardSelector::DrawFading(juce::Graphics& g)
{
    const int first = m_attributes.firstKey;
    const int last = LastKey();
    const auto key = [this, first, last](int note) {
        return m_keys[static_cast<size_t>(std::clamp(note, first, last))];
    };
    // Adjacent white keys such as E and F have no black key between them, so the edges of the
    // ramps are then taken from the neighbour's rectangle.
    const auto whiteBefore = [&](int note) { return IsWhite(note) && note > first && IsWhite(note - 1); };
    const auto whiteAfter = [&](int note) { return IsWhite(note) && note < last && IsWhite(note + 1); };
    const float strip = static_cast<float>(static_cast<int>(m_fadeFraction * static_cast<float>(getHeight())));
    const float height = static_cast<float>(getHeight());

    const int low = std::clamp(m_zoneLow, first, last);
    const int lowFade = std::clamp(m_lowFadeEnd, first, last);
    float xs = static_cast<float>(key(low).getX());
    if (!IsWhite(low))
        xs -= 1.0f;
    else if (whiteBefore(low))
        xs = static_cast<float>(key(low - 1).getRight() + 1);
    float xf = static_cast<float>(key(lowFade).getX());
    if (whiteBefore(lowFade))
        xf = static_cast<float>(key(lowFade - 1).getRight());

    const int high = std::clamp(m_zoneHigh, first, last);
    const int highFade = std::clamp(m_highFadeStart, first, last);
    float xh = static_cast<float>(key(highFade).getRight());
    if (whiteAfter(highFade))
        xh = static_cast<float>(key(highFade + 1).getX());
    float xe = static_cast<float>(key(high).getRight() + 1);
    if (whiteAfter(high))
        xe = static_cast<float>(key(high + 1).getX() - 1);

    g.setColour(m_attributes.fading);
    if (m_zoneLow != m_lowFadeEnd)
    {
        juce::Path ramp;
        // The ramp has its full height at the zone's end and shrinks to nothing where the fade
        // stops: with strip 20 and height 100 it reaches from 20 to 100 at xs and narrows to a
        // point at 20 at xf.
        ramp.addTriangle(xs, strip, xf, strip, xs, height);
        g.fillPath(ramp);
    }
    if (m_highFadeStart != m_zoneHigh)
    {
        juce::Path ramp;
        ramp.addTriangle(xh, strip, xe, strip, xe, height);
        g.fillPath(ramp);
    }
    juce::Colour bar = m_attributes.fadingBar;
    if (m_mode == ModeLowFade || m_mode == ModeHighFade)
        bar = bar.interpolatedWith(juce::Colour(0xFFFFFFFFu), 0.2f);
    g.setColour(bar);
    g.fillRect(juce::Rectangle<float>(xf, 0.0f, xh - xf, strip - 1.0f));
}

void KeyboardSelector::DrawRootMarker(juce::Graphics& g)
{
    if (m_rootMarker.isEmpty() || !InRange(m_root))
        return;
    const int strip = static_cast<int>(m_fadeFraction * static_cast<float>(getHeight()));
    const auto keyOnScreen = [this, strip](int note) { return m_keys[static_cast<size_t>(note)].translated(0, strip); };
    // Each neighbouring key colours the part of the marker over it; a black key decides where it
    // covers a white one.
    for (int note = m_root - 1; note <= m_root + 1; ++note)
    {
        if (!InRange(note))
            continue;
        // A marker can reach over the neighbours of its key. White rectangles run on under the
        // black keys, so that overlap is subtracted, and what remains is coloured by whether its
        // own key lies in the zone.
        juce::RectangleList<int> part(m_rootMarker.getIntersection(keyOnScreen(note)));
        if (IsWhite(note))
            for (const int neighbour : {note - 1, note + 1})
                if (InRange(neighbour) && !IsWhite(neighbour))
                    part.subtract(keyOnScreen(neighbour));
        g.setColour(InZone(note) ? m_attributes.rootActive : m_attributes.rootInactive);
        g.fillRectList(part);
    }
}

} // namespace Tarvel::JuceTarvelLib
