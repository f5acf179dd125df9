/*
 * Adds a right-click menu for managing banks to two kinds of filter panel, through one template
 * that wraps either base. A right click builds the menu for the item's bank, and the chosen entry
 * goes to the controller, to a popup or to a file chooser. The popups answer after the click
 * handler has returned, so the bank's name is kept for them. Picture changes all pass through one
 * method that replaces the file, drops the cached copies and then refreshes. The controller is
 * reached through the owning filter and may be absent.
 */
#include "rest/presetbrowser/filters/SmartFilledBank.h"
#include "core/dialogs/FileDialog.h"
#include "JuceText.h"

#include <filesystem>

#include "platform/AtomicFile.h"
#include "CLog.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TarvelImageManager.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/controller/PresetSelectionInfo.h"
#include "core/presets/data/PresetFiles.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "core/widgets/buttons/EditableButton.h"
#include "core/widgets/textbox/TextBox.h"
#include "core/widgets/windows/MessagePopup.h"
#include "core/widgets/windows/TextInputPopup.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// Limits typing in the rename box only; Rename does not check the length itself.
constexpr int kBankNameLength = 24;

// The glyphs are UTF-8 text from the private-use range, which has a shape only in the icon font,
// so the font and the text have to go together.
std::unique_ptr<juce::DrawableText> MakeIcon(const char* glyph)
{
    auto icon = std::make_unique<juce::DrawableText>();
    icon->setFont(TFont::GetInstance()->GetFont(TarvelIconFontFile), true);
    icon->setJustification(juce::Justification::centred);
    icon->setText(Tarvel::ToJuceString(glyph));
    return icon;
}

// The default for fileChooser. An empty path becomes nullopt, which RunMenuChoice takes as
// "nothing chosen".
std::optional<std::string> ChoosePngWithNativeDialog(const std::string& title, const std::string& pattern)
{
    JuceTarvelLib::FileDialogRequest request;
    request.title = title;
    request.wildcard = pattern;
    std::string path = JuceTarvelLib::ChooseFile(request);
    if (path.empty())
        return std::nullopt;
    return path;
}

void SmartFilledBankLog(int level, const char* category, const std::string& text)
{
    CLog::Log(category, level, text);
}
} // namespace

template <class T>
ISmartFilledBank<T>::ISmartFilledBank(const std::string& name, const FilledComponentAttributes& record)
    : T(name, record)
    , fileChooser(ChoosePngWithNativeDialog)
    , m_deleteIcon(MakeIcon("\xEE\xA8\x8A")) // U+EA0A
    , m_renameIcon(MakeIcon("\xEE\xA7\xBE")) // U+E9FE
    , m_exportIcon(MakeIcon("\xEE\xA8\x9A")) // U+EA1A
    , m_importIcon(MakeIcon("\xEE\xA8\x9B")) // U+EA1B
{
}

template <class T>
ISmartFilledBank<T>::~ISmartFilledBank() = default;

// Null when the panel has no filter or the filter has no controller, so each use below tests the
// result.
template <class T>
PresetBrowserController* ISmartFilledBank<T>::Controller() const
{
    return this->filter != nullptr ? this->filter->controller : nullptr;
}

// With a filter, the change is announced there rather than handled here; a panel on its own
// refreshes itself.
template <class T>
void ISmartFilledBank<T>::RefreshOwner()
{
    if (this->filter != nullptr)
        this->filter->OnFilterChanged();
    else
        this->RefreshFromFilter();
}

// Reserved banks get no menu at all. The comparison is exact, case included, and the list depends
// on the product: "Mono" is reserved only in an effect, "Vintage Factory" only in a product that
// is not one, and the player's factory bank in both.
template <class T>
bool ISmartFilledBank<T>::IsReservedBank(const std::string& bank)
{
    // The preset player's own factory bank.
    const PresetTaxonomy::ProductInfo* player = PresetTaxonomy::FindProduct(1);
    if (player != nullptr && bank == std::string(player->name) + " Factory")
        return true;
    if (PresetTaxonomy::IsCurrentProductEffect())
        return bank == "Factory" || bank == "Mono" || bank == "Stereo" || bank == "MonoToStereo";
    return bank == "Factory" || bank == "Vintage Factory";
}

template <class T>
std::string ISmartFilledBank<T>::BankImagePath(const std::string& bank) const
{
    return PackImagePath(bank, imagesFolder);
}

// Any bank that is not reserved can be deleted, but renaming, exporting and pictures are offered
// only when the controller lists it among the user banks. Without a controller that list stays
// empty and only the delete entry appears.
template <class T>
std::optional<juce::PopupMenu> ISmartFilledBank<T>::BuildMenu(const std::string& bank)
{
    if (IsReservedBank(bank))
        return std::nullopt;
    juce::PopupMenu menu;
    const auto add = [&menu](int id, const std::string& text, const juce::DrawableText& icon) {
        juce::PopupMenu::Item item(Tarvel::ToJuceString(text));
        item.itemID = id;
        // The menu entry owns its image, so it gets a copy and the member icon remains for the
        // next menu.
        item.image = icon.createCopy();
        menu.addItem(std::move(item));
    };
    add(DeleteBank, "Delete bank " + bank, *m_deleteIcon);
    std::vector<std::string> userBanks;
    if (PresetBrowserController* controller = Controller())
        controller->GetPackNames(userBanks, 1, PresetBrowserController::AllModes, 0);
    if (std::find(userBanks.begin(), userBanks.end(), bank) != userBanks.end())
    {
        add(RenameBank, "Rename bank " + bank, *m_renameIcon);
        add(ExportBank, "Export bank " + bank, *m_exportIcon);
        const std::string path = BankImagePath(bank);
        if (!PresetTaxonomy::IsCurrentProductEffect() && !path.empty())
        {
            add(ImportImage, "Import image", *m_importIcon);
            // With the error code, a path that cannot be examined counts as no file instead of
            // throwing, and the delete entry is left out.
            std::error_code status;
            if (std::filesystem::is_regular_file(path, status))
                add(DeleteImage, "Delete image", *m_deleteIcon);
        }
    }
    return menu;
}

template <class T>
void ISmartFilledBank<T>::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    // Other clicks go to the base class unchanged; a right click ends here and so does not change
    // the selection through the base.
    if (!e.mods.isRightButtonDown())
        return T::onSmartComponentClicked(component, e);
    auto* item = dynamic_cast<EditableButton*>(component);
    if (item == nullptr)
        return;
    const std::string bank = item->GetText();
    std::optional<juce::PopupMenu> menu = BuildMenu(bank);
    if (!menu)
        return;
    const juce::PopupMenu::Options options =
        juce::PopupMenu::Options().withTargetComponent(item).withMinimumWidth(item->getWidth());
    // menuShower, when set, takes the place of the real menu. JUCE's showMenu blocks until the
    // user decides and gives 0 when the menu is dismissed, so no entry may use 0 as its id.
    const int chosen = menuShower ? menuShower(*menu, options) : menu->showMenu(options);
    RunMenuChoice(chosen, bank, item->getName().toStdString());
}

template <class T>
void ISmartFilledBank<T>::RunMenuChoice(int id, const std::string& bank, const std::string& itemName)
{
    // Worked out before the try block so that the catch can name the path in the log.
    const std::string path = BankImagePath(bank);
    try
    {
        switch (id)
        {
        case DeleteBank:
            AskDelete(bank, itemName);
            break;
        case RenameBank:
            AskRename(bank);
            break;
        case ExportBank:
            SmartFilledBankLog(CLog::Info, "gui", "Right-Click - Export " + itemName);
            if (PresetBrowserController* controller = Controller())
                controller->ExportBank(bank);
            break;
        case ImportImage:
        {
            SmartFilledBankLog(CLog::Info, "gui", "Right-Click - Import Pack Image " + itemName);
            if (path.empty() || !fileChooser)
                break;
            const std::optional<std::string> chosen = fileChooser("Import png Image", "*.png");
            if (!chosen)
                break;
            const juce::Image image =
                juce::ImageFileFormat::loadFrom(juce::File(Tarvel::ToJuceString(chosen->c_str())));
            // A file that cannot be decoded gives an invalid image and is dropped here, leaving
            // the present picture as it is. The size test also guarantees CentreSquare a side of
            // at least 1.
            if (image.isValid() && image.getWidth() > 0 && image.getHeight() > 0)
                SetBankImage(bank, path, CentreSquare(image));
            break;
        }
        case DeleteImage:
            // An empty image option tells SetBankImage to remove the picture without writing a new
            // one.
            if (!path.empty())
                SetBankImage(bank, path, std::nullopt);
            break;
        default:
            break;
        }
    }
    catch (const std::exception& error)
    {
        SmartFilledBankLog(CLog::Error, "preset",
                           "could not find bank image for : " + path + ". error : " + error.what());
    }
}

// Cuts the largest centred square: an image of 300 by 200 gives a side of 200 starting at x 50, y
// 0. An odd remainder is rounded down, so 301 wide also starts at 50.
template <class T>
juce::Image ISmartFilledBank<T>::CentreSquare(const juce::Image& image)
{
    const int side = std::min(image.getWidth(), image.getHeight());
    return image.getClippedImage({(image.getWidth() - side) / 2, (image.getHeight() - side) / 2, side, side});
}

template <class T>
void ISmartFilledBank<T>::AskDelete(const std::string& bank, const std::string& itemName)
{
    SmartFilledBankLog(CLog::Info, "gui", "Right-Click - Delete " + itemName);
    // The confirmation runs later and captures only this, so it reads the bank from the member
    // when Ok is pressed.
    pendingBank = bank;
    if (this->messagePopup == nullptr)
        return;
    IMessagePopup& popup = *this->messagePopup;
    // The same popup also shows Rename's refusal, with a single button, so each use clears it
    // before filling it in.
    popup.Reset();
    popup.SetTitle("Delete");
    popup.SetMessage("Are you sure you want to delete bank " + bank +
                     " ? This will delete any presets it contains. This process cannot be undone.");
    popup.SetButton(
        0, "Ok",
        [this] {
            PresetBrowserController* controller = Controller();
            if (controller == nullptr)
                return false;
            controller->DeletePack(pendingBank);
            return true;
        },
        true, true);
    popup.SetButton(
        1, "Cancel", [] { return true; }, true, true);
    popup.GetComponent().Show();
}

// Opens the box with the present name filled in. The callback holds its own copy of the old name,
// since the argument is gone by the time the user accepts.
template <class T>
void ISmartFilledBank<T>::AskRename(const std::string& bank)
{
    TextInputPopup* popup = this->textInputPopup;
    if (popup == nullptr)
        return;
    popup->Reset();
    popup->IMessagePopup::SetMessage("Please choose a new name for this bank :");
    if (popup->textBox != nullptr)
    {
        popup->textBox->SetText(bank);
        popup->textBox->SetInputRestrictions(kBankNameLength, EditableButton::kNameCharacters);
    }
    popup->acceptCallback = [this, bank](const std::string& newName) { return Rename(bank, newName); };
    popup->SetCancelCallback(nullptr);
    popup->Show();
}

// Returns false only when there is no controller. A refused name still returns true: the bank is
// left alone and the reason is shown in the message popup, if there is one.
template <class T>
bool ISmartFilledBank<T>::Rename(const std::string& oldName, const std::string& newName)
{
    PresetBrowserController* controller = Controller();
    if (controller == nullptr)
        return false;
    PresetSelectionInfo target, previous;
    target.packName = newName;
    previous.packName = oldName;
    std::string reason;
    if (controller->CheckSaveAllowed(target, previous, reason))
        controller->RenamePack(oldName, newName);
    else if (this->messagePopup != nullptr)
    {
        IMessagePopup& popup = *this->messagePopup;
        popup.Reset();
        popup.SetTitle("Operation canceled");
        popup.SetMessage(reason);
        popup.SetButton(
            0, "Ok", [] { return true; }, true, true);
        popup.GetComponent().Show();
    }
    return true;
}

// Replaces or removes a bank's picture. It throws when encoding or writing fails, which
// RunMenuChoice catches and logs; the cache steps and the refresh are then not reached.
template <class T>
void ISmartFilledBank<T>::SetBankImage(const std::string& bank, const std::string& path,
                                       const std::optional<juce::Image>& image)
{
    std::error_code status;
    // Only the picture file itself goes, never a folder or a link's target.
    if (std::filesystem::is_symlink(path, status) || std::filesystem::is_regular_file(path, status))
        std::filesystem::remove(path, status);
    if (image)
    {
        juce::MemoryOutputStream png;
        if (!juce::PNGImageFormat().writeImageToStream(*image, png))
            throw std::runtime_error("the picture could not be encoded");
        std::string error;
        // An error here is not looked at, because a missing folder makes the write below fail, and
        // that is reported.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), status);
        if (!Platform::WriteFileAtomically(
                path, std::string_view(static_cast<const char*>(png.getData()), png.getDataSize()), &error))
            throw std::runtime_error(error);
    }
    // The path stays the same while its content changes, so a cached copy would keep showing the
    // former picture. This has to happen before the refresh looks the picture up again.
    TarvelImageManager::GetInstance()->ForgetImage(path);
    juce::ImageCache::releaseUnusedImages();
    // The remembered path may be that of the default picture; erasing it makes the next lookup try
    // the bank's own file first.
    this->imageCache.erase(bank);
    if (image)
        ReloadBankImage(path);
    else
        RefreshOwner();
}

// The template's methods are defined in this source file, so only the bases named here can be
// linked; another base needs its own line.
template class ISmartFilledBank<SmartFilledComponent>;
template class ISmartFilledBank<SmartFilledWithImage>;

// The list keeps a plain pointer to the context, which therefore has to outlive it.
std::unique_ptr<SmartFilledBankList> SmartFilledBankList::Create(const XmlNode& node, const std::string& name,
                                                                 SShared& context)
{
    auto list = std::make_unique<SmartFilledBankList>(name, GetFilledComponentAttributes(node, context));
    list->context = &context;
    return list;
}

// The path is not needed: the cached copies are already dropped when this is called, so a refresh
// is enough.
void SmartFilledBankList::ReloadBankImage(const std::string&)
{
    RefreshOwner();
}

SmartFilledBankImage::SmartFilledBankImage(const std::string& name, const FilledComponentAttributes& record)
    : ISmartFilledBank(name, record)
{
    accessibilitySuffix = kBankSuffix;
}

std::unique_ptr<SmartFilledBankImage> SmartFilledBankImage::Create(const XmlNode& node, const std::string& name,
                                                                   SShared& context)
{
    auto list = std::make_unique<SmartFilledBankImage>(name, GetFilledComponentAttributes(node, context));
    list->context = &context;
    list->ReadImageAttributes(node, context);
    return list;
}

// The ignored role keeps the panel itself from being presented as an element to assistive tools.
std::unique_ptr<juce::AccessibilityHandler> SmartFilledBankImage::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler>(*this, juce::AccessibilityRole::ignored);
}

// The picture is loaded again first, so that the refresh and the repaint find the new content.
void SmartFilledBankImage::ReloadBankImage(const std::string& path)
{
    TarvelImageManager::GetInstance()->ReloadImage(path);
    RefreshOwner();
    repaint();
}

} // namespace Tarvel::JuceTarvelLib
