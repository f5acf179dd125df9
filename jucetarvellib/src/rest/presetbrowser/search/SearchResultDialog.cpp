/*
 * Fills and steers the list of proposed filter values: Search queries the searched categories,
 * builds a result per name, places those that fit in their category's row and shows the zones that
 * received some. m_results points at results held by the rows, in row order, and CategoryOfIndex
 * depends on that order to turn an index into a row. The arrow keys move m_highlighted,
 * RefreshColours draws it, and other keys go on to the search bar. UpdateAfterChildrenLoading must
 * have found the rows and zones before Search can place anything.
 */
#include "rest/presetbrowser/search/SearchResultDialog.h"

#include <climits>
#include <stdexcept>

#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/controller/ISoundStore.h"
#include "rest/presetbrowser/search/FilterSuggestions.h"
#include "rest/presetbrowser/search/SmartSearchBarPresetBrowser.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/names/PresetBrowserViewNames.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

// Indexed by result category, in the same order as kZoneNames and as the values of
// kResultCategoryOf. The children are looked up by these exact names, so a change here must be
// matched in the layout.
const std::array<const char*, SearchResultDialog::kCategoryCount> SearchResultDialog::kResultNames{
    "Instrument Filter Result", "Type Filter Result",       "Subtype Filter Result",  "Style Filter Result",
    "Banks Filter Result",      "SoundStore Filter Result", "Designer Filter Result", "Artist Filter Result"};
const std::array<const char*, SearchResultDialog::kCategoryCount> SearchResultDialog::kZoneNames{
    "Instrument Filter Zone", "Type Filter Zone",       "Subtype Filter Zone",  "Style Filter Zone",
    "Banks Filter Zone",      "SoundStore Filter Zone", "Designer Filter Zone", "Artist Filter Zone"};

namespace
{

// Entry 5 is blank because AccessibleTitle answers for that category before it reads the table.
constexpr std::array<const char*, SearchResultDialog::kCategoryCount> kWords{
    "instrument", "type", "sub-type", "style", "bank", "", "designer", "artist"};

// Text a screen reader speaks for a result. Category 6 with "Ann" gives "Filter by designer : Ann.
// Press Enter to add this filter"; a number outside the table gives "unknown category" instead of
// reading past it.
std::string AccessibleTitle(int resultCategory, const std::string& text)
{
    if (resultCategory == 5)
        return "Search in sound store : " + text + ". Press Enter to add this filter";
    const std::string word = resultCategory >= 0 && resultCategory < SearchResultDialog::kCategoryCount
                                 ? kWords[static_cast<size_t>(resultCategory)]
                                 : "unknown category";
    return "Filter by " + word + " : " + text + ". Press Enter to add this filter";
}

// Shrinks the distance to white to about 71 percent, so the result stays within 0 to 255: 100
// becomes 255 - 155 * 0.714 = 144 after truncation, 0 becomes 72 and 255 stays 255.
uint8_t Lighter(uint8_t channel)
{
    return static_cast<uint8_t>(255.0f - static_cast<float>(255 - channel) * 0.71428573f);
}

} // namespace

SearchResultDialog::SearchResultDialog(const std::string& name, IPresetManager* presetManager)
    : SmartComponent(name)
    , m_controller(presetManager != nullptr ? &presetManager->GetPresetBrowserController() : nullptr)
    , m_store(dynamic_cast<ISoundStore*>(m_controller))
{
    // A null controller passes through the dynamic_cast as null and is refused here, which lets
    // the other methods use m_controller without a check. m_store may stay null when the
    // controller does not implement ISoundStore.
    if (m_controller == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
}

SearchResultDialog::~SearchResultDialog() = default;

std::unique_ptr<SearchResultDialog> SearchResultDialog::Create(const XmlNode& node, const std::string& name,
                                                               IPresetManager* presetManager,
                                                               DeclarativeUI::SShared& context)
{
    auto dialog = std::make_unique<SearchResultDialog>(name, presetManager);
    dialog->GetSmartComponentAttribute(node, context);
    const XmlNode* style = context.GetNodeStyle(&node);
    // The three colours fall back to a fully transparent one when neither the node nor its style
    // sets them.
    dialog->itemBackgroundColour = TColour::GetColourAttributeOrDefault(SearchResultNames::AttrItemBgColor, &node,
                                                                        style, juce::Colour(0), context);
    dialog->itemTextColour = TColour::GetColourAttributeOrDefault(SearchResultNames::AttrItemTextColor, &node, style,
                                                                  juce::Colour(0), context);
    dialog->activeItemTextColour = TColour::GetColourAttributeOrDefault(SearchResultNames::AttrItemTextColorActive,
                                                                        &node, style, juce::Colour(0), context);
    // A width left out becomes 0, which Search reads as "use the width passed by the bar".
    dialog->resultWidth =
        GetIntAttribute(SearchResultNames::AttrSearchResultWidth, &node, style, 0, context.doubleConstants, INT_MAX);
    return dialog;
}

// Caches the rows and zones by name, after the base class has finished with the children. Only the
// first categoryCount of them are mandatory; later entries stay null, which is why the other
// methods test the pointers. With categoryCount 6, for instance, row 6 is null and Search drops
// the designers it finds.
void SearchResultDialog::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    for (int c = 0; c < categoryCount && c < kCategoryCount; ++c)
    {
        SmartComponent* result = GetChild(kResultNames[static_cast<size_t>(c)], true);
        if (result == nullptr)
            throw std::runtime_error("SearchResultDialog not all mandatory Results component have been found.");
        // The row itself takes no keyboard focus; the results inside it do, so that arrow keys
        // move between results.
        result->setWantsKeyboardFocus(false);
        result->GetCurrentDrawable().SetBackgroundColour(UnsetColour);
        m_resultComponents[static_cast<size_t>(c)] = result;
    }
    for (int c = 0; c < categoryCount && c < kCategoryCount; ++c)
    {
        SmartComponent* zone = GetChild(kZoneNames[static_cast<size_t>(c)], true);
        if (zone == nullptr)
            throw std::runtime_error("SearchResultDialog not all mandatory Zones component have been found.");
        zone->setWantsKeyboardFocus(false);
        m_zones[static_cast<size_t>(c)] = zone;
    }
    setAlwaysOnTop(true);
}

void SearchResultDialog::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // Search uses this mapping as an array index without a check, so a value outside 0 to 7 has to
    // stop the start-up here.
    for (int32_t category = 0; category < FilterCategoryCount; ++category)
        if (kResultCategoryOf[category] < 0 || kResultCategoryOf[category] >= kCategoryCount)
            throw std::runtime_error("SearchResultDialog: given filter category (" +
                                     std::string(GetFilterCategoryName(category)) +
                                     ") does not match any result category");
    // Hidden until a search finds something.
    HideResults();
}

juce::Colour SearchResultDialog::HoverColour() const
{
    const juce::Colour background =
        const_cast<SearchResultDialog*>(this)->GetCurrentDrawable().GetBackground().GetColour();
    return juce::Colour(Lighter(background.getRed()), Lighter(background.getGreen()), Lighter(background.getBlue()),
                        background.getAlpha());
}

// Replaces the previous results with those for the text and shows the dialog at the given place,
// or hides it when nothing was placed. x and y are in the coordinates of the dialog's parent.
void SearchResultDialog::Search(const std::string& text, int x, int y, int width)
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (SmartComponent* category : m_resultComponents)
        if (category != nullptr)
            category->DeleteAllSmartChildren();
    // The pointers refer to the row children just deleted, so the list must be emptied in the same
    // step, before anything reads it.
    m_results.clear();
    m_highlightSet = false;

    const float scale = GetRenderScale();
    const int zoneHeight = m_zones[0] != nullptr ? m_zones[0]->getHeight() : 0;
    // A configured width is in unscaled units: 400 at scale 1.5 gives 600. The width passed in is
    // used as it is.
    const int dialogWidth = resultWidth != 0 ? static_cast<int>(scale * static_cast<float>(resultWidth)) : width;

    TDrawable& own = GetCurrentDrawable();
    SearchResultColours colours;
    colours.background = own.GetBackground().GetColour();
    colours.text = own.GetTextDrawable().GetColour();
    colours.hoverBackground = HoverColour();

    std::vector<std::unique_ptr<SearchResultComponent>> created;
    // The limits allow at most 3 + 2 + 3 + 2 + 2 = 12 results. Searched categories rise and so do
    // their rows, which makes the list come out in row order, as CategoryOfIndex requires. The
    // index given here is provisional, since results without room are left out later.
    for (int32_t category : FilterSuggestions::SearchedCategories)
        for (const std::string& name : FilterSuggestions::Find(*m_controller, category, text))
            created.push_back(std::make_unique<SearchResultComponent>(
                static_cast<SearchFilters::FiltersCategories>(category), name, static_cast<int>(created.size()),
                colours, m_controller, m_store, searchBar.getComponent()));

    std::array<int, kCategoryCount> counts{};
    std::array<int, kCategoryCount> rightEdges{};
    for (auto& result : created)
    {
        // Filter categories and rows are numbered differently: categories 5 and 6 share row 5, so
        // category 7 lands in row 6.
        const int resultCategory = kResultCategoryOf[result->filter.category];
        SmartComponent* row = m_resultComponents[static_cast<size_t>(resultCategory)];
        if (row == nullptr)
            continue;
        const int minimum = result->MinimumWidth();
        const int count = counts[static_cast<size_t>(resultCategory)];
        const int rightEdge = rightEdges[static_cast<size_t>(resultCategory)];
        // The first result of a row always goes in; later ones only while the row has room.
        const bool fits = count == 0
                              ? row->getWidth() > 0
                              : rightEdge + static_cast<int>(scale * static_cast<float>(kResultRightMargin + minimum)) <
                                    row->getWidth();
        // A result that is skipped stays in created and is destroyed when Search returns.
        if (!fits)
            continue;
        // Ownership leaves the unique_ptr here. The result then lives in its row until the next
        // Search calls DeleteAllSmartChildren.
        SearchResultComponent* placed = result.release();
        placed->SetAttributeValue("align-self", AttributeValue(3));
        placed->SetAttributeValue("flex-margin-right", AttributeValue(kResultRightMargin));
        placed->SetAttributeValue("max-height", AttributeValue(kResultHeight));
        placed->SetAttributeValue("min-width", AttributeValue(minimum));
        const int left = count == 0 ? 0 : rightEdge + static_cast<int>(scale * kResultRightMargin);
        placed->setBounds(left, 0, minimum, kResultHeight);
        placed->setVisible(true);
        row->addAndMakeVisible(placed);
        // Both calls are needed: the first makes it a JUCE child that is drawn, the second puts it
        // among the smart children that CategoryOfIndex counts.
        row->AddSmartChild(placed);
        juce::Font font = row->GetCurrentDrawable().GetTextDrawable().GetFont();
        font.setHeight(scale * kFontHeight);
        placed->GetCurrentDrawable().SetFont(font, false);
        placed->GetCurrentDrawable().SetRoundedCorners(15);
        placed->GetCurrentDrawable().SetRoundedCornersSize(scale * static_cast<float>(kCornerRadius));
        placed->SetHoverBackgroundColour(HoverColour());
        placed->repaint();
        // The final index is the position in m_results, the number ApplyResult looks up, so it
        // must be set before the push_back.
        placed->index = static_cast<int>(m_results.size());
        placed->setWantsKeyboardFocus(true);
        placed->SetAccessibilityTexts(AccessibleTitle(resultCategory, placed->filter.name), {}, {}, false);
        m_results.push_back(placed);
        row->UpdateChildrenLayout();
        counts[static_cast<size_t>(resultCategory)] = count + 1;
        // The layout may have moved or widened the result, so the larger of the real and the
        // planned edge is kept; the next result then starts beyond both.
        rightEdges[static_cast<size_t>(resultCategory)] = std::max(placed->getRight(), left + minimum);
    }

    int shownZones = 0;
    for (int c = 0; c < kCategoryCount; ++c)
        if (counts[static_cast<size_t>(c)] > 0)
            ++shownZones;
    if (shownZones > 0)
    {
        for (int c = 0; c < kCategoryCount; ++c)
            if (SmartComponent* zone = m_zones[static_cast<size_t>(c)])
                zone->setVisible(counts[static_cast<size_t>(c)] > 0);
        // With zones 50 high and three of them filled, the dialog becomes 150 high.
        m_shownZones = shownZones;
        // The height follows the zones this search shows.
        setBounds(x, y, dialogWidth, zoneHeight * m_shownZones);
        // The results were built with the dialog's own colours; this gives them the item colours
        // and marks those already active as filters.
        RefreshColours();
        // Showing comes after setBounds because UpdateChildrenLayout hides the dialog, and a
        // layout run by the new size would undo it.
        setVisible(true);
        m_shown = true;
    }
    else
    {
        // m_shownZones still holds the count of the last search that found something, so the
        // height follows that one.
        setBounds(x, y, dialogWidth, zoneHeight * m_shownZones);
        HideResults();
    }
    repaint();
}

// Closes the dialog but keeps the results and the highlight; callers that want the highlight gone
// reset it themselves. The highlighted result gets the dialog's own text colour back, and the
// range test covers an index of -1 or an empty list.
void SearchResultDialog::HideResults()
{
    if (m_highlightSet && m_highlighted >= 0 && static_cast<size_t>(m_highlighted) < m_results.size())
        m_results[static_cast<size_t>(m_highlighted)]->GetCurrentDrawable().SetTextColour(
            GetCurrentDrawable().GetTextDrawable().GetColour());
    setVisible(false);
    m_shown = false;
}

void SearchResultDialog::ClearHighlight()
{
    m_highlighted = -1;
    m_highlightSet = false;
}

void SearchResultDialog::Hide()
{
    HideResults();
}

void SearchResultDialog::UpdateChildrenLayout()
{
    // A new layout closes the list, and it stays closed until a later Search shows it again.
    HideResults();
    SmartComponent::UpdateChildrenLayout();
}

// Walks the rows, adding up their child counts. With three types, no subtypes and two styles, row
// 1 covers 0 to 2 and row 3 covers 3 and 4, so index 3 gives 3. This is right only while the rows'
// smart children are exactly the entries of m_results in the same order. An index outside gives
// kCategoryCount.
int SearchResultDialog::CategoryOfIndex(int64_t index) const
{
    int64_t first = 0;
    for (int c = 0; c < kCategoryCount; ++c)
    {
        const SmartComponent* row = m_resultComponents[static_cast<size_t>(c)];
        const int64_t count = row != nullptr ? static_cast<int64_t>(row->GetSmartChildCount()) : 0;
        if (index >= first && index < first + count)
            return c;
        first += count;
    }
    return kCategoryCount;
}

int SearchResultDialog::CategoryOfHighlight() const
{
    return m_highlightSet ? CategoryOfIndex(m_highlighted) : kCategoryCount;
}

void SearchResultDialog::FocusHighlighted()
{
    if (m_highlightSet && m_highlighted >= 0 && static_cast<size_t>(m_highlighted) < m_results.size())
        m_results[static_cast<size_t>(m_highlighted)]->grabKeyboardFocus();
}

void SearchResultDialog::FocusSearchBar()
{
    if (searchBar != nullptr)
        searchBar->grabKeyboardFocus();
}

// Moves right through all results, across rows, passing over those whose right edge lies beyond
// the dialog's width. Without a highlight it only repaints: the first one is set by
// SelectNextCategory.
void SearchResultDialog::SelectNextResult()
{
    if (m_highlightSet)
    {
        const int64_t last = static_cast<int64_t>(m_results.size()) - 1;
        while (m_highlighted < last)
        {
            ++m_highlighted;
            if (m_results[static_cast<size_t>(m_highlighted)]->getRight() <= getWidth())
                break;
        }
        FocusHighlighted();
    }
    RefreshColours();
}

void SearchResultDialog::SelectPreviousResult()
{
    if (m_highlightSet)
    {
        while (m_highlighted > 0)
        {
            --m_highlighted;
            if (m_results[static_cast<size_t>(m_highlighted)]->getRight() <= getWidth())
                break;
        }
        FocusHighlighted();
    }
    RefreshColours();
}

// The first call highlights result 0; later calls go to the first result of the next row that has
// any. With three types and two styles, index 1 moves to 3.
void SearchResultDialog::SelectNextCategory()
{
    if (!m_highlightSet)
    {
        if (m_results.empty())
            return;
        m_highlighted = 0;
        m_highlightSet = true;
    }
    else
    {
        const int start = CategoryOfHighlight();
        // 7 is the last row and 8 means no row, so neither has a next one.
        if (start >= 7)
            return;
        const int64_t last = static_cast<int64_t>(m_results.size()) - 1;
        // When no later row has results, this stops at the last result.
        while (m_highlighted < last && CategoryOfIndex(m_highlighted) == start)
            ++m_highlighted;
    }
    FocusHighlighted();
    RefreshColours();
}

// Goes to the first result of the previous row that has any, or back to the search bar when there
// is none or nothing is highlighted.
void SearchResultDialog::SelectPreviousCategory()
{
    if (!m_highlightSet)
    {
        FocusSearchBar();
        return;
    }
    const int start = CategoryOfHighlight();
    int64_t index = m_highlighted;
    // Leaves the current row backwards, which ends on the last result of the row before: with
    // three types and two styles, index 4 ends at 2. The second loop then walks on to that row's
    // first result, 0.
    while (index >= 0 && CategoryOfIndex(index) == start)
        --index;
    if (index < 0)
    {
        // Up from the first category with results gives the field back.
        ClearHighlight();
        FocusSearchBar();
        RefreshColours();
        return;
    }
    const int reached = CategoryOfIndex(index);
    while (index > 0 && CategoryOfIndex(index - 1) == reached)
        --index;
    m_highlighted = index;
    FocusHighlighted();
    RefreshColours();
}

// Repaints all results from the current state, so it must follow each change of the highlight or
// of the active filters. The highlighted result changes only its fill; the others get the text
// colour that tells whether their filter is already active.
void SearchResultDialog::RefreshColours()
{
    for (size_t i = 0; i < m_results.size(); ++i)
    {
        SearchResultComponent& result = *m_results[i];
        TDrawable& drawable = result.GetCurrentDrawable();
        if (m_highlightSet && static_cast<int64_t>(i) == m_highlighted)
            drawable.SetBackgroundColour(result.HoverBackgroundColour());
        else
        {
            drawable.SetBackgroundColour(itemBackgroundColour);
            const bool active = m_controller->searchFilters.Find(result.filter.category, result.filter.name) != nullptr;
            drawable.SetTextColour(active ? activeItemTextColour : itemTextColour);
        }
        result.repaint();
    }
}

// JUCE offers a key to the parents of the focused component, so keys pressed on a result arrive
// here. Arrows count only while the dialog is shown and no Shift, Ctrl or Alt is held; plain Tab
// keeps the base behaviour, and the rest goes to the search bar.
bool SearchResultDialog::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    const bool plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::tabKey && plain)
        return SmartComponent::keyPressed(key);
    if (plain && m_shown)
    {
        if (code == juce::KeyPress::rightKey)
            return SelectNextResult(), true;
        if (code == juce::KeyPress::leftKey)
            return SelectPreviousResult(), true;
        if (code == juce::KeyPress::downKey)
            return SelectNextCategory(), true;
        if (code == juce::KeyPress::upKey)
            return SelectPreviousCategory(), true;
    }
    return searchBar != nullptr && searchBar->keyPressed(key);
}

void SearchResultDialog::focusLost(FocusChangeType cause)
{
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    // Focus moving to a result inside the dialog must not close it; isParentOf covers children at
    // any depth. Focus going nowhere closes it too.
    if (focused != this && (focused == nullptr || !isParentOf(focused)))
    {
        HideResults();
        m_highlightSet = false;
        RefreshColours();
    }
    SmartComponent::focusLost(cause);
}

} // namespace Tarvel::JuceTarvelLib
