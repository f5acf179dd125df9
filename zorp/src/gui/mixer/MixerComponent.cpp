/*
 * Keeps the order and the selection of a row of mixer strips and carries out what concerns several
 * of them, through IMixerStrip alone. A change of a strip's selection arrives in SelectChannel,
 * which rewrites the other strips and m_selection while m_busy is set; a level change arrives in
 * MoveSelectedFaders, which reads that selection to move the others. m_strips, in creation order,
 * is the basis for positions, for ranges and for the pairing of strips in a copy. The strip
 * pointers are not owned here, so a strip has to call RemoveStrip before it goes.
 */
#include "gui/mixer/MixerComponent.h"

#include <algorithm>
#include <set>

#include "CLog.h"
#include "gui/actions/HeldModifierKeys.h"
#include "core/widgets/layout/ZoomableComponent.h"

namespace Tarvel::Baltaro
{

using namespace JuceTarvelLib;
using namespace JuceTarvelLib::DeclarativeUI;

MixerComponent::MixerComponent(const std::string& name, SmartComponent* searchRoot)
    : SmartComponent(name)
    , m_searchRoot(searchRoot)
    , m_modifiers(HeldModifierKeys)
{
    // Until this slot has received a value above 0, CopyMixer returns without doing anything.
    RegisterSlot<void(int)>("EnableCopyMix", [this](int on) { m_copyMixEnabled = on > 0; });
    RegisterSlot<void(const std::string&)>("CopyMixer", [this](const std::string& target) { CopyMixer(target); });
    RegisterSlot<void()>("SelectAll", [this] { SelectAll(); });
    RegisterSlot<void()>("UnselectAll", [this] { UnselectAll(); });
    RegisterSlot<void()>("ResetFaders", [this] { ResetFaders(); });
}

void MixerComponent::AddStrip(IMixerStrip* strip)
{
    if (strip != nullptr)
        m_strips.push_back(strip);
}

void MixerComponent::RemoveStrip(IMixerStrip* strip)
{
    // The pointer has to leave all four containers, since none of them owns it and a leftover
    // would be followed after the strip has gone. std::erase drops every entry in m_selection; a
    // mono strip with both sides selected has two.
    m_left.erase(strip);
    std::erase(m_strips, strip);
    std::erase(m_selection, strip);
    std::erase(m_copyTargets, strip);
}

void MixerComponent::SetStripLeft(IMixerStrip* strip, bool left)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (strip == nullptr)
        return;
    if (!left)
    {
        m_left.erase(strip);
        return;
    }
    m_left.insert(strip);
    // Each SetSelected can come back as a SelectChannel call. With no key held, that call would
    // take the plain click branch and clear the selection of the whole mixer; m_busy makes it
    // return at once.
    m_busy = true;
    for (int side = 0; side < 2; ++side)
        if (strip->IsSelected(side))
            strip->SetSelected(false, side);
    std::erase(m_selection, strip);
    m_busy = false;
}

// A strip that is not in the list reads as 0, like the first one. The result is used as an index
// into m_strips, so the list must not be empty; the range branch of SelectChannel tests that
// first.
int MixerComponent::PositionOf(const IMixerStrip* strip) const
{
    const auto found = std::find(m_strips.begin(), m_strips.end(), strip);
    return found != m_strips.end() ? static_cast<int>(found - m_strips.begin()) : 0;
}

// Shift with a selection takes a range, no key replaces the whole selection, and the other cases
// change this one side only. m_selection gains an entry for each side selected, the newest at the
// back, where the next Shift click looks for the other end of its range.
void MixerComponent::SelectChannel(bool selected, IMixerStrip* strip, int side)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // The Select writes below come back here through the strips: ignored.
    if (m_busy || strip == nullptr)
        return;
    m_busy = true;
    const juce::ModifierKeys modifiers = m_modifiers();
    const bool shift = modifiers.isShiftDown();
    const bool ctrl = modifiers.isCtrlDown();

    if (shift && selected && !m_strips.empty())
    {
        const int clicked = PositionOf(strip);
        int lo = clicked;
        int hi = clicked;
        // The range runs from the strip selected last to the clicked one, in either direction.
        // With nothing selected it is the clicked strip alone.
        if (!m_selection.empty())
        {
            const int last = PositionOf(m_selection.back());
            lo = std::min(clicked, last);
            hi = std::max(clicked, last);
        }
        IMixerStrip* first = m_strips[static_cast<size_t>(lo)];
        IMixerStrip* end = m_strips[static_cast<size_t>(hi)];
        int startSide = 0;
        int endSide = 0;
        if (lo != hi)
        {
            // The two outer strips may take part with one side only. With side 1 of strip 2 and
            // side 0 of strip 4 selected, startSide is 1 and endSide is 0, so the range is side 1
            // of strip 2, both sides of a mono strip 3, and side 0 of strip 4.
            startSide = first->IsStereo() ? 0 : (first->IsSelected(1) ? 1 : 0);
            endSide = end->IsStereo() ? 0 : (end->IsSelected(0) ? 0 : 1);
        }
        else
        {
            // Within a single strip the selected sides decide: side 0 alone gives 0 to 0, side 1
            // alone gives 1 to 1, and both or neither give 0 to 1.
            const int s0 = first->IsSelected(0) ? 1 : 0;
            const int s1 = first->IsSelected(1) ? 1 : 0;
            startSide = std::min(1 - s0, s1);
            endSide = std::max(s1, 1 - s0);
        }
        // This clears the flags and the m_selection that the range was worked out from, so it must
        // not come any earlier.
        UnselectAll();
        for (int k = lo; k <= hi; ++k)
        {
            IMixerStrip* current = m_strips[static_cast<size_t>(k)];
            if (IsStripLeft(current))
                continue;
            const int lastSide = current->IsStereo() ? 0 : 1;
            for (int n = 0; n <= lastSide; ++n)
            {
                if ((k == lo && n < startSide) || (k == hi && n > endSide))
                    continue;
                current->SetSelected(true, n);
                m_selection.push_back(current);
            }
        }
    }
    else if (!ctrl && !shift)
    {
        // The clicked strip is cleared as well, so its own value has to be written again
        // afterwards.
        UnselectAll();
        strip->SetSelected(selected, side);
        if (selected)
            m_selection.push_back(strip);
    }
    else if (selected)
    {
        strip->SetSelected(true, side);
        m_selection.push_back(strip);
    }
    else
    {
        // Only one entry goes, so that the other side of the same mono strip keeps its own.
        if (const auto found = std::find(m_selection.begin(), m_selection.end(), strip); found != m_selection.end())
            m_selection.erase(found);
        strip->SetSelected(false, side);
    }
    m_busy = false;
}

// The other selected sides move by the same difference: when the moved fader goes from 0.5 to 0.6,
// one at 0.3 goes to 0.4. Nothing happens with fewer than two entries in the selection, or when
// the moved side is not selected itself.
void MixerComponent::MoveSelectedFaders(float level, float previous, IMixerStrip* strip, int side)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_selection.size() < 2 || strip == nullptr || !strip->IsSelected(side))
        return;
    // Targets may lie outside 0..1: the strip clamps its real level and keeps the rest as its
    // virtual level, so that a group keeps its spread when moved back.
    const auto target = [&](IMixerStrip* s, int n) {
        // A fader at 0.9 moved by 0.3 gets the target 1.2, and the way back gives 0.9 again; a
        // limit of 1.0 here would bring it back to 0.7.
        return std::clamp(s->GetVirtualLevel(n) + level - previous, -1.0f, 2.0f);
    };
    std::set<IMixerStrip*> handled;
    for (IMixerStrip* s : m_selection)
    {
        // A mono strip with both sides selected is listed twice, and a second pass would add the
        // difference a second time.
        if (!handled.insert(s).second)
            continue;
        const bool stereo = s->IsStereo();
        // The side that started the move is left out, as its level has changed already. A stereo
        // strip is moved through side 0 only.
        if ((s->IsSelected(0) || stereo) && level != previous && (s != strip || (side != 0 && !stereo)))
            s->MoveFader(target(s, 0), 0);
        if (s->IsSelected(1) && !stereo && level != previous && (s != strip || side != 1))
            s->MoveFader(target(s, 1), 1);
    }
    // The marks go only after the last fader has moved, because level writes can call back into
    // the strips while the loop above runs.
    for (IMixerStrip* s : m_selection)
        s->ClearMoving();
}

// Counts the places before the strip: a stereo strip or a shown side 0 adds one, a shown side 1
// adds one more. After two mono strips with both sides shown, the stereo strip asked for is at 4.
// Strips are matched by name, not by pointer.
int MixerComponent::FindChannelIndex(const IMixerStrip* strip) const
{
    int position = 0;
    for (const IMixerStrip* s : m_strips)
    {
        if (s->GetStripName() == strip->GetStripName() && s->IsStereo())
            return position;
        position += (s->IsStereo() || s->IsSideShown(0)) ? 1 : 0;
        position += s->IsSideShown(1) ? 1 : 0;
    }
    CLog::Log("gui", CLog::Error, "Cannot find channel" + strip->GetStripName() + "in Mixer");
    return -1;
}

// Side 1 comes after its own side 0 when that is shown: with 3 places before the strip, side 1 is
// at 4, or at 3 when side 0 is hidden.
int MixerComponent::FindChannelIndex(const IMixerStrip* strip, int side) const
{
    int position = 0;
    for (const IMixerStrip* s : m_strips)
    {
        if (s->GetStripName() == strip->GetStripName() && (side == 0 || side == 1) && s->IsSideShown(side))
            return side == 0 ? position : position + (s->IsSideShown(0) ? 1 : 0);
        position += (s->IsStereo() || s->IsSideShown(0)) ? 1 : 0;
        position += s->IsSideShown(1) ? 1 : 0;
    }
    CLog::Log("gui", CLog::Error, "Cannot find channel" + strip->GetStripName() + "in Mixer");
    return -1;
}

void MixerComponent::ShowChannelRange(int first, int count)
{
    // Only a zoomable container can scroll the strips into view.
    auto* zoomable = dynamic_cast<ZoomableComponent*>(getParentComponent());
    if (zoomable == nullptr)
        return;
    const float scale = GetRenderScale();
    // Half the width of the range, which takes x to its centre. At scale 1, first 2 and count 4
    // give a half of 320, an x of 640 and a border of 378, which is half the range and two
    // margins.
    const float half = scale * static_cast<float>(count) * kStripWidth * 0.5f;
    const auto x = static_cast<int>(scale * static_cast<float>(first) * kStripWidth + half);
    const auto border = static_cast<int>(scale * 2.0f * kStripMargin + half);
    zoomable->AutoScrollAt(x, 0, border, 10000);
}

void MixerComponent::SelectAll()
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_busy = true;
    m_selection.clear();
    for (IMixerStrip* s : m_strips)
    {
        if (IsStripLeft(s))
            continue;
        // A stereo strip is selected through side 0 and gets one entry; a mono strip gets one for
        // each side shown.
        if (s->IsStereo())
        {
            s->SetSelected(true, 0);
            m_selection.push_back(s);
            continue;
        }
        for (int side = 0; side < 2; ++side)
        {
            if (!s->IsSideShown(side))
                continue;
            s->SetSelected(true, side);
            m_selection.push_back(s);
        }
    }
    m_busy = false;
}

void MixerComponent::UnselectAll()
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_selection.clear();
    for (IMixerStrip* s : m_strips)
    {
        s->SetSelected(false, 0);
        s->SetSelected(false, 1);
    }
}

void MixerComponent::ResetFaders()
{
    // Drops what earlier group moves kept beyond the range of the faders, so that the next group
    // move starts from the real levels.
    for (IMixerStrip* s : m_strips)
        for (int side = 0; side < 2; ++side)
            s->SetVirtualLevel(side, s->GetLevel(side));
}

void MixerComponent::CopyMixer(const std::string& targetName)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!m_copyMixEnabled || targetName == getName().toStdString())
        return;
    auto* target =
        m_searchRoot != nullptr ? dynamic_cast<MixerComponent*>(m_searchRoot->GetChild(targetName, true)) : nullptr;
    if (target == nullptr)
    {
        CLog::Log("gui", CLog::Error, "Cannot find CopyMix target Mixer: " + targetName);
        return;
    }
    m_copyTargets = target->m_strips;
    // Strips are paired by position and the longer mixer's rest is left alone: 8 strips copied
    // onto 6 copy the first 6.
    const size_t count = std::min(m_strips.size(), m_copyTargets.size());
    for (size_t i = 0; i < count; ++i)
    {
        // Every pair is inactive before the first copy and active again only after the last one,
        // since a write to one strip can reach its neighbours at once.
        m_strips[i]->SetActive(false);
        m_copyTargets[i]->SetActive(false);
    }
    for (size_t i = 0; i < count; ++i)
        m_strips[i]->CopyTo(*m_copyTargets[i]);
    for (size_t i = 0; i < count; ++i)
    {
        m_strips[i]->SetActive(true);
        m_copyTargets[i]->SetActive(true);
        m_copyTargets[i]->Disable(kCopyDisableMs);
        m_strips[i]->Disable(kCopyDisableMs);
    }
    m_copyTargets.clear();
}

} // namespace Tarvel::Baltaro
