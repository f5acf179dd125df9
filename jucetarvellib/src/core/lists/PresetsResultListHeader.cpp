/*
 * Fills the columns of a preset list's header, publishes the preset counts, and turns clicks on
 * two toggle buttons into filter notifications. SetupColumns replaces the column vector that the
 * base class hands out, and PlaceButtons positions the buttons from the geometry stored in it, so
 * it runs after the base class's own layout. The buttons are looked up by name once the children
 * are loaded, and the destructor stops listening to them. Counts leave through signals, filter
 * changes through the base class's listener set.
 */
#include "core/lists/PresetsResultListHeader.h"

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "core/widgets/buttons/Button.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

// Complete only in this file, so the constructor and destructor, which must be able to delete it
// through the unique_ptr, are defined here as well.
struct PresetsResultListHeader::OwnSignals
{
    boost::signals2::signal<void(const std::string&)> count;
    boost::signals2::signal<void(const std::string&)> showResults;
};

PresetsResultListHeader::PresetsResultListHeader(const std::string& name, const ResultListStyle& style)
    : ResultListHeader(name, style)
    , m_signals(std::make_unique<OwnSignals>())
{
    RegisterSignal("NumSelectedText", &m_signals->count);
    RegisterSignal("NumSelectedShowResultsText", &m_signals->showResults);
}

PresetsResultListHeader::~PresetsResultListHeader()
{
    // Either pointer can still be null: the children may never have been loaded, or loading may
    // have thrown after the first button was found.
    if (m_favoritesButton != nullptr)
        DeclarativeUI::RemoveListener(m_favoritesButton, this);
    if (m_featuredButton != nullptr)
        DeclarativeUI::RemoveListener(m_featuredButton, this);
}

void PresetsResultListHeader::SetupColumns(bool twoColumns)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_twoColumns = twoColumns;
    std::vector<ResultListColumn>& columns = GetColumns();
    // Ends the life of the old columns, so references taken from GetColumns before this call are
    // no longer valid.
    columns.clear();
    const auto add = [&columns](std::vector<std::string> options, float width, float inset, int justification) {
        ResultListColumn column;
        SetColumnOptions(column, options);
        column.widthRatio = width;
        column.insetRatio = inset;
        column.justification = justification;
        columns.push_back(std::move(column));
    };
    if (twoColumns)
    {
        // The ratios add up to more than the width; the layout uses them as they are.
        add({"NAME"}, 0.61f, 0.07f, 33);
        add({"TYPE"}, 0.42f, 0.08f, 34);
        return;
    }
    add({"NAME"}, 0.36f, 0.067f, 33);
    add({"TYPE"}, 0.3f, 0.021f, 33);
    // With both options, ResetSorting(1) can switch the third column to "BANK"; with one, index 1
    // is out of range and option 0 stays.
    if (PresetTaxonomy::IsCurrentProductEffect())
        add({"DESIGNER"}, 0.3f, 0.046f, 33);
    else
        add({"DESIGNER", "BANK"}, 0.3f, 0.046f, 33);
}

std::string PresetsResultListHeader::CountText(int selected, int total)
{
    // Totals of 0 and 1 take no "s", and a selection counts only from two rows on: (1, 1) gives "1
    // preset", (3, 12) gives "12 presets ( 3 selected )".
    std::string text = std::to_string(total) + " preset";
    if (total > 1)
        text += "s";
    if (selected > 1)
        text += " ( " + std::to_string(selected) + " selected )";
    return text;
}

void PresetsResultListHeader::SetPresetCounts(int selected, int total)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::string text = CountText(selected, total);
    SetSubtitle(text);
    // A slot connected to either signal may delete this header, so the pointer is tested after
    // each emission before a member is used again.
    juce::Component::SafePointer<PresetsResultListHeader> self(this);
    m_signals->count(text);
    if (self == nullptr)
        return;
    m_signals->showResults("Show results (" + std::to_string(total) + ")");
    if (self != nullptr)
        repaint();
}

void PresetsResultListHeader::ResetSorting(int thirdColumnOption)
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::vector<ResultListColumn>& columns = GetColumns();
    for (size_t i = 0; i < 2 && i < columns.size(); ++i)
    {
        ResultListColumn& c = columns[i];
        c.optionIndex = 0;
        if (!c.options.empty())
            c.title = c.options.front();
        if (c.sortButton != nullptr)
            c.sortButton->SetToggleState(false);
    }
    // An argument of -1 keeps the third column's option and sends no notification. With the
    // options "DESIGNER" and "BANK", 1 sets the title to "BANK".
    if (thirdColumnOption != -1 && columns.size() > 2)
    {
        ResultListColumn& c = columns[2];
        c.optionIndex = 0;
        if (thirdColumnOption >= 0 && static_cast<size_t>(thirdColumnOption) < c.options.size())
        {
            c.optionIndex = thirdColumnOption;
            c.title = c.options[static_cast<size_t>(thirdColumnOption)];
        }
        NotifyColumnOptionChosen(2, thirdColumnOption, false);
    }
    if (!m_twoColumns && columns.size() > 2 && columns[2].sortButton != nullptr)
        columns[2].sortButton->SetToggleState(false);
    SetActiveColumn(0);
}

void PresetsResultListHeader::UpdateAfterChildrenLoading()
{
    ResultListHeader::UpdateAfterChildrenLoading();
    const std::string name = getName().toStdString();
    // A child of the right name that is not a Button counts as missing too.
    const auto required = [&](const std::string& suffix, const char* message) {
        auto* button = dynamic_cast<Button*>(GetChild(name + suffix, true));
        if (button == nullptr)
            throw CException(message, "Tarvel::JuceTarvelLib::PresetsResultListHeader::UpdateAfterChildrenLoading",
                             __LINE__);
        DeclarativeUI::AddListener(button, this);
        return button;
    };
    // Stored before the second lookup, so that the destructor can unregister this button if that
    // lookup throws.
    m_favoritesButton = required(" Favorites Button", "PRL component is missing : PRL Header Favorites Button");
    m_featuredButton = required(" Featured Button", "PRL component is missing : PRL Header Featured Button");
    PlaceButtons();
    // Optional: the pointer stays null when there is no such child.
    m_randomButton = dynamic_cast<Button*>(GetChild(name + " Random", true));
}

void PresetsResultListHeader::UpdateChildrenLayout()
{
    ResultListHeader::UpdateChildrenLayout();
    PlaceButtons();
}

void PresetsResultListHeader::PlaceButtons()
{
    std::vector<ResultListColumn>& columns = GetColumns();
    if (columns.empty())
        return;
    const ResultListColumn& col0 = columns.front();
    const int pad = static_cast<int>(static_cast<float>(getWidth()) * GetSideMargin());
    if (m_featuredButton != nullptr)
    {
        // Centres the button this far left of the column's right edge. With pad 10, column width
        // 300, offset 40 and a 20-pixel button, x is 260.
        const int offset = static_cast<int>(GetRenderScale() * static_cast<float>(m_featuredIconOffset));
        m_featuredButton->setTopLeftPosition(pad + col0.width - offset - m_featuredButton->getWidth() / 2,
                                             m_featuredButton->getY());
    }
    // Centres the button in the gap before the first column's text: a gap of 30, pad 10 and a
    // 20-pixel button give x = 15.
    if (m_favoritesButton != nullptr)
        m_favoritesButton->setTopLeftPosition((col0.textX - col0.x) / 2 + pad - m_favoritesButton->getWidth() / 2,
                                              m_favoritesButton->getY());
}

void PresetsResultListHeader::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    // Without the null test, a null component would match a button pointer that is not set yet.
    if (component != nullptr && (component == m_favoritesButton || component == m_featuredButton))
    {
        const bool favourites = component == m_favoritesButton;
        const bool on = static_cast<Button*>(component)->GetToggleState();
        // The loop runs over a copy, so a callback may add or remove listeners without
        // invalidating the iteration.
        for (ResultListHeader::IListener* l : std::set<ResultListHeader::IListener*>(GetHeaderListeners()))
            if (auto* presets = dynamic_cast<IListener*>(l))
            {
                if (favourites)
                    presets->OnFavoritesFilterChanged(on, true);
                else
                    presets->OnFeaturedFilterChanged(on, true);
            }
        return;
    }
    ResultListHeader::onSmartComponentClicked(component, e);
}

} // namespace Tarvel::JuceTarvelLib
