#pragma once

// The preset bank lists: filter panels of banks whose right-click menu deletes, renames and
// exports a user bank and imports or deletes its picture (a square PNG named after the bank in
// the packs images folder). The bank operations are the browser controller's.
//
// Thread: the message thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "rest/presetbrowser/filters/SmartFilledComponent.h"

namespace Tarvel::JuceTarvelLib
{

template <class T>
class ISmartFilledBank : public T
{
public:
    enum MenuId : int
    {
        DeleteBank = 1,
        RenameBank = 2,
        ExportBank = 3,
        ImportImage = 4,
        DeleteImage = 5,
    };
    // Shows the menu at the item and answers the chosen id (0: dismissed).
    using MenuShower = std::function<int(juce::PopupMenu& menu, const juce::PopupMenu::Options& options)>;
    // Asks for one existing file: (title, pattern); nothing when cancelled.
    using FileChooser = std::function<std::optional<std::string>(const std::string&, const std::string&)>;

    ISmartFilledBank(const std::string& name, const FilledComponentAttributes& attributes);
    ~ISmartFilledBank() override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    virtual void ReloadBankImage(const std::string& path) = 0;

    // The menu of a bank; none for a reserved bank.
    std::optional<juce::PopupMenu> BuildMenu(const std::string& bank);
    void RunMenuChoice(int id, const std::string& bank, const std::string& itemName);
    // Replaces (or with none, removes) the bank's picture.
    void SetBankImage(const std::string& bank, const std::string& path, const std::optional<juce::Image>& image);
    // The picture's path; empty for a name that is not one plain file name.
    std::string BankImagePath(const std::string& bank) const;
    static bool IsReservedBank(const std::string& bank);
    static juce::Image CentreSquare(const juce::Image& image);

    std::string pendingBank;
    MenuShower menuShower;
    FileChooser fileChooser;
    // Empty: the packs images folder of the shared resources.
    std::string imagesFolder;

protected:
    PresetBrowserController* Controller() const;
    void RefreshOwner();
    void AskDelete(const std::string& bank, const std::string& itemName);
    void AskRename(const std::string& bank);
    bool Rename(const std::string& oldName, const std::string& newName);

    std::unique_ptr<juce::DrawableText> m_deleteIcon, m_renameIcon, m_exportIcon, m_importIcon;
};

class SmartFilledBankList : public ISmartFilledBank<SmartFilledComponent>
{
public:
    using ISmartFilledBank::ISmartFilledBank;
    // The "smartfilledbanklist" element.
    static std::unique_ptr<SmartFilledBankList> Create(const XmlNode& node, const std::string& name,
                                                       DeclarativeUI::SShared& context);
    void ReloadBankImage(const std::string& path) override;
};

class SmartFilledBankImage : public ISmartFilledBank<SmartFilledWithImage>
{
public:
    static constexpr const char* kBankSuffix =
        ": preset bank. Navigate through banks with Tab, Press Enter to select one or Escape to stop browsing.";

    SmartFilledBankImage(const std::string& name, const FilledComponentAttributes& attributes);
    // The "smartfilledbankimage" element.
    static std::unique_ptr<SmartFilledBankImage> Create(const XmlNode& node, const std::string& name,
                                                        DeclarativeUI::SShared& context);
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void ReloadBankImage(const std::string& path) override;
};

} // namespace Tarvel::JuceTarvelLib
