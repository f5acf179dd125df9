#pragma once

// The rows of the multi-column browser's columns: buttons that show a node's name, with
// optional state images and an icon chosen by the name (through an item conversion file), a
// sub-menu arrow on folders and a delete control on the user's own items. Items declared in
// a description (tag "MCBBrowsertextitem") are templates: the browser clones them per column
// and the columns clone the column's template per row. Four looks: normal (0), pre-selected
// (1), selected (2), selected and pre-selected (3).
//
// Thread: the message thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <rapidxml.hpp>

#include "core/widgets/buttons/Button.h"

namespace Tarvel::JuceTarvelLib
{

class MCBBrowserListContainer;

class IMCBBrowserItem : public Button, public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr int64_t kNoIndex = -1;

    IMCBBrowserItem(const std::string& name, DeclarativeUI::SShared* context, const std::string& text);
    ~IMCBBrowserItem() override;

    virtual void SetSelected(bool selected);
    virtual std::unique_ptr<IMCBBrowserItem> Clone(const std::string& text) const = 0;
    virtual void SetLook(const IMCBBrowserItem& itemTemplate, int look);
    virtual void SetItemText(const std::string& text) = 0;
    virtual void SetIcons(const IMCBBrowserItem& itemTemplate, bool isLeaf);
    // Called after the row was pre-selected and brought into view.
    virtual void OnPreSelectedShown() {}
    virtual void ReadItemAttributes(const rapidxml::xml_node<>& node);

    // Lays the item out from the template for its row (kNoIndex: a template, which keeps the
    // template's name), names it and copies the template's look.
    void Configure(const IMCBBrowserItem& itemTemplate, int64_t rowIndex, juce::Point<int> gaps);
    void Layout(const IMCBBrowserItem& itemTemplate, int64_t rowIndex, juce::Point<int> gaps);
    void CopyLook(const IMCBBrowserItem& itemTemplate);

    void UpdateAfterChildrenLoading() override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    const AttributeTable& GetAttributeDescriptors() const override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    int64_t GetRowIndex() const { return m_rowIndex; }
    void SetRowIndex(int64_t row) { m_rowIndex = row; }
    MCBBrowserListContainer* GetColumn() const { return m_column; }
    void SetColumn(MCBBrowserListContainer* column) { m_column = column; }
    const std::string& GetItemName() const { return m_text; }
    bool IsSelected() const { return m_selected; }
    bool IsFactory() const { return m_isFactory; }
    void SetFactory(bool on) { m_isFactory = on; }
    const std::vector<std::string>& GetListNames() const { return m_listNames; }
    bool HasPreSelectedColours() const { return m_hasPreSelectedColours; }
    juce::Colour GetPreSelectedTextColour() const { return m_preSelectedText; }
    juce::Colour GetPreSelectedBackgroundColour() const { return m_preSelectedBackground; }
    juce::Colour GetPreSelectedBorderColour() const { return m_preSelectedBorder; }
    void SetPreSelectedTextColour(juce::Colour c) { m_preSelectedText = c; }
    void SetPreSelectedBackgroundColour(juce::Colour c) { m_preSelectedBackground = c; }
    void SetPreSelectedBorderColour(juce::Colour c) { m_preSelectedBorder = c; }
    const ToggleAttributes& GetToggleRecord() const { return m_toggle; }
    DeclarativeUI::SmartComponent* GetDeleteIcon() const { return m_deleteIcon; }
    DeclarativeUI::SmartComponent* GetSubMenuIcon() const { return m_subMenuIcon; }

protected:
    // A copy of an icon template: a child named after the item and the suffix, with the
    // template's bounds and attributes.
    DeclarativeUI::SmartComponent* CopyIcon(const DeclarativeUI::SmartComponent& iconTemplate,
                                            const std::string& suffix);
    void CopyItemFields(const IMCBBrowserItem& source);
    bool ShowsDeleteControl() const;

    int64_t m_rowIndex = kNoIndex;
    MCBBrowserListContainer* m_column = nullptr;
    std::string m_text;
    DeclarativeUI::SShared* m_context;
    bool m_selected = false;
    DeclarativeUI::SmartComponent* m_deleteIcon = nullptr;
    DeclarativeUI::SmartComponent* m_subMenuIcon = nullptr;
    const DeclarativeUI::SmartComponent* m_subMenuIconTemplate = nullptr;
    const DeclarativeUI::SmartComponent* m_deleteIconTemplate = nullptr;
    ToggleAttributes m_toggle;
    bool m_hasPreSelectedColours = false;
    juce::Colour m_preSelectedText{UnsetColour};
    juce::Colour m_preSelectedBackground{UnsetColour};
    juce::Colour m_preSelectedBorder{UnsetColour};
    bool m_isFactory = true;
    std::vector<std::string> m_listNames;
    IconAttributes m_iconRecord;
    bool m_hasIcon = false;
};

class MCBBrowserItem : public IMCBBrowserItem
{
public:
    MCBBrowserItem(const std::string& name, DeclarativeUI::SShared* context, const std::string& text);
    ~MCBBrowserItem() override;

    // The creator of "MCBBrowsertextitem". Errors are Tarvel::CException.
    static MCBBrowserItem* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                  DeclarativeUI::SShared& context);

    void SetSelected(bool selected) override;
    std::unique_ptr<IMCBBrowserItem> Clone(const std::string& text) const override;
    void SetLook(const IMCBBrowserItem& itemTemplate, int look) override;
    void SetItemText(const std::string& text) override;
    void SetIcons(const IMCBBrowserItem& itemTemplate, bool isLeaf) override;
    void ReadItemAttributes(const rapidxml::xml_node<>& node) override;
    juce::Image GetStateImage(bool on) const override;
    void UpdateAfterChildrenLoading() override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    const AttributeTable& GetAttributeDescriptors() const override;

    // Reads the item conversion file (expanded path constants, resource look-up).
    void LoadConversionFile();

    std::string GetImageFolder() const { return m_imageFolder; }
    void SetImageFolder(const std::string& v);
    std::string GetImageExtension() const { return m_imageExtension; }
    void SetImageExtension(const std::string& v);
    bool GetImageIsBackground() const { return m_imageIsBackground; }
    void SetImageIsBackground(bool v);
    std::string GetIconFolder() const { return m_iconFolder; }
    void SetIconFolder(const std::string& v);
    std::string GetConversionFile() const { return m_conversionFile; }
    void SetConversionFile(const std::string& v);
    bool GetUseDefaultFactoryIcon() const { return m_useDefaultFactoryIcon; }
    void SetUseDefaultFactoryIcon(bool v);
    const std::unordered_map<std::string, std::string>& GetImageNames() const { return m_imageNames; }
    const std::unordered_map<std::string, std::string>& GetIconNames() const { return m_iconNames; }
    DeclarativeUI::SmartComponent* GetItemIcon() const { return m_itemIcon; }
    // The icon file of the item icon copy, and the file chosen for each state image.
    const std::string& GetItemIconPath() const { return m_itemIconPath; }
    const std::map<std::string, std::string>& GetStateImagePaths() const { return m_stateImagePaths; }
    DeclarativeUI::SmartComponent* GetSelectedIcon() const { return m_selectedIcon; }

private:
    // The delete icon follows the row's hover.
    void SetIconHover(bool hovered);
    void RecolourItemIcon(const IMCBBrowserItem& itemTemplate, int look);
    void SetItemIconName(const std::string& icon);

    std::string m_imageFolder;
    std::string m_imageExtension;
    bool m_imageIsBackground = false;
    DeclarativeUI::SmartComponent* m_selectedIcon = nullptr;
    const DeclarativeUI::SmartComponent* m_selectedIconTemplate = nullptr;
    std::string m_iconFolder;
    DeclarativeUI::SmartComponent* m_itemIcon = nullptr;
    const DeclarativeUI::SmartComponent* m_itemIconTemplate = nullptr;
    std::string m_conversionFile;
    std::unordered_map<std::string, std::string> m_imageNames;
    std::unordered_map<std::string, std::string> m_iconNames;
    bool m_useDefaultFactoryIcon = true;
    std::string m_itemIconPath;
    std::map<std::string, std::string> m_stateImagePaths;
};

} // namespace Tarvel::JuceTarvelLib
