/*
 * Builds a piano keyboard from a folder of picture files and turns mouse presses, releases and
 * glissandi into velocities on the keys' parameters. The constructor reads the folder into one
 * record per note and checks it against the settings; InitAsynchronouslyAtTheEnd then creates the
 * key components, and the layout step gives them a pressed and a released size. Mouse events come
 * back to the keyboard as listener calls and end in SetVelocity on a note's top component. The map
 * of held notes, keyed by the note where the mouse went down, ties a press to its drags and its
 * release.
 */
#include "rest/widgets/keyboards/Keyboard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "BasicTools.h"
#include "CException.h"
#include "CLog.h"
#include "DecimalText.h"
#include "Resources.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TarvelImageManager.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "math/ArithmeticExpression.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

// The pieces between underscores, empty ones left out.
std::vector<std::string> KeyboardSplitAtUnderscores(const std::string& text)
{
    std::vector<std::string> pieces;
    SplitString(text, pieces, "_");
    return pieces;
}

// The leading decimal digits of an attribute (atoi-like: none gives 0).
int KeyboardLeadingInt(const XmlAttribute* attribute)
{
    return attribute != nullptr ? std::atoi(std::string(ValueOf(*attribute)).c_str()) : 0;
}

} // namespace

// ---- KeyboardKey -------------------------------------------------------------------------------

KeyboardKey::KeyboardKey(const std::string& name, int note, DeclarativeUI::IParameterControllerGenerator* generator,
                         int32_t paramId)
    : ButtonControlled(name, true, generator, paramId)
    , m_note(note)
{
    // The press has to count at mouse down, since a note starts when the key goes down and not
    // when it is let go.
    SetClickOnMouseDown(true);
    if (HasController() && GetParameterController(CurrentParamId()).IsDiscrete())
        throw CException("Do not use a discrete parameter for Keyboard keys - it makes the top part of the keys "
                         "inactive due to a velocity < 0.5",
                         "Tarvel::JuceTarvelLib::KeyboardKey::KeyboardKey", __LINE__);
    SetLayoutMode(LayoutScaled);
}

// A point hits when it lies in the component and, unless the alpha test is off, on a pixel opaque
// enough for the threshold. A transparent corner thus lets the search in Keyboard::ComponentAt go
// on to the key behind it.
bool KeyboardKey::hitTest(int x, int y)
{
    const bool base = juce::Component::hitTest(x, y);
    if (IsAlphaHitTestOff() && base)
        return true;
    // One slot per toggle state, 1 for on and 0 for off, because the two pictures can have
    // different shapes. A slot is filled at the first test made in its state, so later tests skip
    // the attribute lookup.
    std::optional<juce::Image>& cached = m_pictures[GetToggleState() ? 1 : 0];
    if (!cached)
        cached = GetImageAttribute(GetToggleState() ? "img-on" : "img-off");
    const juce::Image& image = *cached;
    bool pass = false;
    // Without a valid picture or a size there is no pixel to read and the divisions below could be
    // by zero, so the background colour decides: it must not be fully transparent.
    if (image.isValid() && getWidth() > 0 && getHeight() > 0)
    {
        // Scales the point from component size to picture size. With a picture 40 pixels wide
        // shown 20 wide, x = 5 reads pixel column 10.
        const int px = static_cast<int>(static_cast<float>(image.getWidth()) / static_cast<float>(getWidth()) *
                                        static_cast<float>(x));
        const int py = static_cast<int>(static_cast<float>(image.getHeight()) / static_cast<float>(getHeight()) *
                                        static_cast<float>(y));
        const bool inside = px >= 0 && py >= 0 && px < image.getWidth() && py < image.getHeight();
        // A point that falls outside the picture counts as alpha 0, so it passes just when the
        // threshold is 0 or less.
        const int alpha = inside ? image.getPixelAt(px, py).getAlpha() : 0;
        // Alpha is brought from 0..255 to 0..1 before the comparison: 128 gives about 0.502 and
        // passes a threshold of 0.5.
        pass = static_cast<float>(alpha) / 255.0f >= AlphaThreshold();
    }
    else
        pass = GetBackground().GetColour().getAlpha() != 0;
    return pass && base;
}

// The value itself is read anew from this key at each call; what is kept between calls, and shared
// by the keys, is the descriptor that reads it.
float KeyboardKey::AlphaThreshold() const
{
    // The tables are read-only statics: a descriptor found in one stays valid. Hashing the
    // name at every call was a fifth of a glissando step's hit test.
    static const AttributeTable* table = nullptr;
    static const AttributeDescriptor* descriptor = nullptr;
    const AttributeTable& own = GetAttributeDescriptors();
    // The address of the table tells whether the kept descriptor belongs to it. The table is
    // stored after the lookup, so a lookup that throws leaves the old pair in place and is tried
    // again next time.
    if (&own != table)
    {
        descriptor = &GetAttributeDescriptorByName(own, "alpha-hit-test-threshold");
        table = &own;
    }
    return descriptor->getter(*this).ToFloatChecked();
}

// Writes a velocity to the key's parameter as a value from 0 to 1; a release is a velocity of 0.
// Without a controller nothing is written.
void KeyboardKey::SetVelocity(int velocity)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!HasController())
        return;
    const float value = static_cast<float>(velocity) * kVelocityToValue;
    IParameterController& controller = GetParameterController(CurrentParamId());
    TLOG("gui_event", CLog::Notice,
         "Keyboard key clicked, param:" << controller.GetParameterName() << " velocity:" << value);
    // Each write is a gesture of its own, so a press and its release are two gestures and not one
    // that lasts as long as the note.
    controller.BeginGesture();
    // Velocity 64 gives about 0.504. From 127 up the value is set to exactly 1, so the product's
    // rounding or a larger velocity can't take it past the top.
    SetAllParamsValue(velocity >= 127 ? 1.0f : value, true);
    controller.EndGesture();
}

// ---- Keyboard ----------------------------------------------------------------------------------

Keyboard::Keyboard(const std::string& name, const Settings& settings,
                   DeclarativeUI::IParameterControllerGenerator* generator)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
    , m_generator(generator)
    , m_settings(settings)
{
    // The scale name replaces the placeholder just for finding and listing the folder. If the
    // folder isn't found its path stays empty, and listing it in LoadKeyImages throws.
    std::string relative = settings.imagePath;
    ReplaceAllInPlace(relative, "__SIZE__", TarvelImageManager::GetInstance()->GetScaleName());
    std::string base;
    std::string folder;
    if (Resources::GetInstance()->FindFile(relative, base))
        folder = base + relative;
    std::string root = folder;
    // The pictures' root can differ from the folder that is listed: it keeps the placeholder of
    // the setting. With base "/res/" and the setting "kbd/__SIZE__", the root becomes
    // "/res/kbd/__SIZE__", while the folder has the scale name in its place.
    if (!settings.only200pImages)
    {
        const size_t at = folder.find(relative);
        root = (at == std::string::npos ? folder : folder.substr(0, at)) + settings.imagePath;
    }
    LoadKeyImages(folder, root);
    // LoadKeyImages keeps just the notes from midiFirst to midiFirst + keyCount - 1, and a note
    // counts once however many pictures it has. An equal count therefore also means that the range
    // has no gap.
    const int count = static_cast<int>(m_keys.size());
    if (count != settings.keyCount)
    {
        m_keys.clear();
        THROW_TARVEL_EXCEPTION("Nb keys in xml (" + std::to_string(settings.keyCount) +
                               ") is different of nb resources files (" + std::to_string(count) + ")");
    }
    if (!m_keys.empty() && m_keys.begin()->first != settings.midiFirst)
    {
        const int lowest = m_keys.begin()->first;
        m_keys.clear();
        THROW_TARVEL_EXCEPTION("Midi Note found in xml (" + std::to_string(settings.midiFirst) +
                               ") is not in the file (" + std::to_string(lowest) + ")");
    }
    IndexKeys();
}

// Builds the array that Find uses, one slot per note from the lowest to the highest. Notes 36 to
// 96 give 61 slots, with note 40 in slot 4. The slots point into the map's nodes, which stay put
// until they are erased, so run this again after adding or removing records.
void Keyboard::IndexKeys()
{
    m_byNote.clear();
    if (m_keys.empty())
        return;
    m_indexFirst = m_keys.begin()->first;
    m_byNote.assign(static_cast<size_t>(m_keys.rbegin()->first - m_indexFirst + 1), nullptr);
    for (auto& [note, key] : m_keys)
        m_byNote[static_cast<size_t>(note - m_indexFirst)] = &key;
}

Keyboard::~Keyboard()
{
    // The keyboard registered itself on both parts of a key, so it has to leave both while the
    // records still hold their pointers.
    for (auto& [note, key] : m_keys)
    {
        if (key.top != nullptr)
            DeclarativeUI::RemoveListener(key.top, this);
        if (key.bottom != nullptr)
            DeclarativeUI::RemoveListener(key.bottom, this);
    }
    // The index goes before the records because its entries point into them.
    m_byNote.clear();
    m_keys.clear();
    m_held.clear();
}

std::unique_ptr<Keyboard> Keyboard::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                           DeclarativeUI::SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    Settings s;
    const XmlAttribute* path = FindAttribute(node, "img-path");
    if (path == nullptr)
        ThrowRequiredAttribute("img-path", {}, TARVEL_SOURCE_FILE_NAME, __LINE__);
    s.imagePath = context.ExpandConstants(std::string(ValueOf(*path)));
    // These two are checked by name first, because the number reader below gives 0 for a missing
    // attribute and the mistake would go unnoticed.
    for (const char* required : {"midi-first", "nb-keys"})
        if (FindAttribute(node, required) == nullptr)
            ThrowRequiredAttribute(required, {}, TARVEL_SOURCE_FILE_NAME, __LINE__);
    s.midiFirst = KeyboardLeadingInt(FindAttribute(node, "midi-first"));
    s.keyCount = KeyboardLeadingInt(FindAttribute(node, "nb-keys"));
    if (const XmlAttribute* scale = FindAttribute(node, "scale-keys-pos-x"))
        s.xScale = static_cast<float>(std::atof(std::string(ValueOf(*scale)).c_str()));
    // The flag is a number: "1" turns it on, while "true" has no leading digits, reads as 0 and
    // leaves it off. The next attribute is read the same way.
    s.transparency = KeyboardLeadingInt(FindAttribute(node, "transparency")) > 0;
    s.adjustSpacing = KeyboardLeadingInt(FindAttribute(node, "adjust-spacing")) > 0;
    s.minimalSpacing = GetIntAttribute("minimal-spacing", &node, nullptr, 0, context.doubleConstants, 2147483647);
    // The margin may be an expression that uses the description's constants; its result is cut to
    // a whole number.
    if (const XmlAttribute* margin = GetAttribute("drag-margin", &node, style))
        s.dragMargin = TruncateToInt32(ArithmeticExpression::Evaluate(ValueOf(*margin), context.doubleConstants));
    s.only200pImages = GetBoolAttributeOrDefault("only-200p-images", &node, style, true, context.doubleConstants);
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, name, context, "param");
    // This is the id for the lowest note; CreateKeys counts up from it.
    s.firstParamId = params.paramId;
    return std::make_unique<Keyboard>(name, s, context.parameterControllerGenerator);
}

// Fills the records from the file names. "key_down_60_bounds_120_143_top" splits into seven pieces
// and gives note 60, pressed, x = 120, top part; the sixth piece, 143, is not used. Names with
// fewer than five pieces and notes outside the settings' range are skipped, while other malformed
// names throw.
void Keyboard::LoadKeyImages(const std::string& folder, const std::string& imageRoot)
{
    m_keys.clear();
    const std::string messageA = "Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND ";
    const std::string messageB = "Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND_top ";
    try
    {
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder)))
        {
            if (entry.is_directory())
                continue;
            const std::string stem = entry.path().stem().string();
            const std::string full = entry.path().string();
            const std::vector<std::string> pieces = KeyboardSplitAtUnderscores(stem);
            if (pieces.size() < 5)
                continue;
            if (pieces[0] != "key" || pieces[3] != "bounds")
                THROW_TARVEL_EXCEPTION(messageA + full);
            const int note = DecimalToInt32(pieces[2]);
            // The upper bound is exclusive: with midiFirst 36 and keyCount 61 the last note kept
            // is 96. This test comes before the up/down check, so a bad second piece in a note out
            // of range does not throw.
            if (note < m_settings.midiFirst || note >= m_settings.midiFirst + m_settings.keyCount)
                continue;
            const bool down = pieces[1] == "down";
            if (!down && pieces[1] != "up")
                THROW_TARVEL_EXCEPTION(messageA + full);
            bool bottom = false;
            // Without a seventh piece the picture goes to the top part, which then stands for the
            // whole key.
            if (pieces.size() > 6)
            {
                if (pieces.size() != 7 || (pieces[6] != "top" && pieces[6] != "bottom"))
                    THROW_TARVEL_EXCEPTION(messageB + full);
                bottom = pieces[6] == "bottom";
            }
            // The scaled position is cut towards zero: 101 with a scale of 0.5 gives 50.
            const int x = static_cast<int>(static_cast<float>(DecimalToInt32(pieces[4])) * m_settings.xScale);
            // The path is put together from the root rather than taken from the entry, so that a
            // placeholder kept in the root survives in the record.
            const std::string image = imageRoot + "/" + stem + entry.path().extension().string();
            KeyRecord& key = m_keys[note];
            if (down)
            {
                (bottom ? key.downBottom : key.downTop) = image;
                key.downX = x;
            }
            else
            {
                (bottom ? key.upBottom : key.upTop) = image;
                key.upX = x;
                // One "up" picture with a seventh piece is enough to put the whole keyboard in
                // split mode, which changes stacking, drags and how held notes are dropped.
                if (pieces.size() == 7)
                    m_splitKeys = true;
            }
        }
    }
    catch (...)
    {
        // No half-filled set of records remains after a failure; the caller gets the original
        // exception.
        m_keys.clear();
        throw;
    }
}

// Half way down a white key gives 0.5 x 127 = 63; on a black key the ratio doubles to 1 and gives
// 127. The ratio is clamped afterwards, so lower points on the black key stay at 127.
int Keyboard::ComputeVelocity(bool isBlackKey, bool ignoreBlackKeyZone, const int& y, const int& keyHeight)
{
    float ratio = static_cast<float>(y) / static_cast<float>(keyHeight);
    if (isBlackKey && !ignoreBlackKeyZone)
        ratio *= 2.0f;
    return VelocityFromRatio(ratio);
}

// Gives null for a note outside the index, and for any note while the index is empty. Callers rely
// on this and pass -1 when no note is held. The difference is taken in 64 bits so that an extreme
// note can't overflow it.
Keyboard::KeyRecord* Keyboard::Find(int note)
{
    const int64_t index = int64_t{note} - m_indexFirst;
    return index >= 0 && index < static_cast<int64_t>(m_byNote.size()) ? m_byNote[static_cast<size_t>(index)] : nullptr;
}

// Creates the components from the records in ascending note order, without adding them to the
// keyboard; the caller does that. Parameter ids follow the same order: if the first id is 100 and
// the lowest note 36, note 38 gets 102.
void Keyboard::CreateKeys()
{
    int32_t i = 0;
    for (auto& [note, key] : m_keys)
    {
        const std::string keyName = getName().toStdString() + "_" + std::to_string(note);
        key.top = new KeyboardKey(keyName, note, m_generator, m_settings.firstParamId + i);
        // Hovering uses the same picture as the plain state, so a key doesn't change under the
        // mouse until it is pressed.
        for (const char* attr : {"img-on", "img-hover-on"})
            key.top->SetImageAttribute(attr, key.downTop, true);
        for (const char* attr : {"img-off", "img-hover-off"})
            key.top->SetImageAttribute(attr, key.upTop, true);
        key.bottom = nullptr;
        if (m_splitKeys && !key.downBottom.empty())
        {
            // Both parts get the same note and the same parameter id, so a value written through
            // the top part concerns the bottom one too.
            key.bottom = new KeyboardKey(keyName + "_Bottom", note, m_generator, m_settings.firstParamId + i);
            for (const char* attr : {"img-on", "img-hover-on"})
                key.bottom->SetImageAttribute(attr, key.downBottom, true);
            for (const char* attr : {"img-off", "img-hover-off"})
                key.bottom->SetImageAttribute(attr, key.upBottom, true);
        }
        ++i;
    }
}

// Builds or rebuilds the components: old ones out, new ones created, listened to, placed and
// stacked, then laid out.
void Keyboard::InitAsynchronouslyAtTheEnd()
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (auto& [note, key] : m_keys)
    {
        // The records drop their pointers before the children are deleted, so no record is left
        // pointing to a deleted key.
        key.top = nullptr;
        key.bottom = nullptr;
    }
    m_held.clear();
    DeleteAllSmartChildren();
    if (m_keys.empty())
        return;
    CreateKeys();
    const KeyRecord* first = Find(m_settings.midiFirst);
    // The left edge of the first key becomes 0, whichever of its two pictures starts further left.
    // After one run that minimum is 0, so a second run shifts nothing more.
    m_originX = first != nullptr ? std::min(first->downX, first->upX) : 0;
    const int n = static_cast<int>(m_keys.size());
    int i = 0;
    for (auto& [note, key] : m_keys)
    {
        key.downX -= m_originX;
        key.upX -= m_originX;
        // In JUCE -1 adds a child at the front and 0 at the back. With transparency, four keys end
        // up as 3, 2, 0, 1 from back to front, so the middle keys lie on top. Without it each key
        // goes behind the one before.
        const int z = m_settings.transparency && i < n / 2 ? -1 : 0;
        for (KeyboardKey* part : {key.top, key.bottom})
        {
            if (part == nullptr)
                continue;
            DeclarativeUI::AddListener(part, this);
            int w = 0;
            int h = 0;
            part->GetImageSizeFromAttribute("img-off", w, h);
            addAndMakeVisible(part, z);
            // The position and the picture's own size are set before the layout runs, because
            // LayoutKeys takes x from the component and passes over keys without a width.
            part->setBounds(key.upX, 0, w, h);
            AddSmartChild(part);
        }
        ++i;
    }
    if (m_splitKeys)
    {
        const int f = m_settings.midiFirst;
        auto front = [this](int note, bool top) {
            if (KeyRecord* key = Find(note))
                if (KeyboardKey* part = top ? key->top : key->bottom)
                    part->toFront(true);
        };
        // Works from both ends towards the middle. Each call puts its part above everything raised
        // so far, so the order of the calls is the stacking order and later ones win.
        for (int k = 0; k < n / 2; ++k)
        {
            front(f + 1 + k, true);
            front(f + n - 2 - k, true);
            front(f + k, false);
            front(f + n - 1 - k, false);
            // Two white neighbours have no black key between them, so the inner one's top part is
            // raised again, above the bottom part that has just come forward.
            if (IsWhiteNote(f + k) && IsWhiteNote(f + k + 1))
                front(f + 1 + k, true);
            if (IsWhiteNote(f + n - 1 - k) && IsWhiteNote(f + n - 2 - k))
                front(f + n - 2 - k, true);
        }
        if (IsWhiteNote(f + n / 2))
            front(f + n / 2, false);
    }
    UpdateChildrenLayout();
}

void Keyboard::UpdateChildrenLayout()
{
    // The base class comes first because LayoutKeys reads each key's x from where the component
    // stands at that moment.
    SmartComponent::UpdateChildrenLayout();
    LayoutKeys();
}

// Fits each key to the keyboard's height while keeping its picture's proportions, then evens out
// the gaps between white keys if the settings ask for it.
void Keyboard::LayoutKeys()
{
    for (auto& [note, key] : m_keys)
    {
        if (key.top == nullptr || key.top->getWidth() <= 0)
            continue;
        key.xPressed = key.xReleased = key.top->getX();
        int w = 0;
        int h = 0;
        if (key.top->GetImageSizeFromAttribute("img-on", w, h) && h > 0)
        {
            // A 40 x 200 picture on a keyboard 100 high gets a factor of 0.5 and becomes 20 x 100.
            // The pressed and the released picture are measured separately, as they may differ in
            // size.
            const double factor = static_cast<double>(static_cast<float>(getHeight()) / static_cast<float>(h));
            key.wPressed = static_cast<int>(w * factor);
            key.hPressed = static_cast<int>(h * factor);
        }
        if (key.top->GetImageSizeFromAttribute("img-off", w, h) && h > 0)
        {
            const double factor = static_cast<double>(static_cast<float>(getHeight()) / static_cast<float>(h));
            key.wReleased = static_cast<int>(w * factor);
            key.hReleased = static_cast<int>(h * factor);
        }
        ApplyKeyBounds(note, false);
    }
    if (!m_settings.adjustSpacing)
        return;
    // Semitones back to the previous white key, by pitch class: 1 for C and F, 2 for the other
    // white keys. The 0 of the black keys leaves them out of the spacing.
    static constexpr int kPrevious[12] = {1, 0, 2, 0, 2, 1, 0, 2, 0, 2, 0, 2};
    int smallest = 1000;
    auto forEachPair = [this](auto&& action) {
        for (auto& [note, key] : m_keys)
        {
            const int d = kPrevious[((note % 12) + 12) % 12];
            if (key.top == nullptr || key.top->getWidth() <= 0 || d == 0)
                continue;
            KeyRecord* previous = Find(note - d);
            if (previous == nullptr)
                continue;
            // The gap runs from the previous white key's right edge, taken with its pressed width,
            // to this key's left edge; it is negative when they overlap.
            action(note - d, *previous, key.xReleased - (previous->xReleased + previous->wPressed));
        }
    };
    forEachPair([&](int, KeyRecord&, int gap) { smallest = std::min(smallest, gap); });
    // The smallest gap found becomes the common one, unless the minimal spacing is larger. Gaps of
    // 3 and 1 with a minimum of 0 both become 1; with a minimum of 2 both become 2.
    const int target = std::max(smallest, m_settings.minimalSpacing);
    forEachPair([&](int previousNote, KeyRecord& previous, int gap) {
        if (gap == target)
            return;
        // A gap is changed through the width of the key on its left: a gap of 3 with a target of 1
        // widens it by 2. Left edges stay, and each key is the left one of a single pair, so the
        // other gaps are not disturbed.
        previous.wPressed += gap - target;
        previous.wReleased += gap - target;
        ApplyKeyBounds(previousNote, false);
    });
}

// Puts a note's components at the stored pressed or released bounds. Both parts of a split key get
// the same rectangle, since their pictures overlay each other.
void Keyboard::ApplyKeyBounds(int note, bool pressed)
{
    KeyRecord* key = Find(note);
    if (key == nullptr)
        return;
    const juce::Rectangle<int> bounds = pressed
                                            ? juce::Rectangle<int>(key->xPressed, 0, key->wPressed, key->hPressed)
                                            : juce::Rectangle<int>(key->xReleased, 0, key->wReleased, key->hReleased);
    if (key->top != nullptr)
        key->top->setBounds(bounds);
    if (m_splitKeys && key->bottom != nullptr)
        key->bottom->setBounds(bounds);
}

// Presses keyNum on behalf of parentKey, the key where the mouse went down. The two are equal for
// a click and differ during a glissando. An unknown note is logged and leaves the held notes as
// they were.
void Keyboard::NoteOnMouse(int keyNum, int velocity, int parentKey)
{
    KeyRecord* key = Find(keyNum);
    if (key == nullptr || key->top == nullptr)
    {
        TLOG("midi", CLog::Error,
             TARVEL_SOURCE_FILE_NAME << ":" << __LINE__ << " [NoteOnMouse] Midi Note sent not enabled on Keyboard"
                                     << "\n[LOG] ## inKeyNum = " << keyNum << "\n[LOG] ## inParentKey = " << parentKey);
        return;
    }
    // Creates the entry or changes its current note; the last mouse position in an existing entry
    // is kept, which split mode needs for its drag margin.
    m_held[parentKey].current = keyNum;
    key->top->SetVelocity(velocity);
}

void Keyboard::NoteOffMouse(int parentKey)
{
    ReleaseHeldNote(parentKey, false);
}

// Sends velocity 0 to the note that sounds now for this parent, which after a glissando is not the
// parent's own note. With nothing held the lookup fails and this is logged.
void Keyboard::ReleaseHeldNote(int parentKey, bool keepEntry)
{
    const auto held = m_held.find(parentKey);
    const int note = held != m_held.end() ? held->second.current : -1;
    KeyRecord* key = Find(note);
    if (key == nullptr || key->top == nullptr)
    {
        TLOG("midi", CLog::Error,
             TARVEL_SOURCE_FILE_NAME << ":" << __LINE__ << " [NoteOffMouse] Midi Note sent not enabled on Keyboard"
                                     << "\n[LOG] ## inParentKey = " << parentKey);
        return;
    }
    key->top->SetVelocity(0);
    // In split mode the entry stays because it holds the last mouse position; the mouse-up handler
    // removes it. Otherwise it goes here, unless a glissando is about to reuse it.
    if (!m_splitKeys && !keepEntry)
        m_held.erase(parentKey);
}

void Keyboard::onSmartComponentClicked(SmartComponent* c, const juce::MouseEvent& e)
{
    auto* key = dynamic_cast<KeyboardKey*>(c);
    if (key == nullptr || key->getHeight() <= 0)
        return;
    // The event's y is relative to the key, so the lower the press, the louder the note. A black
    // key reaches full velocity half way down.
    float ratio = static_cast<float>(e.y) / static_cast<float>(key->getHeight());
    if (!IsWhiteNote(key->GetNote()))
        ratio = 2.0f * static_cast<float>(e.y) / static_cast<float>(key->getHeight());
    NoteOnMouse(key->GetNote(), VelocityFromRatio(ratio), key->GetNote());
    if (m_splitKeys)
    {
        // The position is stored in the keyboard's coordinates, so that later drag points can be
        // compared with it whichever key they are over.
        HeldNote& held = m_held[key->GetNote()];
        held.lastX = key->getX() + e.x;
        held.lastY = key->getY() + e.y;
    }
}

void Keyboard::onSmartComponentMouseUp(SmartComponent* c, const juce::MouseEvent&)
{
    auto* key = dynamic_cast<KeyboardKey*>(c);
    if (key == nullptr)
        return;
    // The release needs the entry to find the sounding note, so the entry must not be erased
    // before this call.
    NoteOffMouse(key->GetNote());
    if (m_splitKeys)
        m_held.erase(key->GetNote());
}

// Drag events keep coming from the key where the press began, so the key under the mouse has to be
// looked up from the position.
void Keyboard::onSmartComponentMouseDrag(SmartComponent* c, const juce::MouseEvent& e)
{
    auto* from = dynamic_cast<KeyboardKey*>(c);
    if (from == nullptr)
        return;
    const juce::Point<int> p(from->getX() + e.x, from->getY() + e.y);
    auto* target = dynamic_cast<KeyboardKey*>(ComponentAt(p));
    const auto held = m_held.find(from->GetNote());
    // Over the background or outside the keyboard there is no target, and the held note goes on
    // sounding.
    if (target == nullptr || held == m_held.end())
        return;
    const int o = target->GetNote();
    const int l = held->second.current;
    bool move = false;
    if (!m_splitKeys)
        move = o != l;
    else
    {
        HeldNote& h = held->second;
        // The margin keeps a pointer on the border from flipping between two notes. It follows the
        // render scale and is rounded up: 3 at a scale of 1.5 gives 5.
        const int m = static_cast<int>(std::ceil(static_cast<float>(m_settings.dragMargin) * GetRenderScale()));
        // Sideways, the pointer must have passed the last position by more than the margin in the
        // direction of the new note: with a last x of 100 and a margin of 5, a higher note needs x
        // above 105. The two cases below accept a vertical move instead, down from black to white
        // or up from white to black.
        if ((o > l && p.x > h.lastX + m) || (o < l && p.x < h.lastX - m))
            move = true;
        else if (IsWhiteNote(o) && !IsWhiteNote(l) && (p.y - target->getY()) > h.lastY + m)
            move = true;
        else if (!IsWhiteNote(o) && IsWhiteNote(l) && (p.y - target->getY()) < h.lastY - m)
            move = true;
        if (move)
        {
            // The margin is measured from the latest note change, not from the initial press.
            h.lastX = p.x;
            h.lastY = p.y;
        }
    }
    if (move)
        MoveHeldNote(*from, *target, e);
}

void Keyboard::childrenChanged()
{
    SmartComponent::childrenChanged();
    // A child was added, removed or reordered, so the list of transformed children may hold a
    // pointer that is gone; the next lookup builds it again.
    m_transformedKnown = false;
}

// Keeps the list of transformed children up to date one child at a time. While the list is not
// known there is nothing to update, as ComponentAt will collect it in full.
void Keyboard::childBoundsChanged(juce::Component* child)
{
    SmartComponent::childBoundsChanged(child);
    // A transform set or cleared reaches here too (JUCE sends it as a move).
    if (!m_transformedKnown || child == nullptr)
        return;
    const auto at = std::find(m_transformed.begin(), m_transformed.end(), child);
    if (child->isTransformed() && at == m_transformed.end())
        m_transformed.push_back(child);
    else if (!child->isTransformed() && at != m_transformed.end())
        m_transformed.erase(at);
}

// Finds the frontmost component at a point in the keyboard's coordinates: null if the keyboard is
// hidden or not hit, and the keyboard itself if no child is.
juce::Component* Keyboard::ComponentAt(juce::Point<int> p)
{
    if (!isVisible() || !getLocalBounds().contains(p) || !hitTest(p.x, p.y))
        return nullptr;
    if (!m_transformedKnown)
    {
        m_transformed.clear();
        for (juce::Component* child : getChildren())
            if (child->isTransformed())
                m_transformed.push_back(child);
        m_transformedKnown = true;
    }
    // With no transformed child, a test on plain integer bounds rules out most keys before their
    // costlier pixel test. The last child is in front, so the search runs backwards.
    if (m_transformed.empty())
    {
        const juce::Array<juce::Component*>& children = getChildren();
        for (int i = children.size(); --i >= 0;)
        {
            juce::Component* child = children.getUnchecked(i);
            if (child->getBounds().contains(p))
                if (juce::Component* found = child->getComponentAt(p - child->getPosition()))
                    return found;
        }
        return this;
    }
    for (int i = getNumChildComponents(); --i >= 0;)
    {
        juce::Component* child = getChildComponent(i);
        juce::Component* found = nullptr;
        // The bounds of a transformed child don't show where it appears, so the point is converted
        // to its coordinates and the child decides.
        if (child->isTransformed())
            found = child->getComponentAt(child->getLocalPoint(this, p.toFloat()));
        else if (child->getBounds().contains(p))
            found = child->getComponentAt(p - child->getPosition());
        if (found != nullptr)
            return found;
    }
    return this;
}

// A glissando step: releases the current note, then presses the new one under the same parent key,
// so the next drag and the mouse-up still find it.
void Keyboard::MoveHeldNote(KeyboardKey& from, KeyboardKey& to, const juce::MouseEvent& e)
{
    const auto held = m_held.find(from.GetNote());
    const int l = held != m_held.end() ? held->second.current : -1;
    TLOG("gui_event", CLog::Notice, "Drag kbd - release note " << l);
    // The held record goes on with the new note when that note can be pressed.
    const KeyRecord* next = Find(to.GetNote());
    // Must come before the new press, which overwrites the current note that the release reads. If
    // the target can't be pressed the entry isn't kept for it.
    ReleaseHeldNote(from.GetNote(), next != nullptr && next->top != nullptr);
    const int velocity =
        to.getHeight() > 0 ? VelocityFromRatio(static_cast<float>(e.y) / static_cast<float>(to.getHeight())) : 1;
    TLOG("gui_event", CLog::Notice,
         "Drag event from " << from.GetNote() << " to " << to.GetNote() << "(velo:" << velocity << ")");
    NoteOnMouse(to.GetNote(), velocity, from.GetNote());
}

// The size follows the toggle state rather than the mouse, and a change in either part of a split
// key updates both.
void Keyboard::onSmartComponentToggleStateChanged(SmartComponent* c)
{
    if (auto* key = dynamic_cast<KeyboardKey*>(c))
        ApplyKeyBounds(key->GetNote(), key->GetToggleState());
}

} // namespace Tarvel::JuceTarvelLib
