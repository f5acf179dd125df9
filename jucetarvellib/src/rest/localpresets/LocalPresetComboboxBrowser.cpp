#include "rest/localpresets/LocalPresetComboboxBrowser.h"
#include "core/widgets/windows/ModalMenu.h"
#include "JuceText.h"

#include <algorithm>
#include <cmath>

#include "CException.h"
#include "CLog.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/AttributeValue.h"
#include "core/graphics/ColourSteps.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TFont.h"
#include "language/description/BuilderText.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/buttons/EditableButton.h"
#include "core/widgets/textbox/TextBox.h"
#include "core/widgets/windows/MessagePopup.h"
#include "core/widgets/windows/TextInputPopup.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
constexpr uint32_t kNoColourArgb = 0x00FFFFFFu;

juce::String LocalPresetComboboxBrowserUtf8(const std::string& text)
{
    return Tarvel::ToJuceString(text);
}
} // namespace

// ---- Menu rows ---------------------------------------------------------------------------------

LocalPresetPopupItem::LocalPresetPopupItem(const std::string& text, LocalPresetMenu& owner, bool deletable, bool ticked,
                                           juce::Colour highlightedTextColour)
    : SmartComponent(text)
    , m_iconFont(TFont::GetInstance()->GetFont("Tarvel.ttf"))
    , m_deletable(deletable)
    , m_ticked(ticked)
    , m_highlightedTextColour(highlightedTextColour)
    , m_owner(owner)
{
}

LocalPresetPopupItem::~LocalPresetPopupItem() = default;

void LocalPresetPopupItem::mouseDown(const juce::MouseEvent& e)
{
    if (m_deletable && static_cast<float>(e.x) > 0.85f * static_cast<float>(getWidth()))
        m_owner.deleteRequested = true;
    SmartComponent::mouseDown(e);
}

juce::Colour LocalPresetPopupItem::GetShownTextColour() const
{
    if (IsHovered() || m_ticked)
        return m_highlightedTextColour;
    return GetTextDrawable().GetColour();
}

void LocalPresetPopupItem::PaintDrawables(juce::Graphics& g)
{
    SmartComponent::PaintDrawables(g);
    const int w = getWidth();
    const int h = getHeight();
    int w2 = w - 2;
    int h2 = h - 2;
    if (w2 < 3)
        w2 = 0;
    if (h2 < 3)
        h2 = 0;
    const int left = std::min(w2, h2 * 5 / 4);
    int cross = m_deletable ? 3 + static_cast<int>(static_cast<double>(w) * 0.12) : 3;
    cross = std::min(cross, w2 - left);
    g.setColour(GetShownTextColour());
    g.setFont(GetTextDrawable().GetFont());
    g.drawText(LocalPresetComboboxBrowserUtf8(getName().toStdString()),
               juce::Rectangle<int>(left + 1, 1, w2 - left - cross, h2), juce::Justification::centredLeft, true);
    if (m_deletable)
    {
        g.setFont(m_iconFont.withHeight(static_cast<float>(h) * 0.75f));
        g.drawText(Tarvel::ToJuceString(kDeleteGlyph), juce::Rectangle<int>(w2 - cross + 1, 1, cross, h2),
                   juce::Justification::centred, false);
    }
}

// ---- Browser -----------------------------------------------------------------------------------

LocalPresetComboboxBrowser::LocalPresetComboboxBrowser(const std::string& name)
    : ComboboxView(name)
{
    RegisterSlots();
}

LocalPresetComboboxBrowser::~LocalPresetComboboxBrowser() = default;

void LocalPresetComboboxBrowser::RegisterSlots()
{
    RegisterSlot<void()>("UnselectPreset", [this] {
        m_currentIndex = -1;
        if (mManager != nullptr)
            mManager->SetPresetNameParam(m_target, {});
        UpdateText(false);
    });
    RegisterSlot<void()>("CloseSavePopup", [this] {
        if (m_textInputPopup != nullptr)
            m_textInputPopup->Hide();
    });
    RegisterSlot<void()>("ReloadCurrentPreset", [this] {
        if (m_currentIndex != -1 && mManager != nullptr)
            mManager->LoadPreset(static_cast<uint64_t>(m_currentIndex), m_target);
    });
    RegisterSlot<void()>("SaveGlobal", [this] {
        if (m_useGlobal && mManager != nullptr)
            SavePreset("Global", UserIndexOf("Global") < 0);
    });
    RegisterSlot<void()>("LoadGlobal", [this] {
        if (!m_useGlobal || mManager == nullptr)
            return;
        const int user = UserIndexOf("Global");
        if (user >= 0)
            mManager->LoadPreset(mManager->GetFactoryPresets().size() + static_cast<uint64_t>(user), m_target);
    });
    const auto step = [this](bool forward) {
        if (mManager == nullptr)
            return;
        const auto count = static_cast<int>(mManager->PresetCount());
        if (count <= 0)
            return;
        m_currentIndex = forward ? (m_currentIndex + 1) % count : (m_currentIndex + count - 1) % count;
        mManager->LoadPreset(static_cast<uint64_t>(m_currentIndex), m_target);
        UpdateText(false);
    };
    RegisterSlot<void()>("SetNextItem", [step] { step(true); });
    RegisterSlot<void()>("SetPreviousItem", [step] { step(false); });
}

bool LocalPresetComboboxBrowser::RegisterSignalImpl(const std::string& name)
{
    if (name == "CustomItemClicked")
    {
        if (m_customItemClicked == nullptr)
            m_customItemClicked = std::make_unique<boost::signals2::signal<void()>>();
        RegisterSignal(name, m_customItemClicked.get());
        return true;
    }
    if (name == "GlobalPresetClicked")
    {
        if (m_globalPresetClicked == nullptr)
            m_globalPresetClicked = std::make_unique<boost::signals2::signal<void(int)>>();
        RegisterSignal(name, m_globalPresetClicked.get());
        return true;
    }
    return ComboboxView::RegisterSignalImpl(name);
}

void LocalPresetComboboxBrowser::ReadAttributes(const rapidxml::xml_node<>& node, SShared& context)
{
    m_context = &context;
    const XmlNode* style = context.GetNodeStyle(&node);
    SetComboboxViewAttributes(node, context);
    const auto text = [&](const char* name) -> std::optional<std::string> {
        if (const XmlAttribute* a = GetAttribute(name, &node, style))
            return context.ExpandConstants(std::string(ValueOf(*a)));
        return std::nullopt;
    };
    if (GetAttribute("browser-text-color", &node, style) != nullptr)
        m_highlightedTextColour =
            TColour::GetColourAttributeOrDefault("browser-text-color", &node, style, m_highlightedTextColour, context);
    if (GetAttribute("browser-hover-color", &node, style) != nullptr)
        m_highlightedBackgroundColour = TColour::GetColourAttributeOrDefault("browser-hover-color", &node, style,
                                                                             m_highlightedBackgroundColour, context);
    if (const auto header = text("browser-header"))
        m_header = *header;
    if (const auto none = text("none-text"))
        m_noneText = *none;
    m_showPresetName = GetBoolAttributeOrDefault("show-preset-name", &node, style, false, context.doubleConstants);
    m_showSave = GetBoolAttributeOrDefault("show-save", &node, style, false, context.doubleConstants);
    m_customItem = text("custom-item").value_or(std::string());
    m_target = static_cast<uint64_t>(
        std::max(0, GetIntAttribute("target-id", &node, style, 0, context.doubleConstants, 2147483647)));
    m_useGlobal = GetBoolAttributeOrDefault("use-global", &node, style, m_useGlobal, context.doubleConstants);
}

void LocalPresetComboboxBrowser::UpdateAfterChildrenLoading()
{
    m_currentName.clear();
    m_currentIndex = -1;
    ComboboxView::UpdateAfterChildrenLoading();
}

void LocalPresetComboboxBrowser::InitAfterAllGUILoaded()
{
    if (mManager == nullptr)
        throw CException("Local Preset Combo Browser : no manager linked.", "widgets/LocalPresetComboboxBrowser", 229);
    if (SShared* context = m_context)
    {
        m_textInputPopup = context->GetRequiredComponentAs<TextInputPopup>("TextInputPopup", "localpresetcombobrowser");
        m_messagePopup = context->GetRequiredComponentAs<MessagePopup>("MessagePopup", "localpresetcombobrowser");
    }
    UpdateText(false);
}

std::string LocalPresetComboboxBrowser::TargetName() const
{
    const std::vector<std::string>& names = mManager->GetPresetNames();
    return m_target < names.size() ? names[m_target] : std::string();
}

int LocalPresetComboboxBrowser::UserIndexOf(const std::string& name) const
{
    if (mManager == nullptr)
        return -1;
    const std::vector<std::string>& users = mManager->GetUserPresets();
    const auto found = std::find(users.begin(), users.end(), name);
    return found != users.end() ? static_cast<int>(found - users.begin()) : -1;
}

void LocalPresetComboboxBrowser::UpdateText(bool targetChanged)
{
    if (mManager == nullptr)
        return;
    std::string name = TargetName();
    if (!targetChanged && name.empty() && m_currentIndex != -1)
        name = mManager->GetPresetNameFromIdx(static_cast<uint64_t>(m_currentIndex));
    m_currentName = name;
    ShowPresetName(name);
}

void LocalPresetComboboxBrowser::ShowPresetName(const std::string& name)
{
    if (m_showPresetName)
        SetDisplayedText(name.empty() ? m_noneText : name);
}

void LocalPresetComboboxBrowser::OnPresetNameChanged(uint64_t target, const std::string& name)
{
    if (target != m_target || mManager == nullptr)
        return;
    m_currentName = name;
    const std::vector<std::string>& factory = mManager->GetFactoryPresets();
    const auto inFactory = std::find(factory.begin(), factory.end(), name);
    if (inFactory != factory.end())
        m_currentIndex = static_cast<int>(inFactory - factory.begin());
    else if (const int user = UserIndexOf(name); user >= 0)
        m_currentIndex = static_cast<int>(factory.size()) + user;
    else
        m_currentIndex = -1;
    ShowPresetName(name);
}

void LocalPresetComboboxBrowser::PrepareMenu(LocalPresetMenu& menu)
{
    juce::LookAndFeel& look = getLookAndFeel();
    menu.lookAndFeel = &look;
    menu.font = look.getPopupMenuFont();
    menu.textColour = look.findColour(juce::PopupMenu::textColourId);
    menu.highlightedTextColour = m_highlightedTextColour.getARGB() != 0
                                     ? m_highlightedTextColour
                                     : look.findColour(juce::PopupMenu::highlightedTextColourId);
    menu.highlightedBackgroundColour = m_highlightedBackgroundColour.getARGB() != 0
                                           ? m_highlightedBackgroundColour
                                           : look.findColour(juce::PopupMenu::highlightedBackgroundColourId);
    const float points = menu.font.getHeight() * menu.font.getTypefacePtr()->getHeightToPointsFactor();
    menu.rowHeight = static_cast<int>(std::lround(points * 1.4f));
    menu.menu.setLookAndFeel(&look);
}

LocalPresetComboboxBrowser::MenuIds LocalPresetComboboxBrowser::FillMenu(LocalPresetMenu& menu)
{
    MenuIds ids;
    menu.menu.clear();
    menu.items.clear();
    if (!m_header.empty())
        menu.menu.addSectionHeader(LocalPresetComboboxBrowserUtf8(m_header));
    if (m_currentIndex != -1 && mManager->GetPresetNameFromIdx(static_cast<uint64_t>(m_currentIndex)) != m_currentName)
        m_currentIndex = -1;
    int id = 1;
    for (const std::string& entry : mManager->GetFactoryPresets())
        AddMenuEntry(menu, id++, entry, false);
    menu.menu.addSeparator();
    menu.currentFolder.clear();
    for (const std::string& entry : mManager->GetUserPresets())
        AddMenuEntry(menu, id++, entry, true);
    if (m_showSave)
    {
        menu.menu.addSeparator();
        const auto factoryCount = static_cast<int>(mManager->GetFactoryPresets().size());
        ids.save = id++;
        menu.menu.addItem(ids.save, "Save", m_currentIndex >= factoryCount);
        ids.saveAs = id++;
        menu.menu.addItem(ids.saveAs, "Save As", true);
    }
    if (!m_customItem.empty())
    {
        menu.menu.addSeparator();
        ids.custom = id++;
        menu.menu.addItem(ids.custom, LocalPresetComboboxBrowserUtf8(m_customItem), true);
    }
    return ids;
}

void LocalPresetComboboxBrowser::AddMenuEntry(LocalPresetMenu& menu, int id, const std::string& entry, bool user)
{
    std::string text = entry;
    bool deletable = user;
    const size_t slash = entry.find('/');
    if (slash == std::string::npos)
    {
        if (m_useGlobal && entry == "Global")
            deletable = false;
    }
    else
    {
        const std::string folder = entry.substr(0, slash);
        if (folder != menu.currentFolder)
        {
            menu.menu.addSectionHeader(LocalPresetComboboxBrowserUtf8(folder));
            menu.currentFolder = folder;
        }
        text = entry.substr(slash + 1);
    }
    AddPresetItem(menu, id, text, deletable, id == m_currentIndex + 1);
}

void LocalPresetComboboxBrowser::AddPresetItem(LocalPresetMenu& menu, int id, const std::string& text, bool deletable,
                                               bool ticked)
{
    auto item = std::make_unique<LocalPresetPopupItem>(text, menu, deletable, ticked, menu.highlightedTextColour);
    item->SetFont(menu.font, false);
    item->SetTextColour(menu.textColour);
    if (menu.highlightedBackgroundColour.getARGB() != kNoColourArgb)
    {
        item->SetAttributeValue("hover-color", AttributeValue(menu.highlightedBackgroundColour));
        item->SetRepaintOnMouseActivity(true);
    }
    if (ticked)
        item->SetBackgroundColour(SixthTowardsWhite(menu.highlightedBackgroundColour));
    const int width = static_cast<int>(std::ceil(menu.font.getStringWidthFloat(LocalPresetComboboxBrowserUtf8(text)))) +
                      static_cast<int>(50.0f * item->GetRenderScale());
    item->setSize(width, menu.rowHeight);
    menu.menu.addCustomItem(id, *item, width, menu.rowHeight, true, nullptr, LocalPresetComboboxBrowserUtf8(text));
    menu.items.push_back(std::move(item));
}

void LocalPresetComboboxBrowser::mouseDown(const juce::MouseEvent& e)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (mManager == nullptr)
        return;
    // The menu runs a nested loop in which the interface may be rebuilt and this browser
    // deleted: nothing of it is touched once it is gone.
    const SafePointer<LocalPresetComboboxBrowser> self(this);
    LocalPresetMenu menu;
    PrepareMenu(menu);
    mManager->RefreshPresetList();
    const MenuIds ids = FillMenu(menu);
    int chosen = 0;
    if (menuShower)
        chosen = menuShower(menu, *this);
    else
        chosen = ShowMenuModally(menu.menu, juce::PopupMenu::Options().withTargetComponent(this));
    if (self == nullptr)
    {
        TLOG("gui", CLog::Warning, "Local Preset Combo Browser : gone while its menu was open");
        return;
    }
    const bool deleteRequested = std::exchange(menu.deleteRequested, false);
    RunChoice(chosen, ids, deleteRequested);
    if (self == nullptr)
        return;
    mouseExit(e);
}

void LocalPresetComboboxBrowser::RunChoice(int chosen, const MenuIds& ids, bool deleteRequested)
{
    if (chosen == 0 || mManager == nullptr)
        return;
    if (chosen == ids.save)
    {
        SavePreset(m_currentName, false);
        return;
    }
    if (chosen == ids.saveAs)
    {
        if (m_textInputPopup == nullptr)
            return;
        TextInputPopup& popup = *m_textInputPopup;
        popup.Reset();
        popup.IMessagePopup::SetTitle("Save As");
        if (popup.buttons[0].button != nullptr)
            popup.buttons[0].button->SetText(kSaveAsGlyph);
        if (popup.textBox != nullptr)
        {
            popup.textBox->SetText(m_currentName);
            popup.textBox->SetInputRestrictions(256, EditableButton::kNameCharacters);
        }
        const SafePointer<LocalPresetComboboxBrowser> self(this);
        popup.acceptCallback = [self](const std::string& name) {
            if (self != nullptr)
                self->SavePreset(name, true);
            return true;
        };
        popup.SetCancelCallback(nullptr);
        popup.Show();
        return;
    }
    if (chosen == ids.custom)
    {
        if (m_customItemClicked != nullptr)
            (*m_customItemClicked)();
        return;
    }
    const int index = chosen - 1;
    if (deleteRequested)
    {
        if (m_messagePopup == nullptr)
            return;
        IMessagePopup& popup = *m_messagePopup;
        popup.Reset();
        popup.SetTitle("Delete Preset");
        popup.SetMessage("Are you sure you want to remove this preset ?");
        const SafePointer<LocalPresetComboboxBrowser> self(this);
        popup.SetButton(
            0, "Ok", [self] { return self != nullptr && self->ConfirmDelete(); }, true, true);
        popup.SetButton(
            1, "Cancel", [] { return true; }, true, true);
        popup.GetComponent().Show();
        m_pendingDeletion = index;
        return;
    }
    if (!mManager->LoadPreset(static_cast<uint64_t>(index), m_target))
    {
        ShowError();
        return;
    }
    m_currentIndex = index;
    UpdateText(false);
    if (m_globalPresetClicked != nullptr)
        (*m_globalPresetClicked)(TargetName() == "Global" ? 1 : 0);
}

bool LocalPresetComboboxBrowser::SavePreset(const std::string& name, bool asNew)
{
    if (mManager == nullptr)
        return false;
    if (!mManager->SavePreset(name, m_target, asNew))
    {
        ShowError();
        return false;
    }
    if (const int user = UserIndexOf(name); user >= 0)
        m_currentIndex = static_cast<int>(mManager->GetFactoryPresets().size()) + user;
    UpdateText(false);
    return true;
}

bool LocalPresetComboboxBrowser::ConfirmDelete()
{
    if (m_pendingDeletion < 0 || mManager == nullptr)
        return false;
    if (mManager->DeletePreset(static_cast<uint64_t>(m_pendingDeletion)))
        return true;
    ShowError();
    return false;
}

void LocalPresetComboboxBrowser::ShowError()
{
    if (m_messagePopup == nullptr)
    {
        TLOG("gui", CLog::Error, "Local Preset Combo Browser : " << (mManager ? mManager->GetErrorText() : ""));
        return;
    }
    IMessagePopup& popup = *m_messagePopup;
    popup.Reset();
    popup.SetTitle("Error");
    popup.SetMessage(mManager != nullptr ? mManager->GetErrorText() : std::string());
    popup.SetButton(
        0, "Ok", [] { return true; }, true, true);
    popup.GetComponent().Show();
}

// ---- Controlled variant ------------------------------------------------------------------------

LocalPresetComboboxBrowserControlled::LocalPresetComboboxBrowserControlled(const std::string& name,
                                                                           IParameterControllerGenerator* generator,
                                                                           int32_t paramId)
    : LocalPresetComboboxBrowser(name)
    , IViewControlled(generator, paramId, this)
{
}

std::unique_ptr<LocalPresetComboboxBrowserControlled>
LocalPresetComboboxBrowserControlled::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                             SShared& context, IParameterControllerGenerator* generator)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    auto browser = std::make_unique<LocalPresetComboboxBrowserControlled>(name, generator, parameters.paramId);
    if (browser->GetParamCount() == 0 ||
        !browser->GetParameterController(browser->GetParamIdFromIdx(int32_t{0})).IsDiscrete())
        throw CException("Local Preset Combo Browser Controlled: parameter must be discrete.",
                         "widgets/LocalPresetComboboxBrowser", 522);
    browser->ReadAttributes(node, context);
    if (const XmlAttribute* offset = FindAttribute(node, "target-id-offset"))
        browser->m_targetOffset = StandardStoi(context.ExpandConstants(std::string(ValueOf(*offset))));
    return browser;
}

void LocalPresetComboboxBrowserControlled::UpdateViewFromModel(int32_t)
{
    if (GetParamCount() == 0)
        return;
    const int32_t value = GetParameterController(GetParamIdFromIdx(int32_t{0})).GetValueIndex();
    const int32_t target = value - m_targetOffset;
    SetTarget(target < 1 ? 0 : static_cast<uint64_t>(target));
    UpdateText(true);
}

} // namespace Tarvel::JuceTarvelLib
