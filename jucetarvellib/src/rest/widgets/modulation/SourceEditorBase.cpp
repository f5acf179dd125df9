/*
 * Shows the modulations of one destination as a grid of knobs beside its owner component, and
 * handles hovering and drags over them. RefreshContent asks the derived editor for the entries,
 * computes the grid, and has PlaceItem bind and colour one amount knob, and if needed one
 * sidechain knob, per entry. The index of an entry is also the index of its knobs and its drop
 * zone, so these lists must stay parallel. Dropping on a knob's zone adds a sidechain: the
 * assignment is written when the drag enters, taken back when it leaves, and kept on a drop.
 */
#include "rest/widgets/modulation/SourceEditorBase.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "CException.h"
#include "core/component/SmartComponentSignals.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "math/ArithmeticExpression.h"
#include "rest/widgets/modulation/IDragSource.h"
#include "rest/widgets/modulation/ModulationBinding.h"
#include "rest/widgets/modulation/ModulationDragDest.h"
#include "core/widgets/sliders/views/SoftKnob.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

constexpr const char* kAttributesContext = "Tarvel::JuceTarvelLib::SourceEditorAttributes::SourceEditorAttributes";
// Alpha out of 255, so a dimmed knob shows at 20 percent opacity.
constexpr uint8_t kDimmedAlpha = 51;
// Opaque blue in ARGB order. It stands in wherever a source index has no colour.
constexpr juce::uint32 kNoSidechainColour = 0xFF0000FFu;

[[noreturn]] void ThrowAttributeError(const std::string& message)
{
    throw Tarvel::CException(message, kAttributesContext, __LINE__);
}

// Reads the attributes from the node and its style, with the defaults taken from the freshly built
// struct itself. A list of the wrong length throws, so a bad description fails at construction and
// not at a later look-up.
SourceEditorAttributes ReadSourceEditorAttributes(DeclarativeUI::SShared& context, const rapidxml::xml_node<>& node,
                                                  int32_t nbSrc)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& constants = context.doubleConstants;
    constexpr int32_t unbounded = std::numeric_limits<int32_t>::max();
    SourceEditorAttributes a;
    a.knobSize = GetIntAttribute("knob-size", &node, style, a.knobSize, constants, unbounded);
    a.sidechainKnobSize =
        GetIntAttribute("sidechain-knob-size", &node, style, a.sidechainKnobSize, constants, unbounded);
    a.spaceBetweenKnobs =
        GetIntAttribute("space-between-knobs", &node, style, a.spaceBetweenKnobs, constants, unbounded);
    // The 255 is the largest value the byte this is stored in can hold.
    const int32_t perRow = GetIntAttribute("max-knob-per-row", &node, style, a.maxKnobsPerRow, constants, 255);
    // The layout divides by it.
    if (perRow < 1)
        ThrowAttributeError("[SourceEditorBase] max-knob-per-row must be at least 1");
    a.maxKnobsPerRow = static_cast<uint8_t>(perRow);
    a.backgroundMargin = GetIntAttribute("bg-margin", &node, style, a.backgroundMargin, constants, unbounded);
    a.margin = GetIntAttribute("margin", &node, style, a.margin, constants, unbounded);
    a.sidechainZoneColour =
        TColour::GetColourAttributeOrDefault("sidechain-zone-bg-color", &node, style, a.sidechainZoneColour, context);

    for (const std::string& text : context.GetStringListAttribute("src-colors", &node, style, ","))
        a.sourceColours.push_back(TColour::ParseColour(context, text));
    // The lengths must match exactly: two colours for three sources throw, and so do four.
    if (a.sourceColours.size() != static_cast<size_t>(std::max(nbSrc, 0)))
        ThrowAttributeError(
            std::string("[SourceEditorBase] must define a color for each source through the attribute ") +
            "src-colors");
    // Either absent or one text per source. An empty list also makes PlaceItem leave the knobs'
    // tooltips as they are.
    a.sourceTooltips = context.GetStringListAttribute("src-tooltips", &node, style, ",");
    if (!a.sourceTooltips.empty() && a.sourceTooltips.size() != static_cast<size_t>(nbSrc))
        ThrowAttributeError(std::string("[SourceEditorBase] if defined, ") + "src-tooltips" +
                            " must declare a tooltip text for each source");
    for (const std::string& text : context.GetStringListAttribute("src-displayed", &node, style, ","))
        a.displayedSources.push_back(
            static_cast<uint8_t>(TruncateToInt32(ArithmeticExpression::Evaluate(text, constants))));
    // Without the attribute all sources are displayed, in index order.
    if (a.displayedSources.empty())
        for (int32_t s = 0; s < nbSrc; ++s)
            a.displayedSources.push_back(static_cast<uint8_t>(s));
    // The attribute lists indices, not flags: "1,3" with 4 sources gives false, true, false, true.
    // An index outside the sources throws, since it is used to write into the vector.
    a.bipolarSources.assign(static_cast<size_t>(std::max(nbSrc, 0)), false);
    for (const std::string& text : context.GetStringListAttribute("src-bipolar", &node, style, ","))
    {
        const int32_t index = TruncateToInt32(ArithmeticExpression::Evaluate(text, constants));
        if (index < 0 || index >= nbSrc)
            ThrowAttributeError("[SourceEditorBase] source index " + std::to_string(index) + " out of range");
        a.bipolarSources[static_cast<size_t>(index)] = true;
    }
    return a;
}

// Bounds in the parent, kept in the parent's child record so that later layouts keep them.
void SourceEditorBasePlace(SmartComponent& child, juce::Rectangle<int> bounds)
{
    child.setBounds(bounds);
    if (SmartComponent* parent = child.FindSmartParent())
        parent->UpdateChildRecordBounds(&child, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
}

// Visibility changes notify the whole subtree: only real changes are made.
void SetShown(juce::Component& component, bool shown)
{
    if (component.isVisible() != shown)
        component.setVisible(shown);
}

// Truncates each size by itself, so a sum of scaled sizes can be below the scaled sum: 25 at scale
// 1.5 gives 37, twice that is 74, while 50 gives 75. Places that have to line up must add up the
// same scaled parts.
int Scaled(float scale, int size)
{
    return static_cast<int>(scale * static_cast<float>(size));
}

} // namespace

// The signals other components can connect to. In those with two arguments the second is an index:
// the source for srcAssignedToCurrentDst and srcIsEdited, the owner's destination for the two
// editedModAmount ones.
struct SourceEditorBase::SourceSignals
{
    boost::signals2::signal<void(int, int)> srcAssignedToCurrentDst;
    boost::signals2::signal<void(int)> oneAmountIsHovered;
    boost::signals2::signal<void(int, int)> srcIsEdited;
    boost::signals2::signal<void(int, int)> editedModAmountId;
    boost::signals2::signal<void(int, int)> editedModAmountDestId;
    boost::signals2::signal<void(int)> editedModAmountSrc;
};

SourceEditorBase::SourceEditorBase(DeclarativeUI::SShared& context, const std::string& name,
                                   const rapidxml::xml_node<>& node)
    : IModulationEditor(context, name, node)
    , ISmartComponentListener(name + "_Listener")
    , SourceEditorAttributes(ReadSourceEditorAttributes(context, node, nbSrc))
    , m_signals(std::make_unique<SourceSignals>())
    , m_context(&context)
{
    // Registration takes addresses inside m_signals, so that object has to stay in place as long
    // as the editor lives.
    RegisterSignal("SrcAssignedToCurrentDst", &m_signals->srcAssignedToCurrentDst);
    RegisterSignal("OneAmountIsHovered", &m_signals->oneAmountIsHovered);
    RegisterSignal("SrcIsEdited", &m_signals->srcIsEdited);
    RegisterSignal("EditedModAmountId", &m_signals->editedModAmountId);
    RegisterSignal("EditedModAmountDestId", &m_signals->editedModAmountDestId);
    RegisterSignal("EditedModAmountSrc", &m_signals->editedModAmountSrc);
    RegisterSourceSlots();
}

// Stops the three timers that HandleTimer serves, so none of them ticks into an editor being torn
// down.
SourceEditorBase::~SourceEditorBase()
{
    for (int id : {SourceSignalsTimer, AmountHoverEndTimer, KnobHoverTimer})
        stopTimer(id);
}

void SourceEditorBase::RegisterSourceSlots()
{
    // The three slots ignore a source out of range. They change only the stored attribute; knobs
    // already shown take it over at their next placement.
    RegisterSlot<void(int, int)>("SetSrcIsBipolar", [this](int source, int bipolar) {
        if (source >= 0 && source < nbSrc && static_cast<size_t>(source) < bipolarSources.size())
            bipolarSources[static_cast<size_t>(source)] = bipolar != 0;
    });
    // Works only if the description declared tooltips, because an empty list has no element to
    // replace.
    RegisterSlot<void(const std::string&, int)>("SetSrcTooltip", [this](const std::string& text, int source) {
        if (source >= 0 && static_cast<size_t>(source) < sourceTooltips.size())
            sourceTooltips[static_cast<size_t>(source)] = text;
    });
    RegisterSlot<void(const std::string&, int)>("SetSrcColor", [this](const std::string& text, int source) {
        if (source >= 0 && source < nbSrc && static_cast<size_t>(source) < sourceColours.size())
            sourceColours[static_cast<size_t>(source)] = TColour::ParseColour(*m_context, text);
    });
}

// Judged by the entries of the last rebuild, and by their main source alone: a source used only as
// a sidechain still counts as free.
bool SourceEditorBase::IsSourceFree(int32_t src) const
{
    return std::none_of(m_entries.begin(), m_entries.end(),
                        [src](const ModulationEntry& e) { return e.source == src; });
}

std::string SourceEditorBase::GetSourceTooltip(int32_t src) const
{
    return src >= 0 && static_cast<size_t>(src) < sourceTooltips.size() ? sourceTooltips[static_cast<size_t>(src)]
                                                                        : std::string();
}

juce::Colour SourceEditorBase::SourceColour(uint8_t source) const
{
    return source < sourceColours.size() ? sourceColours[source] : juce::Colour(kNoSidechainColour);
}

// Does nothing when there is no owner or the owner is not a modulation destination. A source
// without a bipolar flag is shown as unipolar.
void SourceEditorBase::ShowEntryOnOwner(const ModulationEntry& entry)
{
    if (auto* dest = dynamic_cast<ModulationDragDest*>(GetOwner()))
        dest->ShowModulation(entry.amountId, entry.activatedId, entry.colour,
                             entry.source < bipolarSources.size() && bipolarSources[entry.source]);
}

void SourceEditorBase::HideModulationOnOwner()
{
    if (auto* dest = dynamic_cast<ModulationDragDest*>(GetOwner()))
        dest->HideModulation();
}

// Several components may share one index. The pointers are kept as given, without taking ownership
// or looking for duplicates.
void SourceEditorBase::RegisterDestination(int32_t destIndex, ModulationDragDest* dest)
{
    m_destinationsByIndex[destIndex].push_back(dest);
}

// ---- Children ----------------------------------------------------------------------------------

void SourceEditorBase::UpdateAfterChildrenLoading()
{
    // The children are found by name below, so the base class has to finish its loading step
    // first.
    IModulationEditor::UpdateAfterChildrenLoading();
    const std::string name = getName().toStdString();
    m_background = GetChild(name + " Background", true);
    const float scale = GetRenderScale();
    if (m_background != nullptr)
    {
        float thickness = 0.f;
        if (m_background->GetBorderOn())
        {
            // Kept without the scale, which UpdateChildrenLayout and RefreshContent multiply back
            // in: a thickness of 3 at scale 1.5 is stored as 2. The minimum of 0.1 keeps a very
            // thin border from fading to nothing.
            thickness = m_background->GetBorder().GetThickness() / scale;
            if (thickness > 0.f && thickness < 0.1f)
                thickness = 0.1f;
        }
        backgroundBorderThickness = thickness;
        backgroundCornerSize = static_cast<int32_t>(m_background->GetRoundedCornersSize() / scale);
    }
    else
        backgroundMargin = 0;

    // Drop zones share the background's coordinates when there is one. Otherwise they sit in the
    // editor itself and the background margin is 0.
    SmartComponent& zoneParent = m_background != nullptr ? *m_background : *this;
    // Child names count from 1 while the vectors count from 0. A missing child is skipped, which
    // shifts the later ones down; PlacesConsistent compares the resulting lengths.
    for (int32_t j = 1; j <= srcLimit; ++j)
    {
        const std::string place = std::to_string(j);
        if (auto* knob = dynamic_cast<SoftKnob*>(GetChild(name + " Amount " + place, true)))
        {
            m_amountKnobs.push_back(knob);
            DeclarativeUI::AddListener(knob, this);
        }
        if (auto* knob = dynamic_cast<SoftKnob*>(GetChild(name + " Sidechain " + place, true)))
        {
            m_sidechainKnobs.push_back(knob);
            DeclarativeUI::AddListener(knob, this);
            auto* zone = new SidechainDropZone(name + "Drop Amount " + place, *this);
            // Bounds and render context come before the zone is made visible, because its
            // setVisible computes the disc from its size and scale.
            zone->setBounds(0, 0, Scaled(scale, knobSize), Scaled(scale, knobSize + sidechainKnobSize));
            zone->SetRenderContext(GetRenderContext());
            zoneParent.addAndMakeVisible(zone);
            zoneParent.AddSmartChild(zone);
            zone->setVisible(true);
            m_dropZones.push_back(zone);
        }
        if (SmartComponent* placeholder = GetChild(name + " Fixed Modulation Placeholder " + place, true))
            m_placeholders.push_back(placeholder);
    }
}

void SourceEditorBase::UpdateChildrenLayout()
{
    // The base layout runs first, then border and corners are set again from their unscaled
    // values, so a changed scale reaches them too.
    IModulationEditor::UpdateChildrenLayout();
    if (m_background == nullptr)
        return;
    const float scale = GetRenderScale();
    m_background->GetBorder().SetThickness(backgroundBorderThickness * scale);
    m_background->SetRoundedCornersSize(static_cast<float>(backgroundCornerSize) * scale);
}

// Guards code that uses one index for a zone and both its knobs. An editor with amount knobs but
// no sidechain knobs is not consistent and gets no drop zones placed.
bool SourceEditorBase::PlacesConsistent() const
{
    return m_dropZones.size() == m_amountKnobs.size() && m_amountKnobs.size() == m_sidechainKnobs.size();
}

// ---- Content -----------------------------------------------------------------------------------

void SourceEditorBase::RebuildEntries()
{
    // The derived editor supplies ids and sources; colours and the tentative mark are added here
    // on each rebuild, so neither has to survive from the previous entries.
    m_entries = GetDestinationModulations(GetOwnerIndex());
    for (ModulationEntry& e : m_entries)
    {
        e.colour = SourceColour(e.source);
        e.sidechainColour = e.hasSidechain && e.sidechainSource < sourceColours.size()
                                ? sourceColours[e.sidechainSource]
                                : juce::Colour(kNoSidechainColour);
        e.isTentative = m_tentative.has_value() && e.amountId == *m_tentative;
    }
}

void SourceEditorBase::RefreshContent()
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::vector<SmartComponent*> placeholders;
    // Only placeholders visible at this moment take a place in the grid, after the entries.
    for (SmartComponent* p : m_placeholders)
        if (p->isVisible())
            placeholders.push_back(p);
    // With nothing to place, or while frozen, the present picture stays as it is, including its
    // visibility.
    if ((m_amountKnobs.empty() && placeholders.empty()) || m_frozen)
        return;
    RebuildEntries();
    if (m_entries.empty() && placeholders.empty())
    {
        if (isVisible())
            Hide();
        return;
    }
    const float s = GetRenderScale();
    const int K = Scaled(s, knobSize), H = Scaled(s, sidechainKnobSize), S = Scaled(s, spaceBetweenKnobs);
    const int M = Scaled(s, margin), G = Scaled(s, backgroundMargin);
    const int n = static_cast<uint8_t>(m_entries.size() + placeholders.size());
    const int perRow = maxKnobsPerRow;
    // Columns and rows: 7 items at 3 per row give 3 columns and (7 - 1) / 3 + 1 = 3 rows. An empty
    // grid has returned above, so n - 1 does not go negative here.
    const int c = std::min(perRow, n);
    const int r = (n - 1) / perRow + 1;
    const int P = K + S;
    const auto x = [&](int k) { return M + P * k + S; };
    // Outer margins, a gap on both sides of each knob, and the knobs. With margin 4, gap 6, knob
    // 30 and 3 columns this is 8 + 24 + 90 = 122; the last knob starts at x(2) = 82 and ends at
    // 112, leaving the 10 of gap and margin.
    const int W = 2 * M + S * (c + 1) + c * K;
    const bool onlyOne =
        (m_entries.size() == 1 && m_entries.front().isTentative) || (m_entries.empty() && !m_tentative.has_value());
    const bool consistent = PlacesConsistent();
    // Returns before any new geometry, so knobs do not jump away under a drag that relies on their
    // positions.
    if (m_keepLayout && consistent && !onlyOne)
    {
        KeepKnobPositions();
        Show();
        return;
    }

    // At most 256 places (n is a byte), so at most 256 rows.
    std::array<bool, 256> marked{};
    // Marks rows that need a strip for sidechain knobs. Dividing by c gives the right row: c
    // equals perRow once a row is full, and with fewer items they are all in row 0.
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].hasSidechain && c > 0 && i / static_cast<size_t>(c) < marked.size())
            marked[i / static_cast<size_t>(c)] = true;
    // During a drag each row reserves the strip, giving its drop zones room even where no
    // sidechain exists yet.
    const bool allRows = m_dragOver && consistent;
    // Number of strips above row k, each of which pushes that row down by H.
    const auto rowsBefore = [&](int k) {
        return allRows ? k : static_cast<int>(std::count(marked.begin(), marked.begin() + k, true));
    };
    const int A = allRows && !onlyOne ? r : static_cast<int>(std::count(marked.begin(), marked.begin() + r, true));
    // With margin 4, gap 6, knob 30, sidechain knob 15, 3 rows and one strip: 8 + 15 + 24 + 90 =
    // 137.
    const int Hc = 2 * M + A * H + (r + 1) * S + r * K;

    const juce::Rectangle<int> owner = GetOwnerBounds();
    const int width = W + 2 * G, height = Hc + 2 * G;
    // Centres the background, not the whole editor, under the owner. For an owner at 100 with
    // width 40, W = 122 and G = 10, the editor starts at 100 - 41 - 10 = 49 and its background at
    // 59, so both centres are at 120.
    int ex = owner.getX() - (W - owner.getWidth()) / 2 - G;
    // The background's top row overlaps the owner by one pixel, so the pointer crosses no gap
    // between them.
    int ey = owner.getBottom() - G - 1;
    if (const juce::Component* parent = getParentComponent())
    {
        // Keeps the editor inside the parent horizontally, and moves it above the owner when it
        // would run past the bottom edge.
        ex = ex < 0 ? 0 : std::min(ex, parent->getWidth() - width);
        if (owner.getBottom() - G + height > parent->getHeight())
            ey = owner.getY() - height + 1;
    }
    else if (ex < 0)
        ex = 0;
    SourceEditorBasePlace(*this, {ex, ey, width, height});
    if (m_background != nullptr)
    {
        Place(*m_background, G, G, W, Hc);
        m_background->GetBorder().SetThickness(backgroundBorderThickness * s);
        m_background->SetRoundedCornersSize(static_cast<float>(backgroundCornerSize) * s);
    }
    // Has to precede the placing below, which relies on the remembered bounds being valid for the
    // present scale and area.
    BeginPlacing();

    // Items in complete rows: 6 of 7 at 3 per row. A single short row counts as complete, since
    // the width was already fitted to it.
    const int full = n >= perRow ? (n / perRow) * perRow : n;
    for (int i = 0; i < n; ++i)
    {
        const int row = i / perRow;
        const int y = P * row + H * rowsBefore(row) + M + S;
        int ix = 0;
        if (i < full)
            ix = x(i % perRow);
        else
        {
            // Centres the last, incomplete row. At 3 per row, one leftover item goes to column (3
            // - 1 + 1) / 2 = 1, the middle. Two leftovers start at column 1 and move back half a
            // pitch, to columns 0.5 and 1.5.
            const int N = n % perRow, j = i - full;
            ix = x((perRow - N + 1) / 2 + j) - ((N + perRow) % 2 != 0 ? P / 2 : 0);
        }
        PlaceItem(static_cast<size_t>(i), ix, y, s, placeholders);
    }
    // Knobs beyond the entries may still be bound to earlier modulations, so they are hidden. The
    // zones share the knob index only when the lists are consistent.
    for (size_t i = m_entries.size(); i < m_amountKnobs.size(); ++i)
    {
        SetShown(*m_amountKnobs[i], false);
        if (consistent)
            SetShown(*m_dropZones[i], false);
    }
    for (size_t i = m_entries.size(); i < m_sidechainKnobs.size(); ++i)
        SetShown(*m_sidechainKnobs[i], false);
    if (!isVisible())
        Show();
}

// Rebinds the knobs while leaving them where they are on screen. The caller has checked
// PlacesConsistent, which the zone access by knob index depends on.
void SourceEditorBase::KeepKnobPositions()
{
    const float s = GetRenderScale();
    BeginPlacing();
    // Finds the first place whose knob is bound to another amount than its entry, which is where
    // an entry disappeared. If B leaves A B C D, the entries are A C D and t is 1.
    size_t t = 0;
    while (t < m_entries.size() && t < m_amountKnobs.size() &&
           m_amountKnobs[t]->GetParamIdFromIdx(size_t{0}) == m_entries[t].amountId)
        ++t;
    const auto hidePlace = [this](size_t place) {
        if (place < m_amountKnobs.size())
        {
            m_amountKnobs[place]->setVisible(false);
            m_dropZones[place]->setVisible(false);
        }
    };
    // Hides the place of the vanished entry and the one now left over. PlaceItem shows the first
    // again once it has moved and been rebound.
    if (t < m_entries.size())
        hidePlace(t);
    hidePlace(m_entries.size());
    const std::vector<SmartComponent*> none;
    for (size_t i = 0; i < m_entries.size() && i < m_amountKnobs.size(); ++i)
    {
        // From t on, each entry takes over the position of the knob one further, where it was
        // shown before: C moves knob 1 to where knob 2 was. The loop must ascend, so that a knob's
        // position is read before that knob itself is moved.
        const size_t from = i < t ? i : std::min(i + 1, m_amountKnobs.size() - 1);
        const juce::Point<int> at = m_amountKnobs[from]->getPosition();
        PlaceItem(i, at.x, at.y, s, none);
        const ModulationEntry& e = m_entries[i];
        const bool pending =
            m_pendingSidechain.has_value() && e.hasSidechain && e.sidechainAmountId == *m_pendingSidechain;
        // PlaceItem leaves the drop zones alone while the layout is kept, so they are placed here.
        if (pending || !e.hasSidechain)
            PlaceDropZone(i, e, at.x, at.y, s);
        // Replaces the colours PlaceItem has just set: entries that have a sidechain are dimmed,
        // those without one stay in full colour.
        ColourKnobs(i, e, !pending && !e.hasSidechain, !pending && !e.hasSidechain);
    }
}

// The two knobs of a place are dimmed independently. A place beyond either list is skipped for
// that list.
void SourceEditorBase::ColourKnobs(size_t place, const ModulationEntry& e, bool amountActive, bool sidechainActive)
{
    if (place < m_amountKnobs.size())
    {
        const juce::Colour colour = amountActive ? e.colour : e.colour.withAlpha(kDimmedAlpha);
        m_amountKnobs[place]->GetForeground().SetColour(colour);
        m_amountKnobs[place]->GetBorder().SetColour(colour);
    }
    if (place < m_sidechainKnobs.size())
    {
        const juce::Colour colour = sidechainActive ? e.sidechainColour : e.sidechainColour.withAlpha(kDimmedAlpha);
        m_sidechainKnobs[place]->GetForeground().SetColour(colour);
        m_sidechainKnobs[place]->GetBorder().SetColour(colour);
    }
}

void SourceEditorBase::PlaceItem(size_t item, int x, int y, float s, const std::vector<SmartComponent*>& placeholders)
{
    const int K = Scaled(s, knobSize), H = Scaled(s, sidechainKnobSize);
    // Item numbers past the entries belong to the placeholders: with 3 entries, item 4 is
    // placeholder 1. These are only positioned, as they carry no parameter.
    if (item >= m_entries.size())
    {
        const size_t p = item - m_entries.size();
        if (p < placeholders.size())
            Place(*placeholders[p], x, y, K, K);
        return;
    }
    const ModulationEntry& e = m_entries[item];
    // A tentative entry gets no zone, so a sidechain cannot be dropped on a modulation that is not
    // settled yet.
    if (PlacesConsistent() && !m_keepLayout && !e.isTentative)
        PlaceDropZone(item, e, x, y, s);
    const int32_t dest = GetOwnerIndex();
    // While a tentative modulation exists, all others are dimmed to make it stand out.
    const bool active = IsAmountActive(e.source, dest) && (!m_tentative.has_value() || e.isTentative);
    if (item < m_amountKnobs.size())
    {
        SoftKnob& knob = *m_amountKnobs[item];
        Place(knob, x, y, K, K);
        RebindParam(knob, 0, e.amountId);
        if (!sourceTooltips.empty())
            knob.mStandardTooltip = GetSourceTooltip(e.source) + ": @";
        SetShown(knob, true);
    }
    if (item < m_sidechainKnobs.size())
    {
        SoftKnob& knob = *m_sidechainKnobs[item];
        if (!e.hasSidechain)
            SetShown(knob, false);
        else
        {
            // Centred directly below the amount knob: with sizes 30 and 15 it is at x + 7, y + 30,
            // inside the strip the row reserved.
            Place(knob, x + (K - H) / 2, y + K, H, H);
            RebindParam(knob, 0, e.sidechainAmountId);
            if (!sourceTooltips.empty())
                knob.mStandardTooltip = GetSourceTooltip(e.sidechainSource) + " SC: @";
            SetShown(knob, true);
        }
    }
    // A sidechain knob is at full colour only when its amount is too.
    ColourKnobs(item, e, active, active && IsSidechainActive(e.source, dest));
}

// Sets a child's bounds and records them with whichever component is its parent. For children of
// the background it remembers what was last recorded, so that a refresh which moves nothing
// rewrites no records.
void SourceEditorBase::Place(SmartComponent& child, int x, int y, int width, int height)
{
    const juce::Rectangle<int> bounds(x, y, width, height);
    juce::Component* parent = child.getParentComponent();
    if (parent == this)
    {
        child.setBounds(x, y, width, height);
        UpdateChildRecordBounds(&child, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
        return;
    }
    if (m_background == nullptr || parent != m_background)
    {
        SourceEditorBasePlace(child, bounds);
        return;
    }
    child.setBounds(x, y, width, height);
    auto& written = m_written.bounds;
    // A different version means the records changed since the last write here, so what was
    // remembered proves nothing any more.
    if (m_written.version != m_background->GetChildRecordsVersion())
        written.clear();
    // Indices, not iterators: the usual case, the record expected next, is one comparison.
    const size_t count = written.size();
    // Refreshes place the children in much the same order, so the one after the last hit is tried
    // before searching. An unknown child ends with at equal to count and is appended below.
    size_t at = m_written.next < count ? m_written.next : 0;
    if (at >= count || written[at].first != &child)
    {
        at = count;
        for (size_t i = 0; i < count; ++i)
            if (written[i].first == &child)
            {
                at = i;
                break;
            }
    }
    if (at < count && written[at].second == bounds)
    {
        m_written.next = at + 1;
        return;
    }
    m_background->UpdateChildRecordBounds(&child, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
    if (at < count)
        written[at].second = bounds;
    else
        written.emplace_back(&child, bounds);
    m_written.next = at + 1;
    // Read after the update, so that this method's own write does not count as a foreign change at
    // the next call.
    m_written.version = m_background->GetChildRecordsVersion();
}

// Drops the remembered bounds when the background's scale or parent area has changed, since equal
// bounds then no longer show that the record is current.
void SourceEditorBase::BeginPlacing()
{
    if (m_background == nullptr)
        return;
    const float scale = m_background->GetRenderScale();
    const juce::Rectangle<float> area = m_background->FindParentArea();
    if (m_written.scale != scale || m_written.area != area)
    {
        m_written.bounds.clear();
        m_written.scale = scale;
        m_written.area = area;
    }
}

void SourceEditorBase::PlaceDropZone(size_t place, const ModulationEntry& e, int x, int y, float s)
{
    if (place >= m_dropZones.size())
        return;
    SidechainDropZone& zone = *m_dropZones[place];
    // Covers the amount knob and the strip below it. The heights are scaled separately and then
    // added, matching how the sidechain knob is placed.
    Place(zone, x, y, Scaled(s, knobSize), Scaled(s, knobSize) + Scaled(s, sidechainKnobSize));
    zone.SetSourceIndex(e.source);
    // Offered only during a drag and only where no sidechain is assigned yet.
    const bool shown = m_dragOver && !e.hasSidechain;
    zone.setVisible(shown);
    zone.GetDisc().setVisible(shown);
    // Comes after setVisible, which gives the disc's border the zone colour whenever the zone is
    // shown.
    if (!sourceColours.empty())
        zone.GetDisc().GetBorder().SetColour(SourceColour(m_draggedSource));
    zone.repaint();
}

// Ends the kept layout in any case, then hides the zones and brings the knobs of all entries back
// to full colour. The inconsistent case stops early because it has no zones to match.
void SourceEditorBase::RecolourAfterDrop()
{
    m_keepLayout = false;
    if (!PlacesConsistent())
        return;
    for (size_t i = 0; i < m_entries.size() && i < m_dropZones.size(); ++i)
    {
        m_dropZones[i]->setVisible(false);
        ColourKnobs(i, m_entries[i], true, true);
    }
}

void SourceEditorBase::CleanUpSidechains()
{
    // Works on a copy, because the derived clean-up may change parameters and so lead to m_entries
    // being rebuilt during the loop.
    const std::vector<ModulationEntry> entries = m_entries;
    for (const ModulationEntry& e : entries)
        if (e.hasSidechain)
            CleanUpSidechain(e.source, GetOwnerIndex());
}

// ---- Hover and timers --------------------------------------------------------------------------

void SourceEditorBase::EmitPerSourceSignals()
{
    // Sends a 0 for the sources not involved as well, so a mark left by an earlier hover is
    // cleared. A hovered entry with a sidechain marks two sources.
    for (int i = 0; i < nbSrc; ++i)
    {
        const bool assigned = i == m_hoveredSource || (m_hoveredSidechainFlag && i == m_hoveredSidechainSource);
        m_signals->srcAssignedToCurrentDst(assigned ? 1 : 0, i);
    }
    m_signals->oneAmountIsHovered(1);
}

void SourceEditorBase::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    if (GetOwner() == nullptr)
        return;
    // Finds the entry by the position of its knob; a knob beyond the entries emits nothing.
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        const bool amount = i < m_amountKnobs.size() && m_amountKnobs[i] == component;
        const bool sidechain = i < m_sidechainKnobs.size() && m_sidechainKnobs[i] == component;
        if (!amount && !sidechain)
            continue;
        // The signals below go out at once, while the display on the owner waits for this delay.
        startTimer(KnobHoverTimer, kHoverDelayMs);
        const ModulationEntry& e = m_entries[i];
        m_hoveredKnob = static_cast<uint8_t>(i);
        m_hoveredSource = e.source;
        m_hoveredSidechainSource = e.sidechainSource;
        m_hoveredSidechainFlag = !m_sidechainKnobs.empty() && e.hasSidechain;
        EmitPerSourceSignals();
        m_signals->editedModAmountId(e.amountId, GetOwnerIndex());
        m_signals->editedModAmountDestId(1, GetOwnerIndex());
        m_signals->editedModAmountSrc(e.source);
        return;
    }
}

void SourceEditorBase::onSmartComponentMouseExit(SmartComponent*, const juce::MouseEvent&)
{
    m_signals->editedModAmountDestId(0, GetOwnerIndex());
    HideModulationOnOwner();
    // Without this a knob left before the delay has passed could still show its modulation on the
    // owner.
    stopTimer(KnobHoverTimer);
    m_hoveredKnob.reset();
    m_hoveredSidechainFlag = false;
}

void SourceEditorBase::HandleTimer(int timerId)
{
    switch (timerId)
    {
    case SourceSignalsTimer:
        EmitPerSourceSignals();
        break;
    case AmountHoverEndTimer:
        m_signals->oneAmountIsHovered(0);
        break;
    case KnobHoverTimer:
        // The entries may have been rebuilt and become fewer since the hover began, hence the
        // second check of the index.
        if (m_hoveredKnob.has_value() && *m_hoveredKnob < m_entries.size())
            ShowEntryOnOwner(m_entries[*m_hoveredKnob]);
        break;
    default:
        break;
    }
}

void SourceEditorBase::MouseEnteredGroup(const juce::MouseEvent&)
{
    SetHoveredFlag(true);
    Show();
    startTimer(SourceSignalsTimer, kHoverDelayMs);
}

void SourceEditorBase::MouseExitedGroup(const juce::MouseEvent& e)
{
    SetHoveredFlag(false);
    // Moving from the editor back onto its owner keeps it open. Elsewhere a pending show is
    // cancelled before the hide starts, so that the two do not compete.
    if (!GetOwnerBounds().contains(InParent(e)))
    {
        stopTimer(ShowTimer);
        startTimer(HideTimer, kShowHideDelayMs);
    }
    stopTimer(SourceSignalsTimer);
    startTimer(AmountHoverEndTimer, kHoverDelayMs);
    CleanUpSidechains();
}

// ---- Visibility --------------------------------------------------------------------------------

void SourceEditorBase::EmitSrcIsEdited(bool visible)
{
    // Reports each source, so hiding the editor resets all of them to 0.
    for (int i = 0; i < nbSrc; ++i)
    {
        const bool edited = visible && !IsSourceFree(i);
        m_signals->srcIsEdited(edited ? 1 : 0, i);
    }
}

void SourceEditorBase::setVisible(bool visible)
{
    // Emits only on a real change, and from the entries held at that moment, while the base class
    // is called in either case.
    if (visible != isVisible())
        EmitSrcIsEdited(visible);
    IModulationEditor::setVisible(visible);
}

// Hiding also ends the drag mode, so the next opening starts without reserved strips or drop
// zones.
void SourceEditorBase::Hide()
{
    setVisible(false);
    m_dragOver = false;
    if (!m_sidechainKnobs.empty() && GetOwner() != nullptr)
        CleanUpSidechains();
}

// ---- Drags over the editor ---------------------------------------------------------------------

bool SourceEditorBase::isInterestedInDragSource(const SourceDetails& details)
{
    return DragSourceOf(details) != nullptr;
}

void SourceEditorBase::itemDragExit(const SourceDetails& details)
{
    const IDragSource* source = DragSourceOf(details);
    // Leaving the editor for one of its own children, such as a drop zone, also arrives here; the
    // drag is then still over the editor and nothing changes.
    if (source == nullptr || source->IsDragOver(*this))
        return;
    OwnerComp* owner = GetOwner();
    if (owner != nullptr && owner->GetComponent() != nullptr && source->IsDragOver(*owner->GetComponent()))
    {
        // Back over the owner the editor stays open, but is laid out afresh instead of keeping its
        // knob positions.
        m_keepLayout = false;
        RefreshContent();
    }
    else
        Hide();
}

void SourceEditorBase::itemDropped(const SourceDetails&)
{
    RecolourAfterDrop();
    m_dragOver = false;
}

// ---- Sidechain drop zone -----------------------------------------------------------------------

SidechainDropZone::SidechainDropZone(const std::string& name, SourceEditorBase& editor)
    : SmartComponent(name)
    , m_editor(&editor)
    , m_zone(new SmartComponent(name + " Zone"))
    , m_sidechainKnobSize(editor.sidechainKnobSize)
    , m_zoneColour(editor.sidechainZoneColour)
    , m_sourceColours(&editor.sourceColours)
{
    // Knob size and zone colour were copied at construction, while the source colours are read
    // through a pointer, so a later SetSrcColor is seen. The editor must therefore outlive the
    // zone.
    addAndMakeVisible(m_zone);
    AddSmartChild(m_zone);
}

void SidechainDropZone::setVisible(bool visible)
{
    SmartComponent::setVisible(visible);
    // Hiding needs no layout. Each showing repeats the one below, as the scale or the zone's size
    // may have changed in between.
    if (!visible)
        return;
    const float scale = GetRenderScale();
    const int d = static_cast<int>(scale * static_cast<float>(m_sidechainKnobSize));
    m_zone->SetBackgroundColour(m_zoneColour);
    m_zone->SetRoundedCorners(15);
    // The size is stored unscaled, so the disc stays round at any scale.
    m_zone->SetRoundedCornersSize(static_cast<float>(d) / 2.f);
    m_zone->SetBorderOn(true);
    m_zone->GetBorder().SetColour(m_zoneColour);
    m_zone->GetBorder().SetThickness(0.05f * static_cast<float>(d));
    // Bottom centre of the zone: a 30 by 45 zone with a disc of 15 puts it at 7, 30, where the
    // sidechain knob will appear.
    const juce::Rectangle<int> disc((getWidth() - d) / 2, getHeight() - d, d, d);
    m_zone->setBounds(disc);
    UpdateChildRecordBounds(m_zone, disc.getX(), disc.getY(), d, d);
}

bool SidechainDropZone::isInterestedInDragSource(const SourceDetails& details)
{
    return DragSourceOf(details) != nullptr;
}

// Assigns the sidechain as soon as the drag enters, so its effect is present before the drop. The
// id is remembered as pending so that leaving can take it back; a failed assignment leaves nothing
// pending.
void SidechainDropZone::itemDragEnter(const SourceDetails& details)
{
    const IDragSource* source = DragSourceOf(details);
    if (m_editor == nullptr || source == nullptr)
        return;
    const uint8_t g = source->GetSourceIndex();
    const auto& entries = m_editor->GetModulationEntries();
    // A source that already has a sidechain keeps it; the zone then only changes its tint.
    const bool taken = std::any_of(entries.begin(), entries.end(), [this](const ModulationEntry& e) {
        return e.source == m_sourceIndex && e.hasSidechain;
    });
    if (!taken)
    {
        m_editor->SetDraggedSource(m_sourceIndex);
        const ModulationAssignment pending = m_editor->AssignSidechain(m_sourceIndex, m_editor->GetOwnerIndex(), g);
        m_editor->SetPendingSidechain(pending.ok ? std::optional<int32_t>(pending.id) : std::nullopt);
    }
    if (g < m_sourceColours->size())
        m_zone->SetBackgroundColour((*m_sourceColours)[g].withAlpha(static_cast<uint8_t>(128)));
    m_zone->repaint();
}

// Undoes the assignment made on entering, then forgets it, so it is not cleared a second time.
void SidechainDropZone::itemDragExit(const SourceDetails&)
{
    if (m_editor != nullptr)
        if (const std::optional<int32_t> pending = m_editor->GetPendingSidechain())
        {
            m_editor->ClearParameter(*pending);
            m_editor->SetPendingSidechain(std::nullopt);
        }
    m_zone->SetBackgroundColour(m_zoneColour);
    m_zone->repaint();
}

void SidechainDropZone::itemDropped(const SourceDetails&)
{
    if (m_editor == nullptr)
        return;
    // Refreshes while the sidechain is still pending and the layout possibly still kept; both
    // states end only in the calls after it.
    m_editor->RefreshContent();
    m_editor->SetDragOverMode(false);
    m_editor->RecolourAfterDrop();
    // The assignment was written on entering, so a drop has only to forget the pending id; a later
    // exit then leaves the sidechain in place.
    m_editor->SetPendingSidechain(std::nullopt);
}

} // namespace Tarvel::JuceTarvelLib
