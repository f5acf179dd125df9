/*
 * Draws a keyboard in a single component and turns mouse gestures into velocities on a run of
 * parameters. Two index spaces run through the code: a position counts the shown keys from the
 * left, an index counts parameters, and index = position + m_startOffset. m_extents and m_pressed
 * go by position, m_ids and m_held by index. LayoutKeys fills the extents that painting and hit
 * testing read, so it has to run again whenever the size or the offset changes. The mouse handlers
 * only write parameters; the pressed look comes back through UpdateViewFromModel.
 */
#include "rest/widgets/keyboards/SoftKeyboard.h"

#include <algorithm>

#include "CException.h"
#include "CLog.h"
#include "DecimalText.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TarvelImageManager.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// The callers dereference the result without a null test, so this relies on ThrowRequiredAttribute
// not returning.
const XmlAttribute* Required(const XmlNode& node, std::string_view name)
{
    const XmlAttribute* attribute = FindAttribute(node, name);
    if (attribute == nullptr)
        ThrowRequiredAttribute(name, {}, "jucetarvellib/src/widgets/SoftKeyboard", __LINE__);
    return attribute;
}

// Parses the attribute text directly as a decimal, whereas the optional numbers in Create go
// through GetDoubleAttribute, which is also given the context's constants.
int RequiredInt(const XmlNode& node, std::string_view name)
{
    return DecimalToInt32(ValueOf(*Required(node, name)));
}

// The order is shared with the path arrays: the constructor stores paths[i] under kImages[i], and
// Create fills the same four slots from its attribute names. Reordering one list alone would swap
// pictures between key states.
constexpr const char* kImages[4] = {"WhitePressed", "WhiteReleased", "BlackPressed", "BlackReleased"};

} // namespace

std::unique_ptr<SoftKeyboard> SoftKeyboard::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                   DeclarativeUI::SShared& context)
{
    Settings s;
    s.keyCount = RequiredInt(node, "nb-keys");
    // The number of bound parameters may differ from the number of drawn keys and defaults to it.
    // A key whose index is at or past this number is still drawn, but IsPlayable refuses it.
    const int handled = TruncateToInt32(
        GetDoubleAttribute("nb-keys-handled", &node, nullptr, s.keyCount, context.doubleConstants, 1e9));
    s.firstMidiNote = RequiredInt(node, "first-midi-note");
    // The first active note cannot lie below the first note: with first-midi-note 36, a given 24
    // becomes 36 and a given 48 stays 48.
    s.firstActiveNote = s.firstMidiNote;
    if (const XmlAttribute* active = FindAttribute(node, "first-active-midi-note"))
        s.firstActiveNote = std::max(s.firstMidiNote, DecimalToInt32(ValueOf(*active)));
    s.startNoteOffset =
        TruncateToInt32(GetDoubleAttribute("start-note-offset", &node, nullptr, 0.0, context.doubleConstants, 1e9));
    s.whiteMargin = RequiredInt(node, "white-margin");
    std::string* paths[4] = {&s.whitePressed, &s.whiteReleased, &s.blackPressed, &s.blackReleased};
    const char* attributes[4] = {"white-pressed", "white-released", "black-pressed", "black-released"};
    for (int i = 0; i < 4; ++i)
        *paths[i] = context.ExpandConstants(std::string(ValueOf(*Required(node, attributes[i]))));
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, name, context, "param");
    // The ids form one unbroken run from the base id. UpdateViewFromModel depends on this, since
    // it recovers a key's index by subtracting the first id. A negative count gives an empty list.
    std::vector<int32_t> ids;
    for (int i = 0; i < std::max(0, handled); ++i)
        ids.push_back(params.paramId + i);
    return std::make_unique<SoftKeyboard>(name, s, ids, context.parameterControllerGenerator);
}

SoftKeyboard::SoftKeyboard(const std::string& name, const Settings& settings, const std::vector<int32_t>& paramIds,
                           DeclarativeUI::IParameterControllerGenerator* generator)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , m_ids(paramIds)
    , m_settings(settings)
    , m_startOffset(settings.startNoteOffset)
{
    // White keys are counted over the notes from firstMidiNote, without the start offset: 25 keys
    // from note 36 give 15 white and 10 black. LayoutKeys divides the width by this count.
    const int count = std::max(0, settings.keyCount);
    for (int note = settings.firstMidiNote; note < settings.firstMidiNote + count; ++note)
        m_whiteCount += IsWhiteNote(note) ? 1 : 0;
    m_blackCount = count - m_whiteCount;
    m_pressed.assign(static_cast<size_t>(count), false);
    m_extents.assign(static_cast<size_t>(count), {0, 0});
    const std::string* paths[4] = {&settings.whitePressed, &settings.whiteReleased, &settings.blackPressed,
                                   &settings.blackReleased};
    // A picture that fails to load stops construction here, so no keyboard exists with one of its
    // four pictures missing.
    for (int i = 0; i < 4; ++i)
        if (!SetImageAttribute(kImages[i], *paths[i], true) || !GetImageAttribute(kImages[i]).isValid())
            THROW_TARVEL_EXCEPTION("Can't find image " + *paths[i] + " for soft-keyboard " + name);
    RegisterSlot<void(int)>("SetStartNoteOffset", std::function<void(int)>([this](int v) { SetStartNoteOffset(v); }));
}

// The offset takes part, so sliding the window can change a position's colour: with first note 36,
// position 1 is note 37 (black) at offset 0 and note 38 (white) at offset 1.
bool SoftKeyboard::IsBlackPosition(int position) const
{
    return !IsWhiteNote(m_settings.firstMidiNote + m_startOffset + position);
}

void SoftKeyboard::UpdateAfterChildrenLoading()
{
    // The width at load time becomes the reference for the white margin. LayoutKeys multiplies the
    // margin by this scale and the current width, so the gap between white keys grows and shrinks
    // with the keyboard.
    m_marginScale = getWidth() > 0 ? 1.0f / static_cast<float>(getWidth()) : 1.0f;
    SmartComponent::UpdateChildrenLayout();
    LayoutKeys();
}

void SoftKeyboard::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    LayoutKeys();
}

// White keys share the width equally, and each black key is then placed relative to the white key
// on its right. Extents are cleared first because not every position receives one: a black key in
// the last position has no white key after it, keeps {0, 0}, and is neither drawn nor hit.
void SoftKeyboard::LayoutKeys()
{
    const juce::Image white = GetImageAttribute("WhiteReleased");
    const juce::Image black = GetImageAttribute("BlackReleased");
    const int width = getWidth();
    std::fill(m_extents.begin(), m_extents.end(), std::pair{0, 0});
    // Without a white key or a width there is nothing to divide among keys: no key is laid out.
    if (m_whiteCount <= 0 || width <= 0 || !white.isValid() || white.getWidth() <= 0 || white.getHeight() <= 0)
    {
        m_blackHeight = 0;
        repaint();
        return;
    }
    // Black keys keep the height ratio of the two released pictures: a 60 pixel black picture
    // beside a 100 pixel white one gives 120 in a keyboard 200 high.
    m_blackHeight = static_cast<int>(static_cast<float>(getHeight()) * static_cast<float>(black.getHeight()) /
                                     static_cast<float>(white.getHeight()));
    const float w = static_cast<float>(width) / static_cast<float>(m_whiteCount);
    const int b = static_cast<int>(static_cast<float>(black.getWidth()) * w / static_cast<float>(white.getWidth()));
    const int m =
        static_cast<int>(static_cast<float>(m_settings.whiteMargin) * m_marginScale * static_cast<float>(width));
    int whiteIndex = 0;
    for (int i = 0; i < static_cast<int>(m_extents.size()); ++i)
    {
        if (IsBlackPosition(i))
            continue;
        auto& extent = m_extents[static_cast<size_t>(i)];
        // Both edges are computed from the white index and truncated, not accumulated, so rounding
        // errors do not add up across the keyboard. With w = 50, white key 3 spans 150 to 200 less
        // the margin.
        extent.first = static_cast<int>(static_cast<float>(whiteIndex) * w);
        extent.second = std::min(width, static_cast<int>(static_cast<float>(whiteIndex + 1) * w) - m);
        ++whiteIndex;
        if (i < 1)
            continue;
        float factor = 0.0f;
        // The cases are the white notes that have a black key directly to their left; C and F fall
        // to the default. The factor says how far the black key reaches back over the boundary:
        // before D (case 2), with a left edge of 50 and b = 30, the black key spans 32 to 62.
        switch ((m_settings.firstMidiNote + m_startOffset + i) % 12)
        {
        case 2:
        case 7:
            factor = -0.6f;
            break;
        case 4:
        case 11:
            factor = -0.4f;
            break;
        case 9:
            factor = -0.5f;
            break;
        default:
            continue;
        }
        auto& blackExtent = m_extents[static_cast<size_t>(i - 1)];
        blackExtent.first = extent.first + static_cast<int>(factor * static_cast<float>(b));
        blackExtent.second = blackExtent.first + b;
    }
    repaint();
}

// Scans the white keys and keeps the right edge of the last inactive one, so one rectangle covers
// them. With 50 pixel keys, no margin, first note 36 and first active note 40, the keys 36 and 38
// are inactive and the rectangle runs from 0 to 100.
std::optional<juce::Rectangle<int>> SoftKeyboard::GetShading() const
{
    if (m_settings.firstMidiNote + m_startOffset >= m_settings.firstActiveNote || m_extents.empty())
        return std::nullopt;
    int right = -1;
    for (int i = 0; i < static_cast<int>(m_extents.size()); ++i)
    {
        if (IsBlackPosition(i))
            continue;
        const bool inactive = m_settings.firstMidiNote + m_startOffset + i < m_settings.firstActiveNote ||
                              i >= static_cast<int>(m_ids.size());
        if (inactive)
            right = m_extents[static_cast<size_t>(i)].second;
    }
    if (right < 0)
        return std::nullopt;
    const int left = m_extents[0].first;
    return juce::Rectangle<int>(left, 0, right - left, getHeight());
}

void SoftKeyboard::PaintDrawables(juce::Graphics& g)
{
    SmartComponent::PaintDrawables(g);
    const juce::Rectangle<int> clip = g.getClipBounds();
    auto draw = [&](int i, int height) {
        const auto& [x0, x1] = m_extents[static_cast<size_t>(i)];
        const juce::Rectangle<int> area(x0, 0, x1 - x0, height);
        // Empty extents are the keys LayoutKeys left out. The clip test keeps a single-key repaint
        // from drawing the whole keyboard.
        if (area.isEmpty() || !clip.intersects(area))
            return;
        const bool black = IsBlackPosition(i);
        const bool pressed = m_pressed[static_cast<size_t>(i)];
        const juce::Image image = GetImageAttribute(black ? (pressed ? "BlackPressed" : "BlackReleased")
                                                          : (pressed ? "WhitePressed" : "WhiteReleased"));
        if (image.isValid())
            g.drawImage(image, area.toFloat());
    };
    // The order of the three passes matters: the shading must darken the white keys but stay under
    // the black ones, which overlap their white neighbours and so come last.
    for (int i = 0; i < static_cast<int>(m_extents.size()); ++i)
        if (!IsBlackPosition(i))
            draw(i, getHeight());
    if (const auto shading = GetShading())
    {
        g.setColour(juce::Colours::black.withAlpha(static_cast<uint8_t>(128)));
        g.fillRect(*shading);
    }
    for (int i = 0; i < static_cast<int>(m_extents.size()); ++i)
        if (IsBlackPosition(i))
            draw(i, m_blackHeight);
}

// Black keys are tested first because their extents overlap those of the white keys; below
// m_blackHeight the same x falls through to the white key. The result includes the offset:
// position 3 at offset 12 gives 15. A point in the margin between two white keys gives -1.
int SoftKeyboard::HitTestKey(juce::Point<int> p) const
{
    if (!getLocalBounds().contains(p))
        return -1;
    for (int i = 0; i < static_cast<int>(m_extents.size()); ++i)
    {
        const auto& [x0, x1] = m_extents[static_cast<size_t>(i)];
        if (IsBlackPosition(i) && x0 < x1 && p.x >= x0 && p.x < x1 && p.y <= m_blackHeight)
            return m_startOffset + i;
    }
    for (int i = 0; i < static_cast<int>(m_extents.size()); ++i)
    {
        const auto& [x0, x1] = m_extents[static_cast<size_t>(i)];
        if (!IsBlackPosition(i) && x0 < x1 && p.x >= x0 && p.x < x1)
            return m_startOffset + i;
    }
    return -1;
}

// Takes a parameter index, not a position, and accepts the -1 of HitTestKey as a plain no. With
// first note 36 and first active note 48, index 12 is the lowest playable one.
bool SoftKeyboard::IsPlayable(int index) const
{
    return index >= 0 && index < static_cast<int>(m_ids.size()) &&
           m_settings.firstMidiNote + index >= m_settings.firstActiveNote;
}

// Does not check the index, so callers must have established that it lies within m_ids.
void SoftKeyboard::WriteVelocity(int index, int velocity)
{
    SetParamValue(m_ids[static_cast<size_t>(index)], static_cast<float>(velocity) * kVelocityToValue, true);
}

// A press on a black key is measured against the black key's own height, so its full length spans
// the velocity range. With a black height of 60 in a keyboard 100 high, y = 30 gives ratio 0.5 for
// a press, but 0.3 when ignoreBlackKeyZone is set, as mouseDrag does.
int SoftKeyboard::ComputeVelocity(bool isBlackKey, bool ignoreBlackKeyZone, const int& y, const int& keyHeight)
{
    float ratio = static_cast<float>(y) / static_cast<float>(keyHeight);
    if (isBlackKey && !ignoreBlackKeyZone)
        ratio = static_cast<float>(y) / static_cast<float>(m_blackHeight);
    return VelocityFromRatio(ratio);
}

void SoftKeyboard::mouseDown(const juce::MouseEvent& e)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_pressPosition = e.getPosition();
    const int j = HitTestKey(m_pressPosition);
    if (!IsPlayable(j))
        return;
    const bool black = !IsWhiteNote(m_settings.firstMidiNote + j);
    const int velocity = ComputeVelocity(black, false, m_pressPosition.y, getHeight());
    // The map key is the index first pressed and stays put for the gesture; the value is the index
    // sounding now and moves with the drag, or is -1 when none sounds.
    m_held[j] = j;
    WriteVelocity(j, velocity);
}

void SoftKeyboard::mouseDrag(const juce::MouseEvent& e)
{
    const int c = HitTestKey(e.getPosition());
    // The gesture's entry is found by hit testing the stored press position again. A press that
    // was not playable made no entry, so dragging from it normally plays nothing.
    const int o = HitTestKey(m_pressPosition);
    const auto held = m_held.find(o);
    if (held == m_held.end())
        return;
    int& h = held->second;
    // The old key is released before a new one is pressed. Dragging from 5 to 7 writes 0 to 5,
    // then a velocity to 7. Leaving the keys gives c = -1, which releases the key but keeps the
    // entry, so coming back onto a key plays again.
    if (c != h && h != -1)
    {
        WriteVelocity(h, 0);
        h = -1;
    }
    // Equality covers two cases: the pointer is still on the sounding key, where a new write would
    // retrigger it, or it is off the keys with nothing sounding.
    if (c == h || !IsPlayable(c))
        return;
    h = c;
    WriteVelocity(c, ComputeVelocity(false, true, e.getPosition().y, getHeight()));
}

void SoftKeyboard::mouseUp(const juce::MouseEvent&)
{
    const int o = HitTestKey(m_pressPosition);
    if (!IsPlayable(o))
        return;
    const auto held = m_held.find(o);
    // A release with the pointer off the keys finds -1 here, because the drag has already written
    // the 0. The leftover entry is overwritten by the next press on that key.
    if (held == m_held.end() || held->second < 0 || held->second >= static_cast<int>(m_ids.size()))
        return;
    WriteVelocity(held->second, 0);
    m_held.erase(held);
}

void SoftKeyboard::UpdateViewFromModel(int32_t id)
{
    if (std::find(m_ids.begin(), m_ids.end(), id) == m_ids.end() || m_ids.empty())
        return;
    // Maps the id back to a shown position: with ids starting at 100 and offset 12, id 115 is
    // position 3. Parameters outside the shown window are dropped.
    const int p = id - m_startOffset - m_ids.front();
    if (p < 0 || p >= static_cast<int>(m_pressed.size()))
        return;
    const float value = std::clamp(GetParameterController(id).GetNormalizedValue(), 0.0f, 1.0f);
    const bool pressed = value > 0.0f;
    // A change from one nonzero velocity to another looks the same, so it causes no repaint.
    if (pressed == m_pressed[static_cast<size_t>(p)])
        return;
    m_pressed[static_cast<size_t>(p)] = pressed;
    const bool black = IsBlackPosition(p);
    const juce::Image image = GetImageAttribute(black ? (pressed ? "BlackPressed" : "BlackReleased")
                                                      : (pressed ? "WhitePressed" : "WhiteReleased"));
    repaint(m_extents[static_cast<size_t>(p)].first, 0, image.getWidth() + 1, getHeight());
}

void SoftKeyboard::SetStartNoteOffset(int offset)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (offset == m_startOffset)
        return;
    m_startOffset = offset;
    // The layout comes before the pressed states because key colours and extents depend on the new
    // offset, and UpdateViewFromModel uses both for its repaint.
    LayoutKeys();
    if (std::find(m_pressed.begin(), m_pressed.end(), true) == m_pressed.end())
        return;
    // The flags belong to positions, which now stand for other parameters: going from offset 0 to
    // 12, position 3 changes from index 3 to 15. Clearing is needed as well as rereading, since a
    // position with no parameter behind it would get no update and keep its old flag.
    std::fill(m_pressed.begin(), m_pressed.end(), false);
    for (int32_t id : m_ids)
        UpdateViewFromModel(id);
}

} // namespace Tarvel::JuceTarvelLib
