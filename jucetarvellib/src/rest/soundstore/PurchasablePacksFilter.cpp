/*
 * Fills a store panel's tiles with pack data and gives each laid-out tile its own widgets, styled
 * after hidden templates. Loading finds the templates, the first layout of a tile creates its
 * widgets, and a refresh writes the pack's texts, colours and states into them. Widgets are found
 * again by name, the tile's name plus a fixed suffix, so no pointers to them are kept. Clicks
 * travel back from a widget to its tile by index, and from the tile's text to the store
 * controller. The list controller must be set from outside; without it the download widgets and
 * clicks do nothing here.
 */
#include "rest/soundstore/PurchasablePacksFilter.h"

#include "CException.h"
#include "core/graphics/DrawableImage.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/presets/names/PlaylistStoreNames.h"
#include "rest/soundstore/PurchasablePacksController.h"
#include "rest/soundstore/SoundStoreController.h"
#include "core/widgets/buttons/EditableButton.h"
#include "core/widgets/status/Spinner.h"
#include "core/widgets/status/StatusBars.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

namespace
{

// Returns the first drawable with the title, or null. Tile layouts may leave a drawable out, so
// callers test the result.
IDrawable* FindDrawable(SmartComponent& item, const std::string& title)
{
    for (const auto& drawable : item.GetAddedDrawables())
        if (drawable->GetTitle() == title)
            return drawable.get();
    return nullptr;
}

// Handles a composite drawable and a plain text one. Another kind gets neither text nor colour,
// but is still notified.
void SetItemDrawableText(IDrawable& drawable, const std::string& text, juce::Colour colour)
{
    if (auto* composite = dynamic_cast<TDrawable*>(&drawable))
    {
        composite->SetText(text);
        composite->SetTextColour(colour);
    }
    else if (auto* textDrawable = dynamic_cast<TextDrawable*>(&drawable))
    {
        textDrawable->SetText(text);
        textDrawable->SetColour(colour);
    }
    drawable.NotifyChanged();
}

// The border flag matters for a composite drawable only; the other two kinds have a single colour
// to set.
void SetDrawableColour(IDrawable& drawable, juce::Colour colour, bool border)
{
    if (auto* composite = dynamic_cast<TDrawable*>(&drawable))
    {
        composite->SetBackgroundColour(colour);
        if (border)
            composite->SetBorderColour(colour);
    }
    else if (auto* coloured = dynamic_cast<ColouredDrawable*>(&drawable))
        coloured->SetColour(colour);
    else if (auto* textDrawable = dynamic_cast<TextDrawable*>(&drawable))
        textDrawable->SetColour(colour);
    drawable.NotifyChanged();
}

// For a composite drawable this is the colour of its text, not of its background. A kind without a
// known colour gives opaque white.
juce::Colour DrawableColour(const IDrawable& drawable)
{
    // The cast is needed because GetTextDrawable is called on a non-const object; the colour is
    // only read.
    if (const auto* composite = dynamic_cast<const TDrawable*>(&drawable))
        return const_cast<TDrawable*>(composite)->GetTextDrawable().GetColour();
    if (const auto* coloured = dynamic_cast<const ColouredDrawable*>(&drawable))
        return coloured->GetColour();
    if (const auto* textDrawable = dynamic_cast<const TextDrawable*>(&drawable))
        return textDrawable->GetColour();
    return juce::Colour(0xFFFFFFFFu);
}

} // namespace

// Keeps the tile's index instead of a pointer to it. The click handler resolves the index with
// GetItem and copes with a null result.
PurchasablePacksFilter::IndexedButton::IndexedButton(const std::string& name, bool toggleable, uint64_t itemIndex,
                                                     int32_t buttonKind)
    : Button(name, toggleable)
    , index(itemIndex)
    , kind(buttonKind)
{
    SetAlphaHitTestOff(false);
}

PurchasablePacksFilter::IndexedButton::~IndexedButton() = default;

PurchasablePacksFilter::PurchasablePacksFilter(const std::string& name, const FilledComponentAttributes& record,
                                               SoundStoreController& controller)
    : SmartFilledComponent(name, record)
    , storeController(controller)
{
    // The slot's callback holds this panel's address, so it must not be called after the panel is
    // gone.
    RegisterSlot<void(const std::string&)>(PurchasablePacksFilterNames::FilterBanks,
                                           [this](const std::string& text) { FilterBanks(text); });
}

PurchasablePacksFilter::~PurchasablePacksFilter()
{
    // The controller holds a plain pointer to this panel in its list, so the panel must take
    // itself out before it dies.
    if (listController != nullptr)
        listController->RemoveControlledList(this);
}

std::unique_ptr<PurchasablePacksFilter>
PurchasablePacksFilter::CreateFromXml(const XmlNode& node, const std::string& name, SShared& context,
                                      PresetBrowserController* browserController)
{
    // The style node is passed beside the element's own node to each attribute lookup below,
    // together with a default value.
    const XmlNode* style = context.GetNodeStyle(&node);
    const FilledComponentAttributes attributes = GetFilledComponentAttributes(node, context);
    // The cast also gives null for a null browser controller, so both cases end in the exception,
    // before a panel is made.
    auto* store = dynamic_cast<SoundStoreController*>(browserController);
    if (store == nullptr)
        THROW_TARVEL_EXCEPTION(std::string(PurchasablePacksFilterNames::NoStoreControllerError));
    const juce::Colour notification = TColour::GetColourAttributeOrDefault(
        PurchasablePacksFilterNames::AttrNotificationColor, &node, style, juce::Colour(0x00000000u), context);
    const bool countAsBaseline = GetBoolAttributeOrDefault(PurchasablePacksFilterNames::AttrPresetCountColorAsBaseline,
                                                           &node, style, false, context.doubleConstants);
    auto filter = std::make_unique<PurchasablePacksFilter>(name, attributes, *store);
    // Only the address of the context is stored, so the context must outlive the panel's use of
    // it.
    filter->context = &context;
    filter->notificationColour = notification;
    filter->countAsBaseline = countAsBaseline;
    return filter;
}

void PurchasablePacksFilter::UpdateAfterChildrenLoading()
{
    // The base class goes first, so that the item templates and children searched below have been
    // through its own loading step.
    SmartFilledComponent::UpdateAfterChildrenLoading();
    // If several templates carry this title, the last one sets the colour. With none, the fully
    // transparent default from the header stays.
    for (const auto& drawable : itemTemplates)
        if (drawable->GetTitle() == "Sound Bank Baseline")
            baselineColour = DrawableColour(*drawable);
    const std::string base = getName().toStdString();
    // Looks a template up by the panel's name plus a suffix: a panel named "Packs" looks for
    // "Packs Action Template". A found template is hidden and taken out of the layout, since it
    // serves only as a pattern for the tiles.
    const auto find = [&](const char* suffix) {
        SmartComponent* found = GetChild(base + suffix, true);
        if (found != nullptr)
        {
            found->setVisible(false);
            found->SetLayoutMode(SmartComponent::LayoutNone);
        }
        return found;
    };
    // A template of the wrong type becomes null here, the same as a missing one, and OnItemLaidOut
    // then makes no widget of that kind. It has been hidden all the same.
    actionTemplate = dynamic_cast<Button*>(find(" Action Template"));
    busyTemplate = dynamic_cast<Spinner*>(find(" Busy Template"));
    downloadTemplate = dynamic_cast<Button*>(find(" Download Template"));
    downloadedTemplate = find(" Downloaded Template");
    progressTemplate = dynamic_cast<CircularStatusBar*>(find(" Status Bar Template"));
}

// Copies the current look as values: text, justification and the text, background and border
// colours. For the hover look only the text and background colours are taken. The look-and-feel is
// passed as a pointer, not cloned.
void PurchasablePacksFilter::CopyComponentStyle(SmartComponent& from, SmartComponent& to)
{
    to.setLookAndFeel(&from.getLookAndFeel());
    TDrawable& source = from.GetCurrentDrawable();
    TDrawable& target = to.GetCurrentDrawable();
    target.SetText(source.GetText());
    target.GetTextDrawable().SetJustification(source.GetTextDrawable().GetJustification());
    target.SetTextColour(source.GetTextDrawable().GetColour());
    target.SetBackgroundColour(source.GetBackground().GetColour());
    target.SetBorderColour(source.GetBorder().GetColour());
    to.GetHoverDrawable().SetTextColour(from.GetHoverDrawable().GetTextDrawable().GetColour());
    to.GetHoverDrawable().SetBackgroundColour(from.GetHoverDrawable().GetBackground().GetColour());
}

// Runs after CopyComponentStyle, which has already set the plain text; this adds the texts and
// colours of the two toggle states.
void PurchasablePacksFilter::CopyButtonStyle(Button& from, Button& to)
{
    // A template whose state texts are unset keeps the text copied with its look.
    if (!from.GetActiveText().empty())
        to.SetActiveText(from.GetActiveText());
    if (!from.GetInactiveText().empty())
        to.SetInactiveText(from.GetInactiveText());
    to.SetTextColourActive(from.GetTextColourActive());
    to.SetTextColourInactive(from.GetTextColourInactive());
}

// Creates a tile's widgets from the templates that exist, then refreshes the tile so they show the
// pack's state. Index t ties together the template, the suffix and the switch case, so a change to
// one array needs the same change in the others.
void PurchasablePacksFilter::OnItemLaidOut(size_t index)
{
    EditableButton* item = GetItem(index);
    if (item == nullptr)
        return;
    const std::string itemName = item->getName().toStdString();
    SmartComponent* const templates[] = {actionTemplate, busyTemplate, downloadTemplate, downloadedTemplate,
                                         progressTemplate};
    const char* const suffixes[] = {kActionSuffix, kBusySuffix, kDownloadSuffix, kDownloadedSuffix, kProgressSuffix};
    for (size_t t = 0; t < 5; ++t)
    {
        SmartComponent* source = templates[t];
        if (source == nullptr)
            continue;
        // The name is the key by which UpdateDownloadButtons, SetItemActionState and
        // ResetItemProgress find the widget later, so it must be built the same way there.
        const std::string widgetName = itemName + suffixes[t];
        // Widgets are made at an item's first layout only.
        if (item->GetChild(widgetName, false) != nullptr)
            return;
        SmartComponent* widget = nullptr;
        bool shown = true;
        switch (t)
        {
        case 0:
            widget = new IndexedButton(widgetName, false, index, IndexedButton::kAction);
            break;
        case 1:
            // A non-null source at this index means busyTemplate is non-null, so it can be used
            // directly. The same holds for progressTemplate in the default case.
            widget = new Spinner(widgetName, busyTemplate->GetPeriod());
            // The spinner starts hidden and SetItemActionState shows it for a busy pack.
            shown = false;
            break;
        case 2:
            widget = new IndexedButton(widgetName, true, index, IndexedButton::kDownload);
            break;
        case 3:
            widget = new SmartComponent(widgetName);
            break;
        default:
            widget = new CircularStatusBar(widgetName, progressTemplate->GetRadius(), progressTemplate->GetThickness());
            shown = false;
            break;
        }
        // Template bounds are unscaled. At scale 1.5, x 10 and width 25 become 15 to 52.5, which
        // is rounded outwards to 15 to 53, so the widget is 38 wide.
        const float scale = GetRenderScale();
        widget->setBounds(source->getBounds()
                              .toFloat()
                              .transformedBy(juce::AffineTransform::scale(scale))
                              .getSmallestIntegerContainer());
        CopyComponentStyle(*source, *widget);
        // Applies to the action and download widgets when their template is a button too; the
        // spinner, marker and progress bar have no toggle texts.
        if (auto* button = dynamic_cast<Button*>(widget))
            if (auto* sourceButton = dynamic_cast<Button*>(source))
                CopyButtonStyle(*sourceButton, *button);
        widget->setVisible(shown);
        // addChildComponent leaves visibility as set above, so the spinner and progress bar stay
        // hidden when added.
        item->addChildComponent(widget);
        item->AddSmartChild(widget);
        widget->UpdateAfterChildrenLoading();
        // Replaces the look-and-feel that CopyComponentStyle took from the template with the
        // panel's own.
        widget->setLookAndFeel(&getLookAndFeel());
        // The action button, download button and downloaded marker report clicks to this panel;
        // the spinner and progress bar do not.
        if (t == 0 || t == 2 || t == 3)
            DeclarativeUI::AddListener(widget, this);
        if (t == 2 || t == 3)
            UpdateDownloadButtons(*item);
    }
    // Reached only when no widget existed yet, because the loop returns early for a tile that has
    // them.
    RefreshItem(index);
}

// Writes one pack's data into its tile. Each drawable is optional, and the two widget updates come
// last because they read the tile and the id cache.
void PurchasablePacksFilter::OnItemRefreshed(EditableButton& item, const std::string& name, bool selected, bool)
{
    // A selected tile uses the active text colour from the attributes, or the panel's normal text
    // colour when that is unset.
    const juce::Colour selectedText =
        attributes.textColourActive != UnsetColour ? attributes.textColourActive : PanelTextColour();
    const juce::Colour text = selected ? selectedText : PanelTextColour();
    const juce::Colour baseline = selected ? selectedText : baselineColour;
    const PackInfo pack = storeController.GetPackShortInfo(name);
    // Overwrites the cached id, so that ProductIdOf below does not have to ask the store and a
    // changed id takes effect at the next refresh.
    productIdCache[pack.name] = pack.productId;
    if (IDrawable* d = FindDrawable(item, "Sound Bank Name"))
        SetItemDrawableText(*d, name, text);
    // The count follows the baseline colour or the text colour, depending on the flag read from
    // the XML. A pack with 12 presets reads "12 presets".
    if (IDrawable* d = FindDrawable(item, "Sound Bank Count"))
        SetItemDrawableText(*d, std::to_string(pack.presetCount) + " presets", countAsBaseline ? baseline : text);
    if (IDrawable* d = FindDrawable(item, "Sound Bank Baseline"))
        SetItemDrawableText(*d, pack.baseline, baseline);
    if (auto* icon = dynamic_cast<DrawableImage*>(FindDrawable(item, "Sound Bank Icon")))
        icon->SetImagePath(PackIcon::GetIconPath(pack));
    // The marker is not removed for an old pack; it is painted fully transparent instead.
    if (IDrawable* d = FindDrawable(item, "Sound Bank New Icon"))
        SetDrawableColour(*d, pack.isNew ? notificationColour : juce::Colour(0x00000000u), false);
    UpdateDownloadButtons(item);
    // Installed is split in two for display: while the database has no presets for the pack, the
    // tile shows the syncing state instead.
    int32_t state = pack.state;
    if (state == Installed && !storeController.HasPackPresetsInDatabase(name))
        state = kSyncingState;
    SetItemActionState(item, state);
}

// Asks the store once per pack name and remembers the answer, whatever it is. OnItemRefreshed
// replaces the entry when it gets newer data.
int32_t PurchasablePacksFilter::ProductIdOf(const std::string& packName)
{
    if (const auto found = productIdCache.find(packName); found != productIdCache.end())
        return found->second;
    const int32_t id = storeController.GetPackProductId(packName);
    productIdCache.emplace(packName, id);
    return id;
}

// Picks one of three displays: a running download gives a pressed, disabled button; an installed
// pack gives the marker; anything else gives a button that can be pressed. Called from layout,
// from refresh and from the controller's UpdatePackDownloadButtons.
void PurchasablePacksFilter::UpdateDownloadButtons(EditableButton& item)
{
    auto* controller = dynamic_cast<PurchasablePacksController*>(listController);
    if (controller == nullptr)
        return;
    const std::string itemName = item.getName().toStdString();
    auto* download = dynamic_cast<Button*>(item.GetChild(itemName + kDownloadSuffix, false));
    SmartComponent* downloaded = item.GetChild(itemName + kDownloadedSuffix, false);
    // Either widget can be absent, when its template is missing or while the tile is still being
    // laid out, so null is accepted.
    const auto show = [](SmartComponent* component, bool on) {
        if (component != nullptr)
            component->setVisible(on);
    };
    if (controller->storeController == nullptr)
    {
        show(download, false);
        show(downloaded, false);
        return;
    }
    const std::string packName = TextOf(item);
    const int32_t productId = ProductIdOf(packName);
    // The download status is tested before the installed state, so an installed pack that is being
    // downloaded again shows the button and not the marker.
    if (controller->storeController->GetDownloadStatus(productId) != 0)
    {
        if (download != nullptr)
        {
            download->SetToggleState(true);
            download->setEnabled(false);
        }
        show(download, true);
        show(downloaded, false);
    }
    else if (controller->storeController->IsPackInstalled(packName))
    {
        show(download, false);
        show(downloaded, true);
    }
    else
    {
        // Both the toggle and the enabled flag must be put back, since the download branch may
        // have changed them earlier.
        if (download != nullptr)
        {
            download->SetToggleState(false);
            download->setEnabled(true);
        }
        show(download, true);
        show(downloaded, false);
    }
}

// Shows a state on the tile's action button and spinner. Without an action button it returns
// before touching the spinner. A state that matches no branch leaves the button as it was.
void PurchasablePacksFilter::SetItemActionState(EditableButton& item, int32_t state)
{
    const std::string itemName = item.getName().toStdString();
    auto* action = dynamic_cast<Button*>(item.GetChild(itemName + kActionSuffix, false));
    if (action == nullptr)
        return;
    SmartComponent* busy = item.GetChild(itemName + kBusySuffix, false);
    // The spinner is hidden up front, so only the busy branch has to show it again.
    if (busy != nullptr)
        busy->setVisible(false);
    // Sets the text for both toggle states as well as the current one, so the label reads the same
    // either way. The button is disabled because these states are for display only.
    const auto label = [action](const char* text) {
        action->SetInactiveText(text);
        action->SetActiveText(text);
        action->SetText(text);
        action->setEnabled(false);
        action->setVisible(true);
    };
    if (state == Installed)
        label("Installed");
    else if (state == Busy)
    {
        action->setVisible(false);
        if (busy != nullptr)
            busy->setVisible(true);
    }
    else if (state == kSyncingState)
        label("Syncing...");
    else if (state > 8)
        action->setVisible(false);
    else if (state == Installable || state == NoPackState)
    {
        // The template's button, pressable: also on a tile that a narrower list hid (with its
        // widgets) and shows again.
        if (actionTemplate != nullptr)
        {
            // Labels such as "Installed" have overwritten the button's texts, so they are taken
            // from the template again. An unset state text falls back to the template's plain
            // text.
            const std::string text = actionTemplate->GetText();
            action->SetInactiveText(actionTemplate->GetInactiveText().empty() ? text
                                                                              : actionTemplate->GetInactiveText());
            action->SetActiveText(actionTemplate->GetActiveText().empty() ? text : actionTemplate->GetActiveText());
            action->SetText(text);
        }
        action->setEnabled(true);
        action->setVisible(true);
    }
    item.repaint();
}

// Compares the tiles' current text, not their component names, so the result changes when the list
// is refilled. The pointer belongs to items and should not be kept.
EditableButton* PurchasablePacksFilter::FindPackItem(const std::string& packName) const
{
    for (const auto& item : items)
        if (TextOf(*item) == packName)
            return item.get();
    return nullptr;
}

void PurchasablePacksFilter::ResetItemProgress(const std::string& packName)
{
    if (progressTemplate == nullptr)
        return;
    EditableButton* item = FindPackItem(packName);
    if (item == nullptr)
        return;
    // The bar is reached through its status bar interface, so a missing widget and one of another
    // type are both passed over.
    if (auto* bar = dynamic_cast<IStatusBar*>(item->GetChild(item->getName().toStdString() + kProgressSuffix, false)))
    {
        bar->setVisible(false);
        bar->SetProgress(0.0, false);
    }
    item->repaint();
}

void PurchasablePacksFilter::FilterBanks(const std::string& text)
{
    // The text is a bound value, not part of the SQL: "bass" is sent as "%bass%", and an empty
    // text as "%%", which matches every name. This goes straight to the names query, so the
    // controller's product ids stay as they were.
    if (listController != nullptr)
        listController->RunNamesQuery("SELECT name FROM Purchasable_Packs WHERE name LIKE ? ORDER BY product_id DESC",
                                      {"%" + text + "%"}, true);
    repaint();
}

// Handles clicks from the tiles and from the widgets that OnItemLaidOut registered. Widgets that
// are not an IndexedButton, such as the downloaded marker, end without an action here.
void PurchasablePacksFilter::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    SmartFilledComponent::onSmartComponentClicked(component, e);
    auto* controller = dynamic_cast<PurchasablePacksController*>(listController);
    if (controller == nullptr || controller->storeController == nullptr)
        return;
    // A tile itself opens its pack's page.
    if (auto* item = dynamic_cast<EditableButton*>(component); item != nullptr && GetItemIndex(item) < items.size())
    {
        controller->storeController->ShowPackPage(TextOf(*item));
        return;
    }
    // Reached also for an EditableButton that is not one of this panel's tiles, because the index
    // test above rejects it.
    auto* button = dynamic_cast<IndexedButton*>(component);
    if (button == nullptr)
        return;
    EditableButton* item = GetItem(static_cast<size_t>(button->index));
    if (item == nullptr)
        return;
    // The pack name is read from the tile at click time, so a tile that has been given another
    // pack acts on the one it shows now.
    const std::string packName = TextOf(*item);
    SoundStoreController& store = *controller->storeController;
    if (button->kind == IndexedButton::kAction)
        store.OnPackActionClicked(packName);
    else if (button->kind == IndexedButton::kDownload)
        store.InstallPack(store.GetPackProductId(packName), packName);
}

// Shows the play symbol while the pointer is on a tile by painting it, border included, in opaque
// white.
void PurchasablePacksFilter::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent& e)
{
    SmartFilledComponent::onSmartComponentMouseEnter(component, e);
    if (auto* item = dynamic_cast<EditableButton*>(component); item != nullptr && GetItemIndex(item) < items.size())
        if (IDrawable* play = FindDrawable(*item, "Sound Bank Play"))
            SetDrawableColour(*play, juce::Colour(0xFFFFFFFFu), true);
}

// Undoes the hover colour: white with zero alpha, so the play symbol stays in the tile but cannot
// be seen.
void PurchasablePacksFilter::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent& e)
{
    SmartFilledComponent::onSmartComponentMouseExit(component, e);
    if (auto* item = dynamic_cast<EditableButton*>(component); item != nullptr && GetItemIndex(item) < items.size())
        if (IDrawable* play = FindDrawable(*item, "Sound Bank Play"))
            SetDrawableColour(*play, juce::Colour(0x00FFFFFFu), true);
}

} // namespace Tarvel::JuceTarvelLib
