#pragma once

// A panel of clickable text items, one per name of a list: laid out in a grid of fixed columns
// (optionally paged by rows) or in wrapping rows of text-sized items, each item selectable,
// optionally titled, pictured and separated by rows, and driven from the keyboard. It is the
// base of the preset browser's filter panels, which bind it to a search filter.
//
// Thread: the message thread only.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "core/component/SmartComponent.h"
#include "core/widgets/buttons/Button.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class EditableButton;
class MessagePopup;
class TextInputPopup;
class ZoomableComponent;

// How items that no longer match the other filters are shown.
enum class NotMatchingMode : int32_t
{
    Show = 0,
    Obscure = 1,
    Hide = 2,
};

struct FilledComponentAttributes
{
    int32_t elemByRow = 0;
    int32_t maxRows = 0;
    int32_t padding = 0;
    bool bottomPadding = false;
    juce::Colour itemActiveColour{UnsetColour};
    juce::Colour textColourActive{UnsetColour};
    juce::Colour borderColourActive{UnsetColour};
    juce::Colour borderHoverColour{UnsetColour};
    juce::Colour textColourHover{UnsetColour};
    juce::Colour itemHoverColour{UnsetColour};
    juce::Colour hoverActiveColour{UnsetColour};
    juce::Colour itemDisableColour{UnsetColour};
    juce::Colour itemBackgroundDisableColour{UnsetColour};
    juce::Colour itemBorderDisableColour{UnsetColour};
    std::string defaultSelected;
    int32_t itemHeight = 0;
    juce::Colour itemBackgroundColour{UnsetColour};
    juce::Colour titleTextColour{UnsetColour};
    juce::Colour titleTextSelectedColour{UnsetColour};
    NotMatchingMode notMatching = NotMatchingMode::Obscure;
    bool multipleSelection = true;
    bool multipleSelectionUsingCommand = true;
    bool enableIcon = false;
    int32_t charactersBeforeEllipsis = 0;
    std::string imageOn, imageOff, imageOnHover, imageOffHover, imageDisable;
    bool lastElement = false;
    std::string lastElementName;
    bool dynamicWidth = false;
    bool titleOutOfElement = false;
    std::string titleBounds;
    double titleFontRatio = 1.0;
    int32_t titleJustification = 36;
    bool elementResize = false;
    std::string elementBounds;
    std::string imagePath;
    std::string imageType = "png";
    bool separator = false;
    juce::Colour separatorColour{UnsetColour};
    bool cross = false;
    float highlightAlpha = 0.6f;
    bool previewPanel = false;
    bool closeOnClick = true;
    bool isTitleButton = false;
    bool adaptToChildrenWidth = false;
    int32_t itemCornerSize = 0;
    int32_t itemBorderThickness = 0;
    IconAttributes icon;
};

// Errors are Tarvel::CException: "item-h" is required; bounds numbers convert as integers.
FilledComponentAttributes GetFilledComponentAttributes(const rapidxml::xml_node<>& node,
                                                       DeclarativeUI::SShared& context);

class SimpleFilledComponent : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr const char* kArrowsSuffix = ", use arrow keys to navigate through.";
    static constexpr const char* kTabSuffix = ", use tab to navigate through.";
    static constexpr const char* kItemInfix = " filters button ";

    SimpleFilledComponent(const std::string& name, const FilledComponentAttributes& attributes);
    ~SimpleFilledComponent() override;

    // The "simplefilledcomponent" element.
    static std::unique_ptr<SimpleFilledComponent> Create(const XmlNode& node, const std::string& name,
                                                         DeclarativeUI::SShared& context);

    // juce::Component
    bool keyPressed(const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    // SmartComponent
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenLayout() override;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;
    // "simplefilled-arrow-keys-navigation" and "simplefilled-accessibility-title-end" of the
    // panel's entry in an accessibility layer, each when present.
    void ReadAccessibilityLayerAttributes(const XmlNode& node, DeclarativeUI::SShared& context) override;
    // ISmartComponentListener, of the items
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentFocusGained(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentFocusLost(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentToggleStateChanged(DeclarativeUI::SmartComponent* component) override;

    virtual std::vector<std::string> GetSelectedItems();
    virtual std::vector<std::string> GetItems();
    virtual bool IsItemAvailable(const std::string& name);
    virtual bool IsItemSelected(const std::string& name);
    virtual bool IsItemDisabled(const std::string& name);
    // The named item's button is hidden in the panel (false for a name the panel does not list).
    virtual bool IsItemHidden(const std::string& name);
    virtual void AddItem(const std::string& name);
    virtual void FocusBoundaryItem(bool forward);
    virtual void FocusPanel();
    virtual void SetItems(const std::vector<std::string>& names, bool rememberSelections, bool clearRemembered);
    virtual void SetItemCount(size_t count);
    virtual void RefreshItem(size_t index);
    virtual void HighlightItem(size_t index);
    virtual void ScrollToItem(size_t index);
    virtual void UpdateLayout();
    virtual std::string GetAddItemText() const { return " + "; }
    virtual void SetItemSelected(bool selected, const std::string& name, bool additive, bool notify);
    virtual void SetItemsSelected(const std::vector<std::string>& names, bool additive, bool notify);
    virtual void ClearSelection(bool refilter);
    virtual juce::Colour GetItemColour(size_t index, bool selected);
    virtual std::string GetItemImage(const std::string& name, bool hover, bool useDefault);
    virtual void OnItemLaidOut(size_t index);
    virtual void OnItemRefreshed(EditableButton& item, const std::string& name, bool selected, bool available);

    // Errors: std::out_of_range "SmartFilledComponent: index out of range".
    void SetItemText(size_t index, const std::string& text);
    void SelectItems(const std::vector<std::string>& names, bool notify);
    std::vector<std::string> GetVisibleItems() const;
    void SetEditCharacters(const std::string& characters);
    void SetActiveTextColour(const std::string& text);
    void NotifyListenersColour();
    void Scroll(bool forward);
    void MoveKeyboardFocus(bool forward);
    void LayoutSeparators();

    EditableButton* GetItem(size_t index) const { return index < items.size() ? items[index].get() : nullptr; }
    size_t GetItemIndex(const juce::Component* component) const;
    const FilledComponentAttributes& GetAttributes() const { return attributes; }

    // The panel's own text colour, else its drawable chain's.
    juce::Colour PanelTextColour();

    FilledComponentAttributes attributes;
    // The build context the popups are found in after the interface is built (not owned).
    DeclarativeUI::SShared* context = nullptr;
    std::vector<std::unique_ptr<EditableButton>> items;
    std::vector<std::unique_ptr<DeclarativeUI::SmartComponent>> separators;
    size_t shownCount = 0;
    std::vector<int> rowItemCounts;
    size_t rowCount = 0;
    size_t keyboardIndex = 0;
    bool arrowKeyNavigation = true;
    int accessibilityInsertOffset = 1;
    std::string accessibilitySuffix = kArrowsSuffix;
    int firstShownIndex = -1;
    bool showAll = true;
    float renderScale = 1.0f;
    bool initialised = false;
    bool inLayout = false;
    bool inRefresh = false;
    int editMaxLength = 0;
    std::string editCharacters;
    bool rememberSelections = false;
    std::vector<std::pair<std::string, bool>> rememberedSelections;
    std::vector<int> titleBounds;
    std::vector<int> elementBounds;
    std::vector<std::unique_ptr<IDrawable>> itemTemplates;
    std::unordered_map<std::string, std::string> imageCache;
    std::optional<size_t> highlightedIndex;
    ZoomableComponent* zoomableAncestor = nullptr;
    MessagePopup* messagePopup = nullptr;
    TextInputPopup* textInputPopup = nullptr;
    int lastItemWidth = 0;
    juce::Colour panelColour{0xFFFFFFFFu};
    bool clickModifierAllowed = true;
    bool tabConsumed = true;
    bool oneFixedItem = false;

protected:
    void ConfigureItem(EditableButton& item);
    void ApplyItemColours(Button& button);
    // The text of an item as laid out and compared.
    static std::string TextOf(const Button& button);
    // The justification every item's text takes: the panel's, centred when it has none.
    int32_t ItemJustification();
    void SetItemText(size_t index, const std::string& text, int32_t justification);
    int LayoutGrid(int columns);
    int LayoutFlow();
    // The size the layout reads for an item before placing it: the item's own, or during a full
    // layout pass the square every item starts the pass as.
    juce::Rectangle<int> SizeBeforePlacing(const EditableButton& item) const;
    // Gives the item its bounds of this pass.
    void Place(size_t index, int x, int y, int w, int h);
    bool PagingActive() const;
    // Neither the add item nor the last element: an item that names something.
    bool IsNamedItem(const std::string& text) const;
    void EmitSelectedNames();
    void EmitIsEmpty(int value);
    void RefreshTitle(EditableButton& item, const std::string& name, bool selected, bool available);
    void DeleteForeignChildren(EditableButton& item, const std::string& keep1, const std::string& keep2);

    struct OwnSignals;
    std::unique_ptr<OwnSignals> m_signals;

private:
    // The selected names while no item's text or state changed (every refresh asks).
    std::optional<std::vector<std::string>> m_selectionCache;
    // While an item's text is set: the item, when a whole repaint of it was asked for already.
    std::optional<size_t> wholeItemRepainted;
    // During a full layout pass: the side of the square items start it as, and which items it placed.
    std::optional<int> squareSide;
    std::vector<bool> placedInPass;
};

} // namespace Tarvel::JuceTarvelLib
