/*
 * Draws a row of piano-style keys from picture files and turns mouse presses on them into
 * parameter values. Create reads the XML settings, the constructor scans the picture folder into
 * m_keys, and InitAsynchronouslyAtTheEnd then builds the key components inside m_inner, which is
 * laid out in picture pixels and scaled as a whole. Clicks, drags and releases reach the keyboard
 * as listener callbacks and go through NoteOnMouse and NoteOffMouse to the upper key's
 * SetVelocity. m_held links the key where a press began to the note it sounds now. Toggle changes
 * take the other path, through UpdateKey, and choose pictures.
 */
#include "rest/widgets/keyboards/EightPositionsKeyboard.h"

#include <algorithm>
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

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

// The pieces between underscores, empty ones left out.
std::vector<std::string> SplitAtUnderscores(const std::string& text)
{
    std::vector<std::string> pieces;
    SplitString(text, pieces, "_");
    return pieces;
}

constexpr const char* kSourcePath = "jucetarvellib/src/widgets/EightPositionsKeyboard";

std::string ScaleName()
{
    return TarvelImageManager::GetInstance()->GetScaleName();
}

// A missing attribute counts as 0. std::atoi reads the leading digits only, so "48px" gives 48 and
// text without a leading number gives 0.
int EightPositionsKeyboardLeadingInt(const XmlAttribute* attribute)
{
    return attribute != nullptr ? std::atoi(std::string(ValueOf(*attribute)).c_str()) : 0;
}

} // namespace

// ---- EightPositionsKeyboardKey -----------------------------------------------------------------

EightPositionsKeyboardKey::EightPositionsKeyboardKey(const std::string& name, int note,
                                                     DeclarativeUI::IParameterControllerGenerator* generator,
                                                     int32_t paramId)
    : ButtonControlled(name, true, generator, paramId)
    , m_note(note)
{
    // The click must be reported on the press, because the keyboard starts the note in its click
    // callback and ends it on mouse up.
    SetClickOnMouseDown(true);
    // The check needs a controller to ask; a key without one is accepted and SetVelocity then does
    // nothing.
    if (HasController() && GetParameterController(CurrentParamId()).IsDiscrete())
        throw CException("Do not use a discrete parameter for EightPositionsKeyboard keys - it makes the top part of "
                         "the keys inactive due to a velocity < 0.5",
                         "Tarvel::JuceTarvelLib::EightPositionsKeyboardKey::EightPositionsKeyboardKey", __LINE__);
}

// Decides by the picture's opacity, so overlapping keys can share a rectangle and a point on a
// transparent part falls through to the key behind. getComponentAt in the drag handler depends on
// this too.
bool EightPositionsKeyboardKey::hitTest(int x, int y)
{
    TLOG("gui_event", CLog::Notice, "Down  on component " << getName());
    if (m_picture.isValid())
    {
        if (getWidth() <= 0 || getHeight() <= 0)
            return false;
        // Maps the point from component size to picture size: with a key 50 wide and a picture 100
        // wide, x = 10 tests pixel column 20.
        const int ix = static_cast<int>(static_cast<float>(x) * static_cast<float>(m_picture.getWidth()) /
                                        static_cast<float>(getWidth()));
        const int iy = static_cast<int>(static_cast<float>(m_picture.getHeight()) / static_cast<float>(getHeight()) *
                                        static_cast<float>(y));
        if (ix < 0 || iy < 0 || ix >= m_picture.getWidth() || iy >= m_picture.getHeight())
            return false;
        // Alpha runs from 0 to 255, so a pixel must be at least about a quarter opaque to count;
        // faint shadows and soft edges do not catch the mouse.
        return m_picture.getPixelAt(ix, iy).getAlpha() > 63;
    }
    // Without a picture the whole rectangle reacts, or none of it, depending on the background
    // colour.
    return !GetCurrentDrawable().GetBackground().GetColour().isTransparent();
}

void EightPositionsKeyboardKey::PaintDrawables(juce::Graphics& g)
{
    if (m_picture.isValid())
        g.drawImage(m_picture, getLocalBounds().toFloat());
}

// The index counts from 0, while the numbers in the file names start at 1. An index outside the
// list is logged and yields an empty path, which ReloadImage turns into an empty picture.
std::string EightPositionsKeyboardKey::GetKeyPositionImagePath(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_paths.size()))
    {
        TLOG("internal", CLog::Error,
             TARVEL_SOURCE_FILE_NAME << ":" << __LINE__ << " [GetKeyPositionImagePath] "
                                     << "[EightPositionsKeyboard] Trying to access an element at an invalid position, "
                                        "mPositionPaths size : "
                                     << m_paths.size() << " , position : " << index);
        return {};
    }
    std::string path = m_paths[static_cast<size_t>(index)];
    if (path.empty())
        TLOG("internal", CLog::Error,
             TARVEL_SOURCE_FILE_NAME << ":" << __LINE__
                                     << " [GetKeyPositionImagePath] [EightPositionsKeyboard] Position path is an empty "
                                        "string");
    // Paths are kept with the placeholder and resolved at each call, so the result follows the
    // scale name in force at that moment.
    ReplaceAllInPlace(path, "__SIZE__", ScaleName());
    return path;
}

void EightPositionsKeyboardKey::ReloadImage()
{
    const std::string path = GetKeyPositionImagePath(m_position);
    m_picture = path.empty() ? juce::Image() : TarvelImageManager::GetInstance()->LoadImage(path);
    repaint();
}

// Velocity 0 is the release and goes through the same path as a press. The value is written
// between BeginGesture and EndGesture, so each press or release forms one complete gesture.
void EightPositionsKeyboardKey::SetVelocity(int velocity)
{
    if (!HasController())
        return;
    const float value = static_cast<float>(velocity) * kVelocityToValue;
    IParameterController& controller = GetParameterController(CurrentParamId());
    TLOG("gui_event", CLog::Notice,
         "EightPositionsKeyboard key clicked, param:" << controller.GetParameterName() << " velocity:" << value);
    controller.BeginGesture();
    // From 127 upwards the value is exactly 1, free of any rounding left by the multiplication.
    SetAllParamsValue(velocity >= 127 ? 1.0f : value, true);
    controller.EndGesture();
}

// ---- EightPositionsKeyboard --------------------------------------------------------------------

std::unique_ptr<EightPositionsKeyboard> EightPositionsKeyboard::Create(const rapidxml::xml_node<>& node,
                                                                       const std::string& name,
                                                                       DeclarativeUI::SShared& context)
{
    Settings s;
    // All three attributes are checked before any is read, because the lines below dereference
    // img-path without another test.
    for (const char* required : {"img-path", "midi-first", "nb-keys"})
        if (FindAttribute(node, required) == nullptr)
            ThrowRequiredAttribute(required, {}, kSourcePath, __LINE__);
    s.imagePath = context.ExpandConstants(std::string(ValueOf(*FindAttribute(node, "img-path"))));
    s.midiFirst = EightPositionsKeyboardLeadingInt(FindAttribute(node, "midi-first"));
    s.keyCount = EightPositionsKeyboardLeadingInt(FindAttribute(node, "nb-keys"));
    if (const XmlAttribute* scale = FindAttribute(node, "scale-keys-pos-x"))
        s.keyScale = static_cast<float>(std::atof(std::string(ValueOf(*scale)).c_str()));
    s.transparency = EightPositionsKeyboardLeadingInt(FindAttribute(node, "transparency")) > 0;
    if (const XmlAttribute* black = FindAttribute(node, "black-key-height"))
        s.blackKeyHeight = EightPositionsKeyboardLeadingInt(black);
    // This is the parameter of the first key; the following keys take the next ids in turn, so the
    // layout must reserve one consecutive id per key.
    s.firstParamId = DeclarativeUI::GetParametersAttributes(node, name, context, "param").paramId;
    return std::make_unique<EightPositionsKeyboard>(name, s, context.parameterControllerGenerator);
}

EightPositionsKeyboard::EightPositionsKeyboard(const std::string& name, const Settings& settings,
                                               DeclarativeUI::IParameterControllerGenerator* generator)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
    , m_generator(generator)
    , m_settings(settings)
    , m_inner(std::make_unique<SmartComponent>(name + "_Transformed"))
{
    std::string folder = settings.imagePath;
    ReplaceAllInPlace(folder, "__SIZE__", ScaleName());
    std::string base;
    // The search for info.txt serves to locate the resource root: FindFile fills base, and the key
    // folders are then read from base plus folder.
    if (!Resources::GetInstance()->FindFile(folder + "/info.txt", base))
        THROW_TARVEL_EXCEPTION("[CONF] File not found on " + folder + "/info.txt");
    FillMapKeysInfos(base + folder);
    const int count = static_cast<int>(m_keys.size());
    // FillMapKeysInfos keeps only notes from midiFirst up to midiFirst + keyCount - 1, each once.
    // An equal count therefore proves that no note in the range is missing, which the note
    // arithmetic in InitAsynchronouslyAtTheEnd relies on.
    if (count != settings.keyCount)
        THROW_TARVEL_EXCEPTION("Nb keys in xml (" + std::to_string(settings.keyCount) +
                               ") is different of nb resources files (" + std::to_string(count) + ")");
    if (!m_keys.empty() && m_keys.begin()->first != settings.midiFirst)
        THROW_TARVEL_EXCEPTION("Midi Note found in xml (" + std::to_string(settings.midiFirst) +
                               ") is not in the file (" + std::to_string(m_keys.begin()->first) + ")");
    SetLayoutMode(LayoutScaled);
}

EightPositionsKeyboard::~EightPositionsKeyboard()
{
    // The listeners are removed while the key components still exist. After DeleteAllSmartChildren
    // the pointers in m_keys must not be used, so the records are cleared last.
    for (auto& [note, key] : m_keys)
        for (EightPositionsKeyboardKey* part : {key.upperKey, key.lowerKey})
            if (part != nullptr)
                DeclarativeUI::RemoveListener(part, this);
    m_inner->DeleteAllSmartChildren();
    m_inner.reset();
    m_keys.clear();
}

// Reads the note from each subfolder's name and the position and x offset from each file's name. A
// folder "key_60" holding "lower_pos_3_x_120.png" gives note 60, the lower part, position 3 and x
// = 120, stored at index 2. Without the leading word, as in "pos_3_x_120.png", the picture belongs
// to the upper part. Files with other names make the scan fail.
void EightPositionsKeyboard::FillMapKeysInfos(const std::string& folder)
{
    m_keys.clear();
    const std::string scale = ScaleName();
    const std::string message = "EightPositionsKeyboard bitmap name not well formed : "
                                "key_up_MIDI_bounds_POSXSTART_POSXEND ";
    // The map is emptied before the throw, so a failed scan leaves no half-filled set of keys.
    auto fail = [&](const std::string& path) {
        m_keys.clear();
        THROW_TARVEL_EXCEPTION(message + path);
    };
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder)))
    {
        if (!entry.is_directory())
            continue;
        const std::string folderName = entry.path().filename().string();
        const std::vector<std::string> keyPieces = SplitAtUnderscores(folderName);
        if (keyPieces.empty() || keyPieces[0] != "key")
        {
            TLOG("gui", CLog::Error,
                 TARVEL_SOURCE_FILE_NAME << ":" << __LINE__
                                         << " [FillMapKeysInfos] Folder found in EightPositionsKeyboard path is not a "
                                            "key : "
                                         << folderName);
            break;
        }
        if (keyPieces.size() < 2)
            throw std::out_of_range("key folder name " + folderName + " has no note");
        const int note = DecimalToInt32(keyPieces[1]);
        // Folders for notes outside the configured range are skipped, so one picture set can hold
        // more keys than this keyboard shows.
        if (note < m_settings.midiFirst || note >= m_settings.midiFirst + m_settings.keyCount)
            continue;
        for (const auto& file : std::filesystem::directory_iterator(entry.path()))
        {
            if (file.is_directory())
                continue;
            const std::string full = file.path().string();
            const std::vector<std::string> p = SplitAtUnderscores(file.path().stem().string());
            bool lower = false;
            int position = 0;
            int x = 0;
            if (p.size() >= 5 && p[1] == "pos" && p[3] == "x")
            {
                // Any first word other than "lower" selects the upper part.
                lower = p[0] == "lower";
                position = DecimalToInt32(p[2]);
                x = DecimalToInt32(p[4]);
            }
            else if (p.size() >= 4 && p[0] == "pos" && p[2] == "x")
            {
                position = DecimalToInt32(p[1]);
                x = DecimalToInt32(p[3]);
            }
            else
                fail(full);
            // The record holds positions 1 to 8 only: any other number is a badly formed name.
            if (position < 1 || position > 8)
                fail(full);
            std::string stored = full;
            // Puts the placeholder back in place of the current scale name, the reverse of what
            // GetKeyPositionImagePath does when it loads the picture.
            ReplaceAllInPlace(stored, scale, "__SIZE__");
            // The record comes into being with its first valid file. A key folder without files
            // adds nothing, and the constructor's count check then reports it.
            KeyRecord& key = m_keys[note];
            const auto index = static_cast<size_t>(position - 1);
            (lower ? key.lower : key.upper)[index] = stored;
            // The upper and lower pictures of one position share this x, and the last file read
            // wins. Directory order is unspecified, so both names must carry the same number.
            key.x[index] = x;
        }
    }
}

EightPositionsKeyboard::KeyRecord* EightPositionsKeyboard::Find(int note)
{
    const auto found = m_keys.find(note);
    return found != m_keys.end() ? &found->second : nullptr;
}

void EightPositionsKeyboard::UpdateAfterChildrenLoading()
{
    if (m_settings.blackKeyHeight >= 0 && getHeight() > 0)
    {
        // A configured height fixes the ratio in advance: 60 in a keyboard 100 high gives 0.6.
        // Setting the flag keeps the first click on a black key from measuring the picture
        // instead.
        m_blackRatio = static_cast<float>(m_settings.blackKeyHeight) / static_cast<float>(getHeight());
        m_blackRatioSet = true;
    }
}

// Builds or rebuilds all key components from the records in m_keys. Old listeners go first, then
// the old components, then the held notes that referred to them; only after that are the pointers
// replaced. It can therefore run again, but a press in progress is forgotten.
void EightPositionsKeyboard::InitAsynchronouslyAtTheEnd()
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (auto& [note, key] : m_keys)
        for (EightPositionsKeyboardKey* part : {key.upperKey, key.lowerKey})
            if (part != nullptr)
                DeclarativeUI::RemoveListener(part, this);
    DeleteAllSmartChildren();
    m_inner->DeleteAllSmartChildren();
    m_held.clear();
    m_totalWidth = -1;
    TarvelImageManager& images = *TarvelImageManager::GetInstance();
    int32_t h = 0;
    for (auto& [note, key] : m_keys)
    {
        key.lowerKey = nullptr;
        const std::string prefix = getName().toStdString() + "_" + std::to_string(note) + "_";
        // Only white keys with a lower picture for position 1 get a second part. Both parts are
        // given the same parameter id, so they act as one key.
        if (IsWhiteNote(note) && !key.lower[0].empty())
            key.lowerKey =
                new EightPositionsKeyboardKey(prefix + "Lower", note, m_generator, m_settings.firstParamId + h);
        key.upperKey = new EightPositionsKeyboardKey(prefix + "Upper", note, m_generator, m_settings.firstParamId + h);
        // Stops at the first missing upper picture, so positions must be present without gaps from
        // 1: with 1, 2 and 4 on disk, only 1 and 2 are used.
        for (size_t n = 0; n < 8 && !key.upper[n].empty(); ++n)
        {
            key.upperKey->PositionPaths().push_back(key.upper[n]);
            std::string path = key.upper[n];
            ReplaceAllInPlace(path, "__SIZE__", ScaleName());
            int32_t w = 0;
            int32_t hh = 0;
            images.GetImageSize(path, w, hh, true);
            key.width[n] = w;
            key.upperHeight[n] = hh;
            // The lower part starts with the upper height and takes its own only if its picture's
            // size can be read.
            key.lowerHeight[n] = hh;
            // The total width is the rightmost edge over all keys and positions: x = 120 with a
            // picture 30 wide reaches 150. LayoutKeys does nothing while this stays at zero or
            // below.
            m_totalWidth = std::max(m_totalWidth, key.x[n] + w);
            if (key.lowerKey != nullptr && !key.lower[n].empty())
            {
                key.lowerKey->PositionPaths().push_back(key.lower[n]);
                std::string lowerPath = key.lower[n];
                ReplaceAllInPlace(lowerPath, "__SIZE__", ScaleName());
                int32_t lw = 0;
                int32_t lh = 0;
                if (images.GetImageSize(lowerPath, lw, lh, true))
                    key.lowerHeight[n] = lh;
            }
        }
        ++h;
    }
    addAndMakeVisible(m_inner.get(), -1);
    m_inner->toFront(false);
    const int n = static_cast<int>(m_keys.size());
    int i = 0;
    for (auto& [note, key] : m_keys)
    {
        // In JUCE -1 inserts at the front and 0 at the back. With transparency, keys of the first
        // half stack upwards and the rest go behind them; the toFront calls below then refine the
        // order.
        const int z = m_settings.transparency && i < n / 2 ? -1 : 0;
        for (EightPositionsKeyboardKey* part : {key.upperKey, key.lowerKey})
        {
            if (part == nullptr)
                continue;
            DeclarativeUI::AddListener(part, this);
            m_inner->addAndMakeVisible(part, z);
        }
        UpdateKey(note);
        for (EightPositionsKeyboardKey* part : {key.upperKey, key.lowerKey})
            if (part != nullptr)
                m_inner->AddSmartChild(part);
        ++i;
    }
    // The height is divided by the render scale, while the width stays in picture pixels;
    // LayoutKeys fits the width with its transform.
    m_inner->setBounds(0, 0, std::max(0, m_totalWidth),
                       static_cast<int>(static_cast<float>(getHeight()) / GetRenderScale()));
    LayoutKeys();
    const int f = m_settings.midiFirst;
    auto front = [this](int note, bool upper) {
        if (KeyRecord* key = Find(note))
            if (EightPositionsKeyboardKey* part = upper ? key->upperKey : key->lowerKey)
                part->toFront(true);
    };
    // Works from both ends towards the middle, so parts raised later, nearer the centre, lie on
    // top. With f = 60 and n = 8, the first round raises the upper parts of 61 and 66, then the
    // lower parts of 60 and 67.
    for (int k = 0; k < n / 2; ++k)
    {
        front(f + 1 + k, true);
        front(f + n - 2 - k, true);
        front(f + k, false);
        front(f + n - 1 - k, false);
        // Two neighbouring white keys, such as 64 and 65, have no black key between them; the
        // inner one's upper part is raised again above the lower part just brought forward.
        if (IsWhiteNote(f + k) && IsWhiteNote(f + k + 1))
            front(f + 1 + k, true);
        if (IsWhiteNote(f + n - 1 - k) && IsWhiteNote(f + n - 2 - k))
            front(f + n - 2 - k, true);
    }
    if (n > 0 && IsWhiteNote(f + n / 2))
        front(f + n / 2, false);
    SetLayoutMode(LayoutProportional);
}

// Brings picture and bounds of both parts in line with the key's state. The picture is reloaded
// only when the position changed or none is loaded, so repeated calls are cheap.
void EightPositionsKeyboard::UpdateKey(int note)
{
    KeyRecord* key = Find(note);
    if (key == nullptr || key->upperKey == nullptr)
        return;
    for (EightPositionsKeyboardKey* part : {key->upperKey, key->lowerKey})
    {
        if (part == nullptr)
            continue;
        const int position = part->ComputePosition();
        if (position != part->GetPosition() || !part->GetPicture().isValid())
        {
            part->SetPosition(position);
            part->ReloadImage();
        }
    }
    // Both parts take x and width from the upper part's position, which keeps them aligned. The
    // clamp keeps the index inside the eight entries of the record.
    const auto p = static_cast<size_t>(std::clamp(key->upperKey->GetPosition(), 0, 7));
    key->upperKey->setBounds(key->x[p], 0, key->width[p], key->upperHeight[p]);
    if (key->lowerKey != nullptr)
        key->lowerKey->setBounds(key->x[p], 0, key->width[p], key->lowerHeight[p]);
}

void EightPositionsKeyboard::LayoutKeys()
{
    if (m_totalWidth <= 0)
        return;
    for (auto& [note, key] : m_keys)
    {
        UpdateKey(note);
        // UpdateKey skips the reload when the position is unchanged, so it is forced here to pick
        // up pictures for the current scale name.
        for (EightPositionsKeyboardKey* part : {key.upperKey, key.lowerKey})
            if (part != nullptr)
                part->ReloadImage();
    }
    // A keyboard 700 wide over pictures spanning 1400 gives 0.5. The drag handler uses the same
    // product with keyScale to convert points, so the two must change together.
    m_fitScale = static_cast<float>(getWidth()) / static_cast<float>(m_totalWidth);
    const float s = m_fitScale * m_settings.keyScale;
    m_inner->setTransform(juce::AffineTransform::scale(s));
    m_inner->repaint();
    repaint();
}

// A black key's picture may be taller than the key drawn in it, so its ratio is stretched to the
// drawn part: with m_blackRatio at 0.6, a click at 0.3 of the height counts as 0.5.
int EightPositionsKeyboard::VelocityOf(bool black, float ratio) const
{
    if (black)
        ratio /= m_blackRatio;
    return VelocityFromRatio(ratio);
}

// keyHeight must be above zero. With ignoreBlackKeyZone set, a black key is measured over its full
// height like a white one.
int EightPositionsKeyboard::ComputeVelocity(bool isBlackKey, bool ignoreBlackKeyZone, const int& y,
                                            const int& keyHeight)
{
    return VelocityOf(isBlackKey && !ignoreBlackKeyZone, static_cast<float>(y) / static_cast<float>(keyHeight));
}

// parentKey is the key where the press began, which differs from keyNum after a drag. An unknown
// note is logged and leaves m_held as it was.
void EightPositionsKeyboard::NoteOnMouse(int keyNum, int velocity, int parentKey)
{
    KeyRecord* key = Find(keyNum);
    if (key == nullptr || key->upperKey == nullptr)
    {
        TLOG("midi", CLog::Error,
             TARVEL_SOURCE_FILE_NAME << ":" << __LINE__
                                     << " [NoteOnMouse] Midi Note sent not enabled on EightPositionsKeyboard"
                                     << "\n[LOG] ## inKeyNum = " << keyNum << "\n[LOG] ## inParentKey = " << parentKey);
        return;
    }
    m_held[parentKey].current = keyNum;
    key->upperKey->SetVelocity(velocity);
}

// Releases the note now sounding for this press, not necessarily parentKey itself. The entry in
// m_held stays, since a drag goes on using it; the mouse-up handler erases it.
void EightPositionsKeyboard::NoteOffMouse(int parentKey)
{
    const auto held = m_held.find(parentKey);
    const int n = held != m_held.end() ? held->second.current : -1;
    KeyRecord* key = Find(n);
    if (key == nullptr || key->upperKey == nullptr)
    {
        TLOG("midi", CLog::Error,
             TARVEL_SOURCE_FILE_NAME << ":" << __LINE__
                                     << " [NoteOffMouse] Midi Note sent not enabled on EightPositionsKeyboard"
                                     << "\n[LOG] ## key = " << n);
        return;
    }
    key->upperKey->SetVelocity(0);
}

void EightPositionsKeyboard::onSmartComponentClicked(SmartComponent* c, const juce::MouseEvent& e)
{
    auto* key = dynamic_cast<EightPositionsKeyboardKey*>(c);
    if (key == nullptr || key->getHeight() <= 0)
        return;
    const int a = key->GetNote();
    const bool black = !IsWhiteNote(a);
    // Without a configured height, the first black key clicked is measured once and the ratio
    // serves all black keys.
    if (black && !m_blackRatioSet)
    {
        const juce::Image& picture = key->GetPicture();
        m_blackRatio = 1.0f;
        if (picture.isValid())
        {
            bool seen = false;
            // Searches downwards from row 10 for the first fully transparent row below a drawn
            // one. In a picture 200 high whose key ends at row 119, row 120 gives 0.6; if no such
            // row exists the ratio stays 1.
            for (int row = 10; row < picture.getHeight(); ++row)
            {
                bool any = false;
                for (int x = 0; x < picture.getWidth() && !any; ++x)
                    any = picture.getPixelAt(x, row).getAlpha() != 0;
                if (any)
                    seen = true;
                else if (seen)
                {
                    m_blackRatio = static_cast<float>(row) / static_cast<float>(picture.getHeight());
                    break;
                }
            }
        }
        m_blackRatioSet = true;
    }
    const int velocity = VelocityOf(black, static_cast<float>(e.y) / static_cast<float>(key->getHeight()));
    NoteOnMouse(a, velocity, a);
    HeldNote& held = m_held[a];
    // The point is kept in m_inner's coordinates, not the key's, so that a drag can compare it
    // across keys.
    held.lastX = key->getX() + e.x;
    held.lastY = key->getY() + e.y;
}

void EightPositionsKeyboard::onSmartComponentMouseUp(SmartComponent* c, const juce::MouseEvent&)
{
    auto* key = dynamic_cast<EightPositionsKeyboardKey*>(c);
    if (key == nullptr)
        return;
    // The release must come before the erase, because NoteOffMouse finds the sounding note in that
    // entry.
    NoteOffMouse(key->GetNote());
    m_held.erase(key->GetNote());
}

// Slides a held press from note to note. The events keep coming from the key where the press
// began, so the key under the pointer has to be looked up, and m_held is indexed by the starting
// key throughout.
void EightPositionsKeyboard::onSmartComponentMouseDrag(SmartComponent* c, const juce::MouseEvent& e)
{
    auto* from = dynamic_cast<EightPositionsKeyboardKey*>(c);
    if (from == nullptr)
        return;
    const juce::Point<int> q(from->getX() + e.x, from->getY() + e.y);
    const float s = m_fitScale * m_settings.keyScale;
    // q is in m_inner's unscaled coordinates, while getComponentAt expects the keyboard's own: at
    // a scale of 0.5, x = 400 becomes 200.
    const juce::Point<int> p(static_cast<int>(static_cast<float>(q.x) * s),
                             static_cast<int>(static_cast<float>(q.y) * s));
    auto* target = dynamic_cast<EightPositionsKeyboardKey*>(getComponentAt(p));
    const auto held = m_held.find(from->GetNote());
    if (target == nullptr || held == m_held.end())
        return;
    HeldNote& h = held->second;
    const int o = target->GetNote();
    const int l = h.current;
    // The note changes only if the pointer moved the same way as the pitch. From 60 at x = 100,
    // reaching 62 at x = 110 counts. The same note never counts, so holding still does not
    // retrigger.
    bool move = (o > l && q.x > h.lastX) || (o < l && q.x < h.lastX);
    // Between a black and a white key a vertical move is enough: down to a white one, up to a
    // black one. UpdateKey places keys at y = 0, which makes the heights comparable.
    if (!move)
        move = (IsWhiteNote(o) && !IsWhiteNote(l) && (q.y - target->getY()) > h.lastY) ||
               (!IsWhiteNote(o) && IsWhiteNote(l) && (q.y - target->getY()) < h.lastY);
    if (!move)
        return;
    // Updated only when the note changes, so later moves are measured from the last change and not
    // from the previous mouse event.
    h.lastX = q.x;
    h.lastY = q.y;
    TLOG("gui_event", CLog::Notice, "Drag kbd - release note " << l);
    // The old note must end first, since NoteOnMouse overwrites the entry that tells which note is
    // sounding.
    NoteOffMouse(from->GetNote());
    const int velocity = target->getHeight() > 0
                             ? VelocityOf(!IsWhiteNote(o), static_cast<float>(q.y - target->getY()) /
                                                               static_cast<float>(target->getHeight()))
                             : 1;
    TLOG("gui_event", CLog::Notice,
         "Drag event from " << from->GetNote() << " to " << o << "(velo:" << velocity << ")");
    NoteOnMouse(o, velocity, from->GetNote());
}

// Records on both parts of a key whether its white or black neighbour on the left is down, then
// refreshes its picture. A note beyond the last key is ignored, so callers need no range check.
void EightPositionsKeyboard::SetNeighbourFlag(int note, bool white, bool pressed)
{
    KeyRecord* key = Find(note);
    if (key == nullptr)
        return;
    const auto flag = static_cast<uint8_t>(pressed ? 1 : 0);
    for (EightPositionsKeyboardKey* part : {key->upperKey, key->lowerKey})
        if (part != nullptr)
            (white ? part->m_leftWhite : part->m_leftBlack) = flag;
    UpdateKey(note);
}

void EightPositionsKeyboard::onSmartComponentToggleStateChanged(SmartComponent* c)
{
    auto* key = dynamic_cast<EightPositionsKeyboardKey*>(c);
    if (key == nullptr)
        return;
    const int a = key->GetNote();
    const bool pressed = key->GetToggleState();
    UpdateKey(a);
    if (!IsWhiteNote(a))
        SetNeighbourFlag(a + 1, false, pressed);
    else
        SetNeighbourFlag(IsWhiteNote(a + 1) ? a + 1 : a + 2, true, pressed);
}

} // namespace Tarvel::JuceTarvelLib
