#pragma once

// The header drawn above a result list: an optional title band, one title per column and, per
// column, up to three children of the description: a sort button whose caret shows the
// direction, an option button that opens a menu of the column's options, and a component that
// shows the column title. One column is active at a time; option choices and sort changes go
// to the listeners, which re-query and refill the list.
//
// Thread: the message thread only (the option menu runs a nested modal loop there).

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/component/SmartComponent.h"
#include "core/lists/ResultListColumn.h"
#include "core/lists/ResultListStyle.h"

namespace Tarvel::JuceTarvelLib
{

class ResultListHeader : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnColumnOptionChosen(int /*column*/, int64_t /*option*/, bool) {}
        virtual void OnSortChanged(int /*column*/, int64_t /*option*/, bool /*sortUp*/) {}
    };

    // Shows a menu attached to a component and answers the chosen item id, 0 when dismissed.
    using MenuShower = std::function<int(const juce::PopupMenu& menu, juce::Component& target)>;

    static constexpr const char* kCaretUp = "\xEF\x83\x98";   // U+F0D8
    static constexpr const char* kCaretDown = "\xEF\x83\x97"; // U+F0D7

    ResultListHeader(const std::string& name, const ResultListStyle& style);
    ~ResultListHeader() override;

    void AddListener(IListener* listener) { m_listeners.insert(listener); }
    void RemoveListener(IListener* listener) { m_listeners.erase(listener); }
    const std::set<IListener*>& GetHeaderListeners() const { return m_listeners; }

    void SetActiveColumn(int column);
    void NotifyColumnOptionChosen(int column, int64_t option, bool flag);
    void NotifySortChanged(int column, int64_t option, bool sortUp);

    // SmartComponent
    void UpdateAfterChildrenLoading() override;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateChildrenLayout() override;

    // ISmartComponentListener
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    // The option menus go through this; the default shows the menu synchronously.
    void SetMenuShower(MenuShower shower) { m_menuShower = std::move(shower); }

    std::vector<ResultListColumn>& GetColumns() { return m_columns; }
    int64_t GetActiveColumn() const { return m_activeColumn; }
    bool IsLoaded() const { return m_loaded; }
    const std::string& GetTitle() const { return m_title; }
    const std::string& GetSubtitle() const { return m_subtitle; }
    void SetTitle(const std::string& title) { m_title = title; }
    void SetSubtitle(const std::string& subtitle) { m_subtitle = subtitle; }
    void SetDisplayTitle(bool on) { m_displayTitle = on; }
    float GetSideMargin() const { return m_sideMargin; }
    // The colour of the active column: the header's own text colour.
    juce::Colour ActiveColour() const;
    juce::Colour GetInactiveColour() const { return m_inactiveColour; }
    juce::Colour GetHeaderColour() const { return m_headerColour; }

protected:
    void SetSortIcon(ResultListColumn& column);

private:
    void ForgetChildren();

    std::set<IListener*> m_listeners;
    bool m_loaded = false;
    std::string m_title;
    std::string m_subtitle;
    bool m_displayTitle;
    juce::Colour m_titleColour;
    juce::Colour m_headerColour;
    juce::Colour m_barColour;
    juce::Colour m_subtitleColour;
    juce::Colour m_inactiveColour;
    std::string m_titleFontName;
    std::string m_fontName;
    float m_titleFontSize;
    float m_fontSize;
    float m_sideMargin;
    int64_t m_activeColumn = 0;
    std::vector<ResultListColumn> m_columns;
    MenuShower m_menuShower;
};

} // namespace Tarvel::JuceTarvelLib
