/*
 * Paints the preset result rows and turns clicks, keys and drags on them into likes, tag changes,
 * signals and preset data. What a row shows lives in rows, while paths and preset identities come
 * from the model's records at the same index, so both must keep the same order. mouseUp and
 * keyPressed deal with their special cases first and pass the rest to ResultList. Changes go out
 * through named signals and listeners, and a handler may destroy the list, so code that touches it
 * after such a call checks a SafePointer first.
 */
#include "rest/presetbrowser/lists/PresetsResultList.h"
#include "core/widgets/windows/ModalMenu.h"

#include <algorithm>

#include <boost/signals2/signal.hpp>

#include "CLog.h"
#include "core/graphics/TFont.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/db/PresetBrowserModel.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "core/widgets/layout/ZoomableComponent.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Code points of the framework's icon font.
constexpr juce::juce_wchar kFeaturedGlyph = 0xE900;
constexpr juce::juce_wchar kLikedGlyph = 0xEAAD;
constexpr juce::juce_wchar kLikeOutlineGlyph = 0xEAAC;

// A failed font load is logged and leaves the default font in place, so painting goes on without
// the icon typeface. The size has a floor of 0.1 points, so a zero or negative height does not
// reach the font.
juce::Font IconFont(float pointHeight)
{
    juce::Font font;
    try
    {
        font = TFont::GetInstance()->GetFont("Tarvel.ttf");
    }
    catch (const std::exception& error)
    {
        TLOG("gui", CLog::Warning, "Result list icon font: " << error.what());
    }
    return font.withPointHeight(std::max(pointHeight, 0.1f));
}

// Scales the opacity the colour already has instead of setting a fixed one: 255 becomes 128 and
// 100 becomes 50. The cast to uint8 picks the overload of withAlpha that counts from 0 to 255, not
// the one that takes a fraction.
juce::Colour PresetsResultListHalfAlpha(juce::Colour colour)
{
    return colour.withAlpha(static_cast<juce::uint8>(std::min(255, juce::roundToInt(colour.getAlpha() * 0.5))));
}

int PresetsResultListShowMenuModally(const juce::PopupMenu& menu, juce::Component& list, juce::Point<int> at)
{
    juce::PopupMenu shown(menu);
    // withTargetComponent also sets the target area to the component's bounds, so the one-pixel
    // area has to be set after it for the menu to open at the given point.
    return ShowMenuModally(shown, juce::PopupMenu::Options().withTargetComponent(&list).withTargetScreenArea(
                                      juce::Rectangle<int>(at.x, at.y, 1, 1)));
}

} // namespace

// A column other than 0 or 1 falls through to the third text, so no index is rejected here.
std::string CellText(const SBrowserRow& row, int column)
{
    switch (column)
    {
    case 0:
        return row.name;
    case 1:
        return row.type;
    default:
        return row.third;
    }
}

// Kept behind a pointer so that the header needs no signal library. The signals are registered by
// address, so this object has to stay in place as long as they can be looked up.
struct PresetsResultList::OwnSignals
{
    boost::signals2::signal<void()> startDraggingPreset;
    boost::signals2::signal<void(int)> startDraggingPresetList;
    boost::signals2::signal<void()> presetDropped;
    boost::signals2::signal<void()> openRecommendation;
    boost::signals2::signal<void()> escapePressed;
    boost::signals2::signal<void()> createNewPlaylist;
    boost::signals2::signal<void(const std::string&)> presetCount;
};

// ResultList is the first base and is handed this as its rows model before the SRows part holding
// rows is built, so the base constructor may keep the pointer but must not ask it for rows.
PresetsResultList::PresetsResultList(const std::string& name, const ResultListStyle& style,
                                     std::unique_ptr<PresetsResultListController> controller, int columnMode)
    : ResultList(name, style, this)
    , m_columnMode(columnMode)
    , m_controller(std::move(controller))
    , m_signals(std::make_unique<OwnSignals>())
    , m_menuShower(PresetsResultListShowMenuModally)
    , m_sideMargin(style.sideMargin)
{
    // The list starts with one blank row. Its empty name is what makes StartDrag and the selecting
    // step of ShowContextMenu pass over it.
    rows.push_back(SBrowserRow{});
    RegisterSignal("StartDraggingPreset", &m_signals->startDraggingPreset);
    RegisterSignal("StartDraggingPresetList", &m_signals->startDraggingPresetList);
    RegisterSignal("PresetDropped", &m_signals->presetDropped);
    RegisterSignal("OpenRecommendation", &m_signals->openRecommendation);
    RegisterSignal("EscapePressed", &m_signals->escapePressed);
    RegisterSignal("CreateNewPlaylist", &m_signals->createNewPlaylist);
    RegisterSignal("NbPresetsChanged", &m_signals->presetCount);
    // The signal shares the slot's name and fires first, so the scroll uses the selection as the
    // receivers leave it. The first selected row is then brought to the top of the viewport, as
    // far as the scroll range allows.
    RegisterSlot<void()>("OpenRecommendation", [this] {
        juce::Component::SafePointer<PresetsResultList> self(this);
        m_signals->openRecommendation();
        if (self == nullptr || GetSelection().empty() || GetContainer() == nullptr)
            return;
        GetContainer()->viewport.setViewPosition(0, RowY(GetSelection().front()));
    });
    SetRightClickActivates(true);
    SetDragEnabled(true);

    std::vector<ResultListColumn>& columns = GetColumns();
    const auto add = [&columns](float width, float inset, int justification) {
        ResultListColumn column;
        column.widthRatio = width;
        column.insetRatio = inset;
        column.justification = justification;
        columns.push_back(column);
    };
    // Mode 0 shows the name alone, mode 1 adds the type, and any other value gives all three
    // columns. The column order must match the indices CellText uses.
    if (columnMode == 0)
        add(1.0f, 0.0f, 36);
    else if (columnMode == 1)
    {
        add(0.64f, 0.11f, 33);
        add(0.5f, 0.04f, 33);
    }
    else
    {
        add(0.36f, 0.07f, 33);
        add(0.3f, 0.02f, 33);
        add(0.3f, 0.02f, 33);
    }
}

// Defined here because destroying m_signals needs the complete OwnSignals type, which the header
// only declares.
PresetsResultList::~PresetsResultList() = default;

// ---- Geometry ----------------------------------------------------------------------------------

int PresetsResultList::Pad() const
{
    return static_cast<int>(static_cast<float>(getWidth()) * m_sideMargin);
}

int PresetsResultList::LikeIconCentre() const
{
    auto& columns = const_cast<PresetsResultList*>(this)->GetColumns();
    if (columns.empty())
        return Pad();
    // The icon sits in the middle of the blank inset before the first column's text. With x 0,
    // textX 40 and a margin of 10 the centre is 40 / 2 + 10 = 30.
    return (columns.front().textX - columns.front().x) / 2 + Pad();
}

bool PresetsResultList::IsOnLikeIcon(int x)
{
    // Both ends are exclusive: with a centre of 30 and rows 40 high, half is 10 and x from 21 to
    // 39 hits. That is about half the width of the box the icon is drawn in. The row is not
    // tested, so callers must settle it themselves.
    const int c = LikeIconCentre();
    const int half = RowPx() / 4;
    return c - half < x && x < c + half;
}

int PresetsResultList::GetColumnTextWidth(int column) const
{
    const auto& columns = const_cast<PresetsResultList*>(this)->GetColumns();
    if (column < 0 || column >= static_cast<int>(columns.size()))
        return 0;
    // Gives up one row height of text width, which is the side of the square boxes PaintDrawables
    // puts its icons in.
    return columns[static_cast<size_t>(column)].textWidth - RowPx();
}

bool PresetsResultList::IsRowEnabled(int row)
{
    // The view may be painted between a change of the model's records and the refill of the
    // rows: a row outside them is simply not enabled.
    if (row < 0 || row >= GetRowCount())
        return false;
    return rows[static_cast<size_t>(row)].usable;
}

// The pointer leads into the model's own records, so use it at once and do not keep it across
// anything that may refresh them.
const PresetResultRecord* PresetsResultList::RecordOf(int row) const
{
    PresetBrowserModel* model = GetModel();
    if (model == nullptr || row < 0)
        return nullptr;
    const std::vector<PresetResultRecord>& records = model->Records();
    return static_cast<size_t>(row) < records.size() ? &records[static_cast<size_t>(row)] : nullptr;
}

// ---- Painting ----------------------------------------------------------------------------------

void PresetsResultList::PaintDrawables(juce::Graphics& g)
{
    if (!IsLoaded())
        return;
    // The base paints first so that the icons land on top of the row it has drawn.
    ResultList::PaintDrawables(g);
    std::vector<ResultListColumn>& columns = GetColumns();
    if (columns.empty())
        return;
    const ResultListColumn& c0 = columns.front();
    const int k = RowPx();
    const int pad = Pad();
    const float scale = GetRenderScale();
    const juce::Font rowFont = RowFont();
    const juce::Font icons = IconFont(rowFont.getHeightInPoints() * 1.3f);
    const std::vector<int>& selection = GetSelection();
    const int last = LastVisibleRow();
    for (int i = FirstVisibleRow(); i < last; ++i)
    {
        if (i < 0 || i >= GetRowCount())
            continue;
        const SBrowserRow& row = rows[static_cast<size_t>(i)];
        const int y = i * k;
        const bool hovered = i == GetHoveredRow() || i == GetHighlightedRow();
        // Selection wins over hover, and hover over the plain text colour. The fading of an
        // unusable row comes after this choice, so it applies to whichever colour was picked.
        juce::Colour colour = GetTextDrawable().GetColour();
        if (std::find(selection.begin(), selection.end(), i) != selection.end())
            colour = GetTextActiveColour();
        else if (hovered)
            colour = GetTextHoverColour();
        if (!IsRowEnabled(i))
            colour = PresetsResultListHalfAlpha(colour);
        g.setColour(colour);
        g.setFont(icons);
        if (row.featured)
        {
            // The offset is in unscaled units, hence the render scale. With a column 200 wide, a
            // margin of 10, rows of 40, scale 1 and offset 40, the box starts at 200 + 10 - 20 -
            // 40 = 150; at scale 2 with the same pixel sizes it starts at 110.
            const int x = c0.width + pad - k / 2 - static_cast<int>(scale * static_cast<float>(m_featuredIconOffset));
            g.drawText(juce::String::charToString(kFeaturedGlyph), juce::Rectangle<int>(x, y, k, k),
                       juce::Justification(36), false);
        }
        const juce::Rectangle<int> likeBox(LikeIconCentre() - k / 2, y, k, k);
        if (row.liked)
            g.drawText(juce::String::charToString(kLikedGlyph), likeBox, juce::Justification(36), false);
        else if (i == GetHoveredRow())
        {
            // A hint that the row can be liked, at 51 of 255 or one fifth opacity. It needs the
            // mouse over the row: a merely highlighted row gets the hover colour but no outline.
            g.setColour(GetTextHoverColour().withAlpha(static_cast<juce::uint8>(51)));
            g.drawText(juce::String::charToString(kLikeOutlineGlyph), likeBox, juce::Justification(36), false);
        }
    }
}

// ---- Clicks, keys and focus --------------------------------------------------------------------

void PresetsResultList::HandleRowClick(int clickType, int row, int x, const juce::ModifierKeys& mods)
{
    if (row < 0 || row >= GetRowCount())
        return;
    if (!rows[static_cast<size_t>(row)].usable)
    {
        // A click on an unusable row ends here, so it neither selects nor likes the row; the
        // controller is told instead.
        if (PresetBrowserController* controller = GetBrowserController())
            controller->OnUnusablePresetClicked();
        return;
    }
    if (IsOnLikeIcon(x))
    {
        // The targets are a copy, because a listener told by SetLiked may change the selection
        // while the work is under way.
        std::vector<int> targets{row};
        const std::vector<int>& selection = GetSelection();
        if (std::find(selection.begin(), selection.end(), row) != selection.end())
            targets = selection;
        juce::Component::SafePointer<PresetsResultList> self(this);
        // The clicked row decides the new state for all targets. With row 2 liked and row 5 not,
        // both selected, a click on row 5 likes both, and a click on row 2 unlikes both.
        SetLiked(targets, !rows[static_cast<size_t>(row)].liked);
        if (self != nullptr)
            SetSelectionLocked(false);
        return;
    }
    ResultList::HandleRowClick(clickType, row, x, mods);
}

// Indices outside the rows are skipped, and a repeated index is reported once because the map is
// keyed by row. Listeners get copies of the rows taken after the change, including rows that
// already had this state.
void PresetsResultList::SetLiked(const std::vector<int>& targets, bool liked)
{
    std::unordered_map<int, SBrowserRow> changed;
    for (const int index : targets)
    {
        if (index < 0 || index >= GetRowCount())
            continue;
        rows[static_cast<size_t>(index)].liked = liked;
        changed.emplace(index, rows[static_cast<size_t>(index)]);
    }
    NotifyLikedChanged(changed);
    repaint();
}

void PresetsResultList::NotifyLikedChanged(const std::unordered_map<int, SBrowserRow>& changed)
{
    // A listener may remove itself (or others) while it is told.
    const std::set<ResultList::IListener*> listeners = GetListeners();
    // Plain ResultList listeners share the same set; the cast passes over them, as they have no
    // handler for likes.
    for (ResultList::IListener* listener : listeners)
        if (auto* own = dynamic_cast<IListener*>(listener))
            own->OnPresetsLikedChanged(changed);
}

void PresetsResultList::mouseUp(const juce::MouseEvent& e)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (IsDragInProgress())
    {
        juce::Component::SafePointer<PresetsResultList> self(this);
        // Sent before the base ends the drag, so receivers can still ask this list for the dragged
        // presets and may store pendingDropAction.
        m_signals->presetDropped();
        if (self == nullptr)
            return;
        // Posting the action lets ResultList::mouseUp below end the drag before it runs. The list
        // may be deleted in between, hence the check inside the closure.
        if (pendingDropAction)
            juce::MessageManager::callAsync([self] {
                if (self == nullptr)
                    return;
                // Taken out first: the action runs once even when it starts another drag.
                std::function<void()> action = std::move(self->pendingDropAction);
                self->pendingDropAction = nullptr;
                if (action)
                    action();
            });
        ResultList::mouseUp(e); // ends the drag
        return;
    }
    // JUCE still reports the released button in a mouse-up event, so this test works here. When
    // the current product is an effect there is no context menu, and a right click goes on like
    // any other click.
    if (e.mods.isRightButtonDown() && !PresetTaxonomy::IsCurrentProductEffect())
    {
        ShowContextMenu(e);
        return;
    }
    if (IsOnLikeIcon(e.x))
    {
        // A click on the like icon never changes the selection.
        const bool locked = IsSelectionLocked();
        // HandleRowClick leaves the lock off after an icon click, so the value read before is put
        // back once the base has finished.
        SetSelectionLocked(true);
        juce::Component::SafePointer<PresetsResultList> self(this);
        ResultList::mouseUp(e);
        if (self != nullptr)
            SetSelectionLocked(locked);
        return;
    }
    ResultList::mouseUp(e);
}

bool PresetsResultList::keyPressed(const juce::KeyPress& key)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const juce::ModifierKeys mods = key.getModifiers();
    const int code = key.getKeyCode();
    // The controller gets first refusal on each key; a key it handles reaches none of the
    // shortcuts below.
    if (PresetBrowserController* controller = GetBrowserController())
        if (controller->HandleKeyPress(code, mods.getRawFlags()))
            return true;
    if (code == juce::KeyPress::escapeKey && !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown())
    {
        // Escape is announced and still passed on to the base. If a receiver deletes the list, the
        // key counts as handled, because no member may be touched any more.
        juce::Component::SafePointer<PresetsResultList> self(this);
        m_signals->escapePressed();
        if (self == nullptr)
            return true;
        return ResultList::keyPressed(key);
    }
    const bool ctrl = mods.isCtrlDown() && !mods.isAltDown();
    if (ctrl && !GetSelection().empty())
    {
        // Zero means that no digit was pressed. Both digit ranges are consecutive, so a
        // subtraction gives the number: Ctrl+3 yields 3 and toggles the tag at index 2. The key is
        // consumed even when there are fewer tags.
        int digit = 0;
        if (code >= '1' && code <= '9')
            digit = code - '0';
        else if (code >= juce::KeyPress::numberPad1 && code <= juce::KeyPress::numberPad9)
            digit = code - juce::KeyPress::numberPad0;
        if (digit != 0)
        {
            ToggleMenuTag(digit - 1, CollectSelectionTags(GetSelection()));
            return true;
        }
        if (code == 'L' || code == 'l')
        {
            // The first selected row decides the new state for the whole selection, where a click
            // on the icon goes by the clicked row.
            const int first = GetSelection().front();
            if (first >= 0 && first < GetRowCount())
                SetLiked(std::vector<int>(GetSelection()), !rows[static_cast<size_t>(first)].liked);
            return true;
        }
    }
    if (code == juce::KeyPress::deleteKey)
    {
        // Works while a tag is being shown; otherwise Delete goes to the base. With nothing
        // selected no paths are collected, so no tag changes, yet the key still counts as handled.
        PresetBrowserController* controller = GetBrowserController();
        if (controller != nullptr && !controller->GetTagsListModel().GetCurrentTagName().empty())
        {
            // Every selected preset carries the shown tag, so the toggle takes it off them.
            const std::string tag = controller->GetTagsListModel().GetCurrentTagName();
            ToggleTagOnSelection(tag, CollectSelectionTags(GetSelection()));
            return true;
        }
    }
    return ResultList::keyPressed(key);
}

void PresetsResultList::focusGained(FocusChangeType cause)
{
    std::string tag;
    if (PresetBrowserController* controller = GetBrowserController())
        tag = controller->GetTagsListModel().GetSelectedTagDisplayName();
    UpdateAccessibilityTitle(tag, false);
    SmartComponent::focusGained(cause);
    EmitPresetCount();
}

void PresetsResultList::UpdateAccessibilityTitle(const std::string& extra, bool force)
{
    const bool focused = hasKeyboardFocus(false);
    const std::vector<int>& selection = GetSelection();
    if (selection.empty())
    {
        // For the tag Bass and 12 rows this reads "Bass presets, 12 presets found"; without a tag
        // it is "12 presets found".
        std::string text = extra.empty() ? std::string() : extra + " presets, ";
        text += std::to_string(GetRowCount()) + " presets found";
        SetAccessibilityTexts(text, getHelpText().toStdString(), {}, focused);
        return;
    }
    const int r = selection.back();
    if (r > GetRowCount())
        return;
    std::string text = GetCellText(r, 0);
    if (r >= 0 && r < GetRowCount() && rows[static_cast<size_t>(r)].liked)
        text += ", liked";
    // An unchanged title is not set again unless forced, so repeated calls for the same row stay
    // quiet. A change of the liked flag alters the text and gets through.
    if (text != getTitle().toStdString() || force)
        SetAccessibilityTexts(text, {}, {}, focused);
}

void PresetsResultList::EmitCreateNewPlaylist()
{
    m_signals->createNewPlaylist();
}

void PresetsResultList::EmitPresetCount()
{
    // The plural starts at two: the texts are "0 preset", "1 preset" and "2 presets".
    const int count = GetRowCount();
    m_signals->presetCount(std::to_string(count) + " preset" + (count > 1 ? "s" : ""));
}

// To be called after rows has been refilled. The hovered index belongs to the old rows, so it is
// dropped before anything is laid out or painted.
void PresetsResultList::RowsChanged()
{
    JUCE_ASSERT_MESSAGE_THREAD
    ClearHoveredRow();
    // Auto-scroll is held off while the layout changes, then returns to the caller's setting
    // rather than simply being switched on.
    const bool noAutoScroll = IsNoAutoScroll();
    SetNoAutoScroll(true);
    UpdateChildrenLayout();
    SetNoAutoScroll(noAutoScroll);
    repaint();
    juce::Component::SafePointer<PresetsResultList> self(this);
    EmitListChanged();
    if (self != nullptr)
        EmitPresetCount();
}

void PresetsResultList::InitAfterAllGUILoaded()
{
    ResultList::InitAfterAllGUILoaded();
    // The parent becomes the scroll container when its attachedName is this list's name. Otherwise
    // none is set here, which is why the OpenRecommendation slot checks for null.
    if (auto* zoomable = dynamic_cast<ZoomableComponent*>(getParentComponent()))
        if (zoomable->attachedName == getName().toStdString())
            SetContainer(zoomable);
    // The build context must be set before this runs, or the popups are not looked up here;
    // ConfirmDeletion does nothing while messagePopup is null.
    if (m_context != nullptr)
        FindPopups(*m_context);
    EmitPresetCount();
}

// ---- Dragging ----------------------------------------------------------------------------------

void PresetsResultList::StartDrag(juce::DragAndDropContainer* container, const juce::Image& image,
                                  juce::Point<int> offset)
{
    const std::vector<int>& dragged = GetDraggedRows();
    if (dragged.empty() || GetCellText(dragged.front(), 0).empty() || container == nullptr)
        return;
    container->startDragging(juce::String(GetDragDescription()), this, juce::ScaledImage(image), false, &offset,
                             nullptr);
    juce::Component::SafePointer<PresetsResultList> self(this);
    // Taken before the signals go out, because dragged refers to the list's own storage and the
    // list may be gone afterwards. One dragged row sends both signals, several send the list
    // signal alone.
    const int count = static_cast<int>(dragged.size());
    const int first = dragged.front();
    m_signals->startDraggingPresetList(count);
    if (self != nullptr && count == 1 && first >= 0 && first < GetRowCount())
        m_signals->startDraggingPreset();
}

std::string PresetsResultList::GetSinglePresetPath()
{
    const std::vector<int>& dragged = GetDraggedRows();
    if (dragged.size() != 1)
        return {};
    const PresetResultRecord* record = RecordOf(dragged.front());
    if (record == nullptr)
        return {};
    // RecordOf has returned a record, so the model exists and needs no further check.
    return GetModel()->FindVisiblePresetPath(record->preset, true);
}

// Reads the files one after another on the calling thread. Rows without a usable record and files
// that fail to read are left out, so the result can be shorter than GetDraggedCount.
std::vector<PresetData> PresetsResultList::GetDraggedPresets()
{
    std::vector<PresetData> presets;
    for (const int row : GetDraggedRows())
    {
        const PresetResultRecord* record = RecordOf(row);
        if (record == nullptr || record->preset.mName.empty() || record->preset.mPackName.empty())
            continue;
        const std::string path = GetModel()->FindVisiblePresetPath(record->preset, true);
        PresetData preset;
        if (!path.empty() && PresetData::ReadPresetFile(std::filesystem::u8path(path), preset, 3))
            presets.push_back(std::move(preset));
        else
            TLOG("internal", CLog::Error, "Preset " << path << " could not be read");
    }
    return presets;
}

void PresetBrowserResultList::ShowAndGrabFocus()
{
    // Has to come first, as JUCE does not give the keyboard focus to a component that is not
    // showing.
    setVisible(true);
    grabKeyboardFocus();
}

} // namespace Tarvel::JuceTarvelLib
