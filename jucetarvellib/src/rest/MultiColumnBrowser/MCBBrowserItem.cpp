/*
 * Implements the clickable rows of a multi-column browser, from reading a template's XML
 * attributes to drawing a row and reporting clicks. A template is read by ReadItemAttributes and
 * completed by UpdateAfterChildrenLoading. Rows come from Clone, get position, name and look from
 * Configure, and get their own icon copies from SetIcons. SetIcons reads the row's text, factory
 * flag and name, so these have to be in place before it runs. SetLook then switches a row between
 * the four looks, with the toggle state and m_selected kept as separate facts. Mouse handlers pass
 * clicks, double clicks and delete requests to the browser that owns the row's column.
 */
#include "rest/MultiColumnBrowser/MCBBrowserItem.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "CLog.h"
#include "rest/MultiColumnBrowser/IMCBBrowser.h"
#include "rest/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "Resources.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/presets/manager/SoundDesignModes.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

namespace
{
// Works byte by byte on its own copy. The cast to unsigned char is needed because std::tolower is
// undefined for negative values, which a signed char yields for non-ASCII bytes.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Rounds towards negative infinity, where a plain cast would round towards zero: -0.5 gives -1,
// not 0.
int Floor(float v)
{
    return static_cast<int>(std::floor(v));
}

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty, since an empty one matches at each position and
// the loop would not end.
void MCBBrowserItemReplaceAll(std::string& text, const std::string& what, const std::string& with)
{
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + with.size()))
        text.replace(p, what.size(), with);
}
} // namespace

// ---- IMCBBrowserItem ------------------------------------------------------------------------

IMCBBrowserItem::IMCBBrowserItem(const std::string& name, SShared* context, const std::string& text)
    : Button(name, true)
    , ISmartComponentListener(name + "_Listener")
    , m_text(text)
    , m_context(context)
{
    // The item places itself and its icon copies by explicit bounds in Layout, so no automatic
    // layout is wanted.
    SetLayoutMode(LayoutNone);
}

// The pointer is null if the icon died first, because onSmartComponentDeleted clears it. Otherwise
// the icon would keep a listener pointer to a destroyed row.
IMCBBrowserItem::~IMCBBrowserItem()
{
    if (m_deleteIcon != nullptr)
        DeclarativeUI::RemoveListener(m_deleteIcon, this);
}

const AttributeTable& IMCBBrowserItem::GetAttributeDescriptors() const
{
    // Built once, on the first call, and shared by all items afterwards. Nothing that differs
    // between instances may go into it, although the lambda captures the first caller.
    static const AttributeTable table = [this] {
        AttributeTable t(Button::GetAttributeDescriptors(), "button");
        using I = IMCBBrowserItem;
        t.AddAccessors<I>("text-color-pre-selected", juce::Colour(UnsetColour), &I::GetPreSelectedTextColour,
                          &I::SetPreSelectedTextColour);
        t.AddAccessors<I>("bg-color-pre-selected", juce::Colour(UnsetColour), &I::GetPreSelectedBackgroundColour,
                          &I::SetPreSelectedBackgroundColour);
        t.AddAccessors<I>("border-color-pre-selected", juce::Colour(UnsetColour), &I::GetPreSelectedBorderColour,
                          &I::SetPreSelectedBorderColour);
        return t;
    }();
    return table;
}

// Fills the template's records from the node and its style. Without a context nothing is read and
// the defaults stay. A missing "list-names" is only logged, and reading goes on with an empty
// list.
void IMCBBrowserItem::ReadItemAttributes(const rapidxml::xml_node<>& node)
{
    if (m_context == nullptr)
        return;
    SShared& context = *m_context;
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    m_listNames = context.GetStringListAttribute("list-names", &node, style, ";");
    if (m_listNames.empty())
        TLOG("GUI", CLog::Debug,
             "Mandatory attribute "
                 << "list-names"
                 << " not found or is empty for component : " << getName());
    m_toggle = GetToggleAttribute(node, context);
    SetToggleAttributes(m_toggle);
    // An absent attribute leaves its colour at UnsetColour, which SetLook later skips. One present
    // attribute is enough to raise m_hasPreSelectedColours, and so to enable look 1.
    const auto colour = [&](const char* name, juce::Colour& out) {
        if (GetAttribute(name, &node, style) == nullptr)
            return;
        out = TColour::GetColourAttributeOrDefault(name, &node, style, juce::Colour(UnsetColour), context);
        m_hasPreSelectedColours = true;
    };
    colour("text-color-pre-selected", m_preSelectedText);
    colour("bg-color-pre-selected", m_preSelectedBackground);
    colour("border-color-pre-selected", m_preSelectedBorder);
    const bool iconTag = NameOf(node) == "icon-button" ||
                         GetBoolAttributeOrDefault("is-icon", &node, style, false, context.doubleConstants);
    if (iconTag)
    {
        // The record is kept as well as applied: CopyLook rescales its font size for each row, and
        // SetLook takes the normal icon text from it.
        m_iconRecord = GetIconAttribute(node, context);
        m_hasIcon = true;
        SetIconFont(m_iconRecord);
    }
    if (GetBoolAttributeOrDefault("switch", &node, style, false, context.doubleConstants))
    {
        SwitchAttributes record;
        GetSwitchAttribute(node, context, record);
        SetSwitchAttributes(record);
    }
}

// Finds the icon patterns among the children by name: an item called "Row" looks for
// "Row_SubMenuIcon" and "Row_DeleteIcon". The search runs only while a pointer is null, so a clone
// keeps the patterns it was given.
void IMCBBrowserItem::UpdateAfterChildrenLoading()
{
    const std::string name = getName().toStdString();
    if (m_subMenuIconTemplate == nullptr)
        m_subMenuIconTemplate = GetFirstChildNamed(name + "_SubMenuIcon");
    if (m_deleteIconTemplate == nullptr)
        m_deleteIconTemplate = GetFirstChildNamed(name + "_DeleteIcon");
    // Icon templates are patterns, not parts of the template's own look.
    for (const SmartComponent* icon : {m_subMenuIconTemplate, m_deleteIconTemplate})
        if (icon != nullptr && icon->getParentComponent() == this)
            const_cast<SmartComponent*>(icon)->setVisible(false);
    SetTriggerOnMouseDown(true);
    Button::UpdateAfterChildrenLoading();
}

// Copies only what was declared for the template. Row index, column, text, selection, factory flag
// and icon pointers are left alone, as they belong to the single row or are set elsewhere.
void IMCBBrowserItem::CopyItemFields(const IMCBBrowserItem& source)
{
    m_toggle = source.m_toggle;
    m_hasPreSelectedColours = source.m_hasPreSelectedColours;
    m_preSelectedText = source.m_preSelectedText;
    m_preSelectedBackground = source.m_preSelectedBackground;
    m_preSelectedBorder = source.m_preSelectedBorder;
    m_listNames = source.m_listNames;
    m_iconRecord = source.m_iconRecord;
    m_hasIcon = source.m_hasIcon;
}

void IMCBBrowserItem::Configure(const IMCBBrowserItem& itemTemplate, int64_t rowIndex, juce::Point<int> gaps)
{
    Layout(itemTemplate, rowIndex, gaps);
    const std::string name = itemTemplate.getName().toStdString();
    // Row 3 of a template "Row" becomes "Row_3". CopyIcon builds its names from the current name,
    // so icons made after this point carry the row number too.
    setName(rowIndex == kNoIndex ? name : name + "_" + std::to_string(rowIndex));
    CopyLook(itemTemplate);
}

// Computes the row's bounds from the template's, scaled by the render scale; the gaps are added as
// passed, without scaling. It can be called again for an existing row, in which case the icon
// copies are placed anew as well.
void IMCBBrowserItem::Layout(const IMCBBrowserItem& t, int64_t rowIndex, juce::Point<int> gaps)
{
    const float s = GetRenderScale();
    // The number of items side by side. An item without a column, or a column that reports 0,
    // counts as 1, which also keeps the modulo and division below valid.
    const int64_t g = m_column != nullptr ? static_cast<int64_t>(std::max<uint64_t>(1, m_column->GetColumnCount())) : 1;
    const int64_t w = Floor(static_cast<float>(t.getWidth()) * s);
    const int64_t h = Floor(static_cast<float>(t.getHeight()) * s);
    double x = static_cast<double>(t.getX()) * s;
    const int64_t i = rowIndex == kNoIndex ? 0 : rowIndex;
    double y = static_cast<double>(i * (h + gaps.y));
    if (g > 1)
    {
        // Items fill a grid line from left to right. With 2 across, height 20 and no vertical gap,
        // item 5 has c = 1 and starts with y = 100; (100 - 20) / 2 gives 40, the top of the third
        // line.
        const int64_t c = i % g;
        x += static_cast<double>(c * (gaps.x + w));
        y = (y - static_cast<double>(c * h)) / static_cast<double>(g);
    }
    setBounds(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
    // Copies that do not exist yet are skipped. CopyIcon gives a copy the pattern's unscaled
    // bounds, so this step is what brings these two icons to the render scale.
    for (auto [copy, source] :
         {std::pair{m_subMenuIcon, t.m_subMenuIconTemplate}, std::pair{m_deleteIcon, t.m_deleteIconTemplate}})
        if (copy != nullptr && source != nullptr)
            copy->setBounds(
                Floor(static_cast<float>(source->getX()) * s), Floor(static_cast<float>(source->getY()) * s),
                Floor(static_cast<float>(source->getWidth()) * s), Floor(static_cast<float>(source->getHeight()) * s));
}

// Takes over the template's records and applies them to this item. It is safe to repeat after a
// scale change, because each value is derived from the template and not from the row's current
// state.
void IMCBBrowserItem::CopyLook(const IMCBBrowserItem& t)
{
    CopyItemFields(t);
    SetToggleAttributes(m_toggle);
    if (t.m_hasIcon)
    {
        // Only a local copy is scaled. A font size of 12 at scale 2 gives 24 on each call; scaling
        // m_iconRecord itself would let the factor build up when the row serves as a template.
        IconAttributes icon = t.m_iconRecord;
        icon.fontSize *= GetRenderScale();
        SetIconFont(icon);
        UpdateIconLayout();
    }
    // The explicit Button:: call bypasses the overrides on purpose of effect: a virtual call would
    // search for icon children again and, in MCBBrowserItem, read the conversion file for each
    // row.
    Button::UpdateAfterChildrenLoading();
    m_subMenuIconTemplate = t.m_subMenuIconTemplate;
    m_deleteIconTemplate = t.m_deleteIconTemplate;
}

// addAndMakeVisible leaves the copy showing, so callers that want it hidden at first must hide it
// afterwards. The name is fixed here and does not follow a later setName on the row.
SmartComponent* IMCBBrowserItem::CopyIcon(const SmartComponent& iconTemplate, const std::string& suffix)
{
    auto* icon = new SmartComponent(getName().toStdString() + suffix);
    icon->SetLayoutMode(LayoutNone);
    icon->SetRenderContext(GetRenderContext());
    icon->CopyAttributesFrom(iconTemplate);
    icon->setBounds(iconTemplate.getBounds());
    addAndMakeVisible(icon);
    AddSmartChild(icon);
    return icon;
}

// User items always qualify, factory items only while sound design mode is on. m_isFactory starts
// as true, so a user row needs SetFactory(false) before SetIcons to get its delete icon.
bool IMCBBrowserItem::ShowsDeleteControl() const
{
    return !m_isFactory || GetSoundDesignModes().soundDesignEnabled;
}

// Creates the icons a row lacks; the null checks make a second call harmless. A leaf has nothing
// to open and gets no sub-menu arrow. Both icons start hidden and are shown by SetLook or by
// hovering.
void IMCBBrowserItem::SetIcons(const IMCBBrowserItem& t, bool isLeaf)
{
    if (t.m_subMenuIconTemplate != nullptr && !isLeaf && m_subMenuIcon == nullptr)
    {
        m_subMenuIcon = CopyIcon(*t.m_subMenuIconTemplate, "_SubMenuIcon");
        m_subMenuIcon->setVisible(false);
        // The arrow is decoration, so clicks on it must fall through to the row.
        m_subMenuIcon->setInterceptsMouseClicks(false, false);
    }
    if (t.m_deleteIconTemplate != nullptr && ShowsDeleteControl() && m_deleteIcon == nullptr)
    {
        m_deleteIcon = CopyIcon(*t.m_deleteIconTemplate, "_DeleteIcon");
        // Unlike the arrow, this icon takes the mouse itself. Its clicks and hover changes come
        // back to the row through the onSmartComponent callbacks.
        DeclarativeUI::AddListener(m_deleteIcon, this);
        m_deleteIcon->setVisible(false);
    }
}

// Sets both states together. They differ only in look 1, where the toggle is on but the row is not
// selected.
void IMCBBrowserItem::SetSelected(bool selected)
{
    SetToggleState(selected);
    m_selected = selected;
}

// The arrow is hidden first, so only looks 1 and 3 can show it. Any value other than 0, 1 and 3 is
// handled like 2.
void IMCBBrowserItem::SetLook(const IMCBBrowserItem& t, int look)
{
    if (m_subMenuIcon != nullptr)
        m_subMenuIcon->setVisible(false);
    if (look == 0)
    {
        // A selected row may be showing the active icon text, so the normal text has to be put
        // back.
        if (t.m_hasIcon)
            SetIconText(t.m_iconRecord.text);
        SetSelected(false);
        return;
    }
    if (look == 1)
    {
        // Without pre-selected colours in the template, look 1 changes nothing more: toggle,
        // colours and selection stay as they were and the arrow remains hidden.
        if (!t.m_hasPreSelectedColours)
            return;
        // The pre-selected colours are written into the active slots, since the toggle is switched
        // on below and the active state is what gets drawn. A colour left unset keeps the slot's
        // present value.
        if (t.m_preSelectedText != juce::Colour(UnsetColour))
            SetTextColourActive(t.m_preSelectedText);
        if (t.m_preSelectedBackground != juce::Colour(UnsetColour))
            SetBackgroundColourActive(t.m_preSelectedBackground);
        if (t.m_preSelectedBorder != juce::Colour(UnsetColour))
            SetBorderColourActive(t.m_preSelectedBorder);
        if (m_subMenuIcon != nullptr)
            m_subMenuIcon->setVisible(true);
        if (!m_selected && t.m_hasIcon)
            SetIconText(t.m_iconRecord.text);
        // m_selected is deliberately left untouched, so IsSelected stays false on a row that is
        // merely pre-selected. GetStateImage depends on this difference.
        SetToggleState(true);
        return;
    }
    // Selected (2), or selected and pre-selected (3): the template's own on-state colours.
    SetTextColourActive(t.m_toggle.textColourActive);
    SetBackgroundColourActive(t.m_toggle.backgroundActive);
    SetBorderColourActive(t.m_toggle.borderActive);
    if (m_hasIcon && !m_toggle.activeIconText.empty())
        SetIconText(m_toggle.activeIconText);
    if (look == 3 && m_subMenuIcon != nullptr)
        m_subMenuIcon->setVisible(true);
    // This call is virtual: in MCBBrowserItem it also swaps the item icon for the selected icon.
    SetSelected(true);
}

void IMCBBrowserItem::mouseEnter(const juce::MouseEvent& e)
{
    // The condition is tested again because sound design mode can be switched off after the icon
    // was created.
    if (m_deleteIcon != nullptr && ShowsDeleteControl())
        m_deleteIcon->setVisible(true);
    // The column gets the event too, with the position converted to its own coordinates.
    if (m_column != nullptr)
        m_column->mouseEnter(e.getEventRelativeTo(m_column));
    Button::mouseEnter(e);
}

void IMCBBrowserItem::mouseExit(const juce::MouseEvent& e)
{
    // Moving onto the delete icon, a child component, counts as leaving the row. Returning here
    // keeps the icon visible and the button hovered; otherwise the icon would vanish just as the
    // pointer reached it.
    if (m_deleteIcon != nullptr && m_deleteIcon->isVisible() &&
        m_deleteIcon->getBounds().contains(e.getEventRelativeTo(this).getPosition()))
        return;
    if (m_deleteIcon != nullptr)
        m_deleteIcon->setVisible(false);
    Button::mouseExit(e);
}

// The second press of a double click is not passed to Button. With the matching test in mouseUp, a
// double click reports one row click and is then handled by mouseDoubleClick.
void IMCBBrowserItem::mouseDown(const juce::MouseEvent& e)
{
    if (e.getNumberOfClicks() < 2)
        Button::mouseDown(e);
}

void IMCBBrowserItem::mouseUp(const juce::MouseEvent& e)
{
    // Code reached through the base handler may destroy this row, so no member may be touched
    // until the pointer has been checked.
    const juce::Component::SafePointer<IMCBBrowserItem> alive(this);
    SmartComponent::mouseUp(e);
    if (alive == nullptr || e.getNumberOfClicks() >= 2)
        return;
    // A click leaves the row on whatever its state was, so clicking an active row does not switch
    // it off.
    SetToggleState(true);
    IMCBBrowser* browser = m_column != nullptr ? m_column->GetOwner() : nullptr;
    // A template has row index kNoIndex (-1) and an item outside a column has no browser; neither
    // reports clicks.
    if (browser != nullptr && m_rowIndex >= 0)
    {
        const uint64_t column = m_column->GetListIndex();
        const auto row = static_cast<uint64_t>(m_rowIndex);
        // Column and row are captured by value instead of this, so the callback does not depend on
        // the row surviving the changes a click may cause.
        browser->Guarded("click", [browser, column, row] { return browser->OnItemClicked(column, row); });
    }
}

// Commits the browser's current selection without naming a row. It relies on the first click,
// which mouseUp has already reported through OnItemClicked.
void IMCBBrowserItem::mouseDoubleClick(const juce::MouseEvent&)
{
    IMCBBrowser* browser = m_column != nullptr ? m_column->GetOwner() : nullptr;
    if (browser != nullptr)
        browser->Guarded("double click", [browser] {
            browser->CommitSelection(true);
            return true;
        });
}

// Returning false marks the key as unused, so JUCE offers it to the parent components.
bool IMCBBrowserItem::keyPressed(const juce::KeyPress&)
{
    return false;
}

// Accepts only clicks from the row's own delete icon, and ignores a press that turned into a drag.
// The row is identified by column and row index, so m_rowIndex must match its present place in the
// column.
void IMCBBrowserItem::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    if (component == nullptr || component != m_deleteIcon || e.mouseWasDraggedSinceMouseDown())
        return;
    IMCBBrowser* browser = m_column != nullptr ? m_column->GetOwner() : nullptr;
    if (browser == nullptr || m_rowIndex < 0)
        return;
    browser->ConfirmRemove(browser->FindNodeInColumn(m_column->GetListIndex(), static_cast<uint64_t>(m_rowIndex)));
}

void IMCBBrowserItem::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    if (component != nullptr && component == m_deleteIcon)
    {
        // While the pointer is over the icon it is no longer over the row itself, so the hover
        // look is forced until the icon is left.
        SetForcedHover(true);
        if (isVisible())
            repaint();
    }
}

void IMCBBrowserItem::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent& e)
{
    if (component == nullptr || component != m_deleteIcon)
        return;
    SetForcedHover(false);
    if (isVisible())
        repaint();
    // Runs the row's exit that was held back when the pointer moved onto the icon. The position is
    // now normally outside the icon, so the icon gets hidden; if the pointer went back to the row,
    // its mouseEnter shows it again.
    mouseExit(e.getEventRelativeTo(this));
}

void IMCBBrowserItem::onSmartComponentDeleted(SmartComponent* component)
{
    // Drops the pointer so that neither the destructor nor a hover handler uses a dead component.
    if (component != nullptr && component == m_deleteIcon)
        m_deleteIcon = nullptr;
}

// ---- MCBBrowserItem -------------------------------------------------------------------------

MCBBrowserItem::MCBBrowserItem(const std::string& name, SShared* context, const std::string& text)
    : IMCBBrowserItem(name, context, text)
{
}

MCBBrowserItem::~MCBBrowserItem() = default;

MCBBrowserItem* MCBBrowserItem::Create(const rapidxml::xml_node<>& node, const std::string& name, SShared& context)
{
    // The unique_ptr frees the item if reading the attributes throws. After release the caller
    // owns it.
    auto item = std::make_unique<MCBBrowserItem>(name, &context, "Declared_Template");
    item->ReadItemAttributes(node);
    return item.release();
}

const AttributeTable& MCBBrowserItem::GetAttributeDescriptors() const
{
    static const AttributeTable table = [this] {
        AttributeTable t(IMCBBrowserItem::GetAttributeDescriptors(), "MCBBrowsertextitem");
        using M = MCBBrowserItem;
        t.AddAccessors<M>("image-folder", std::string(), &M::GetImageFolder, &M::SetImageFolder);
        t.AddAccessors<M>("image-extension", std::string(), &M::GetImageExtension, &M::SetImageExtension);
        t.AddAccessors<M>("image-is-background", false, &M::GetImageIsBackground, &M::SetImageIsBackground);
        t.AddAccessors<M>("icon-folder", std::string(), &M::GetIconFolder, &M::SetIconFolder);
        t.AddAccessors<M>("item-conversion-file", std::string(), &M::GetConversionFile, &M::SetConversionFile);
        // The default of true is repeated in ReadItemAttributes and in the member initialiser; the
        // three must agree.
        t.AddAccessors<M>("use-default-factory-icon", true, &M::GetUseDefaultFactoryIcon, &M::SetUseDefaultFactoryIcon);
        return t;
    }();
    return table;
}

// Generates setters that repaint only on a real change. They store the value and nothing else: a
// new conversion file is not read and existing icons are not reloaded until LoadConversionFile or
// SetIcons runs.
#define QC_MCB_SETTER(Name, member, Type)                                                                              \
    void MCBBrowserItem::Name(Type v)                                                                                  \
    {                                                                                                                  \
        if (member == v)                                                                                               \
            return;                                                                                                    \
        member = v;                                                                                                    \
        repaint();                                                                                                     \
    }
QC_MCB_SETTER(SetImageFolder, m_imageFolder, const std::string&)
QC_MCB_SETTER(SetImageExtension, m_imageExtension, const std::string&)
QC_MCB_SETTER(SetImageIsBackground, m_imageIsBackground, bool)
QC_MCB_SETTER(SetIconFolder, m_iconFolder, const std::string&)
QC_MCB_SETTER(SetConversionFile, m_conversionFile, const std::string&)
QC_MCB_SETTER(SetUseDefaultFactoryIcon, m_useDefaultFactoryIcon, bool)
#undef QC_MCB_SETTER

void MCBBrowserItem::ReadItemAttributes(const rapidxml::xml_node<>& node)
{
    IMCBBrowserItem::ReadItemAttributes(node);
    // The base method's early return ends only the base part, so the context has to be checked
    // again before it is dereferenced.
    if (m_context == nullptr)
        return;
    SShared& context = *m_context;
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    // Gives an empty string for a missing attribute, which later code treats as "not set". Folders
    // and file names have their constants expanded; the image extension is taken literally.
    const auto text = [&](const char* name, bool expand) {
        const auto* attribute = GetAttribute(name, &node, style);
        if (attribute == nullptr)
            return std::string();
        std::string value(ValueOf(*attribute));
        return expand && !value.empty() ? context.ExpandConstants(value) : value;
    };
    m_imageFolder = text("image-folder", true);
    m_imageExtension = text("image-extension", false);
    m_imageIsBackground =
        GetBoolAttributeOrDefault("image-is-background", &node, style, false, context.doubleConstants);
    m_iconFolder = text("icon-folder", true);
    m_conversionFile = text("item-conversion-file", true);
    m_useDefaultFactoryIcon =
        GetBoolAttributeOrDefault("use-default-factory-icon", &node, style, true, context.doubleConstants);
}

void MCBBrowserItem::UpdateAfterChildrenLoading()
{
    const std::string name = getName().toStdString();
    // A clone keeps the icon templates of the item it was made from.
    if (SmartComponent* icon = GetFirstChildNamed(name + "_ItemIcon"))
        m_itemIconTemplate = icon;
    if (SmartComponent* icon = GetFirstChildNamed(name + "_SelectedIcon"))
        m_selectedIconTemplate = icon;
    // In a clone these pointers lead to children of the template, so the parent test keeps a clone
    // from changing another item's children.
    for (const SmartComponent* icon : {m_itemIconTemplate, m_selectedIconTemplate})
        if (icon != nullptr && icon->getParentComponent() == this)
            const_cast<SmartComponent*>(icon)->setVisible(false);
    if (!m_conversionFile.empty())
        LoadConversionFile();
    IMCBBrowserItem::UpdateAfterChildrenLoading();
}

// Fills the maps from item name to image name and icon name. Entries are added to what is already
// there, and a file that does not exist is passed over silently.
void MCBBrowserItem::LoadConversionFile()
{
    std::string path = m_conversionFile;
    const bool shared = path.find("__SHARED__") != std::string::npos;
    const bool qn7 = path.find("IMG_SHARED_PATH_QN7") != std::string::npos;
    if (shared || qn7)
    {
        std::string sharedFolder;
        // If the shared folder cannot be obtained it stays empty, and the existence test below
        // decides whether the resulting path is usable.
        try
        {
            sharedFolder = Resources::GetInstance()->GetSharedFolder();
        }
        catch (const std::exception&)
        {
        }
        // With a shared folder "/s", "IMG_SHARED_PATH_QN7map.txt" becomes "/s/qn7_images/map.txt",
        // the slash being part of the insertion. "__SHARED__/map.txt" becomes "/s/map.txt".
        MCBBrowserItemReplaceAll(path, "IMG_SHARED_PATH_QN7", sharedFolder + "/qn7_images/");
        MCBBrowserItemReplaceAll(path, "__SHARED__", sharedFolder);
    }
    else
    {
        std::string folder;
        // A path that the resource look-up does not find is tried as it stands.
        if (Resources::GetInstance()->FindFile(path, folder, false, true))
            path = folder.empty() ? path : (std::filesystem::path(folder) / path).string();
    }
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return;
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
    {
        TLOG("The item conversion file is not valid ", CLog::Error, path);
        return;
    }
    std::string line;
    while (std::getline(stream, line))
    {
        // The stream is binary, so files with Windows line ends keep a carriage return that would
        // otherwise end up in the last field.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t p = line.find(';'); p != std::string::npos; p = line.find(';', start))
        {
            fields.push_back(line.substr(start, p - start));
            start = p + 1;
        }
        // A trailing separator adds no empty field: "a;b;" yields two fields and is skipped below,
        // while "a;;c" yields three with an empty image name.
        if (start < line.size())
            fields.push_back(line.substr(start));
        if (fields.size() < 3 || fields[0].empty())
            continue;
        // "kick;drum;pad" maps kick to image "drum" and icon "pad"; further fields are ignored.
        // The first line for a name wins. Keys are stored as written but looked up in lower case,
        // so they need to be lower case in the file.
        m_imageNames.try_emplace(fields[0], fields[1]);
        m_iconNames.try_emplace(fields[0], fields[2]);
    }
    // Only a real read error sets bad; reaching the end of the file does not. Entries read before
    // the error are kept.
    if (stream.bad())
        TLOG("The item conversion file is not valid ", CLog::Error, path);
}

// The clone is called "tmp" until Configure names it, and starts without column, row index or icon
// copies, and as a factory item. Icon patterns are shared by pointer, so the item holding them
// must outlive their use. The name maps are copied, which spares reading the file again.
std::unique_ptr<IMCBBrowserItem> MCBBrowserItem::Clone(const std::string& text) const
{
    auto clone = std::make_unique<MCBBrowserItem>("tmp", m_context, text);
    clone->setBounds(0, 0, getWidth(), getHeight());
    clone->SetRenderContext(GetRenderContext());
    clone->CopyAttributesFrom(*this);
    clone->CopyItemFields(*this);
    clone->m_subMenuIconTemplate = m_subMenuIconTemplate;
    clone->m_deleteIconTemplate = m_deleteIconTemplate;
    clone->m_selectedIconTemplate = m_selectedIconTemplate;
    clone->m_itemIconTemplate = m_itemIconTemplate;
    clone->m_imageFolder = m_imageFolder;
    clone->m_imageExtension = m_imageExtension;
    clone->m_imageIsBackground = m_imageIsBackground;
    clone->m_iconFolder = m_iconFolder;
    clone->m_conversionFile = m_conversionFile;
    clone->m_imageNames = m_imageNames;
    clone->m_iconNames = m_iconNames;
    clone->m_useDefaultFactoryIcon = m_useDefaultFactoryIcon;
    return clone;
}

// The text may be a path: "Drums/Kick" is shown as "Kick", while m_text keeps the full text.
// SetIcons builds its look-up key from m_text, so the text must be set before it.
void MCBBrowserItem::SetItemText(const std::string& text)
{
    const std::string shown = std::filesystem::path(text).filename().string();
    m_text = text;
    SetInactiveText(shown);
    SetActiveText(shown);
    SetDrawableText(shown);
    UpdateIconLayout();
}

void MCBBrowserItem::SetIcons(const IMCBBrowserItem& t, bool isLeaf)
{
    IMCBBrowserItem::SetIcons(t, isLeaf);
    const auto* typed = dynamic_cast<const MCBBrowserItem*>(&t);
    const std::string key = Lower(m_text);
    if (!m_imageFolder.empty() && m_imageIsBackground)
    {
        const auto mapped = m_imageNames.find(key);
        // With folder "img", extension ".png" and "kick" mapped to "drum", the off image is
        // "img/drum_off.png". An unmapped name uses its own lower-case text instead.
        const std::string base = m_imageFolder + "/" + (mapped != m_imageNames.end() ? mapped->second : key) + "_";
        const std::string& ext = m_imageExtension;
        // The path is recorded even if loading fails. When setOr then tries the fallback, the
        // record is overwritten, so it holds the last path tried.
        const auto set = [this](const char* name, const std::string& path) {
            m_stateImagePaths[name] = path;
            return SetImageAttribute(name, path, true);
        };
        const auto setOr = [&set](const char* name, const std::string& path, const std::string& fallback) {
            if (!set(name, path))
                set(name, fallback);
        };
        set("img-off", base + "off" + ext);
        setOr("img-hover-off", base + "hover_off" + ext, base + "off" + ext);
        set("img-on", base + "on" + ext);
        setOr("img-hover-on", base + "hover_on" + ext, base + "on" + ext);
        // Without its own picture, a pre-selected row uses the "on" image.
        setOr("img-pre-selected", base + "pre_selected" + ext, base + "on" + ext);
    }
    if (typed == nullptr)
        return;
    if (typed->m_selectedIconTemplate != nullptr && m_selectedIcon == nullptr)
    {
        m_selectedIcon = CopyIcon(*typed->m_selectedIconTemplate, "_SelectedIcon");
        m_selectedIcon->setVisible(false);
        m_selectedIcon->setInterceptsMouseClicks(false, false);
    }
    if (typed->m_itemIconTemplate != nullptr && m_itemIcon == nullptr)
    {
        m_itemIcon = CopyIcon(*typed->m_itemIconTemplate, "_ItemIcon");
        m_itemIcon->setInterceptsMouseClicks(false, false);
        // A mapping from the conversion file comes first, then the common factory icon if enabled,
        // and last the item's own lower-case name. The factory flag must therefore be set before
        // this runs.
        const auto mapped = m_iconNames.find(key);
        std::string icon = key;
        if (mapped != m_iconNames.end())
            icon = mapped->second;
        else if (m_useDefaultFactoryIcon && m_isFactory)
            icon = "tarvel";
        SetItemIconName(icon);
        m_itemIcon->SetTextColour(const_cast<SmartComponent*>(typed->m_itemIconTemplate)
                                      ->GetDisabledDrawable()
                                      .GetTextDrawable()
                                      .GetColour());
    }
}

void MCBBrowserItem::SetItemIconName(const std::string& icon)
{
    m_itemIconPath = m_iconFolder + "/" + icon + ".svg";
    if (m_itemIcon != nullptr)
        m_itemIcon->SetImageAttribute("bg-image", m_itemIconPath, true);
}

// The pattern's three text colours are given new roles. Look 0 rests in the disabled colour and
// hovers in the hover colour, look 1 uses the disabled colour for both, and looks 2 and 3 use the
// normal colour for both.
void MCBBrowserItem::RecolourItemIcon(const IMCBBrowserItem& t, int look)
{
    const auto* typed = dynamic_cast<const MCBBrowserItem*>(&t);
    if (m_itemIcon == nullptr || typed == nullptr || typed->m_itemIconTemplate == nullptr)
        return;
    auto* source = const_cast<SmartComponent*>(typed->m_itemIconTemplate);
    const juce::Colour disabled = source->GetDisabledDrawable().GetTextDrawable().GetColour();
    juce::Colour colour = disabled, hover = disabled;
    if (look == 0)
        hover = source->GetHoverDrawable().GetTextDrawable().GetColour();
    else if (look >= 2)
        colour = hover = source->GetTextDrawable().GetColour();
    m_itemIcon->SetTextColour(colour);
    m_itemIcon->GetHoverDrawable().SetTextColour(hover);
}

void MCBBrowserItem::SetLook(const IMCBBrowserItem& t, int look)
{
    RecolourItemIcon(t, look);
    IMCBBrowserItem::SetLook(t, look);
}

void MCBBrowserItem::SetSelected(bool selected)
{
    IMCBBrowserItem::SetSelected(selected);
    // Without a selected icon the item icon stays visible in both states; with one, exactly one of
    // the two is shown.
    if (m_selectedIcon == nullptr)
        return;
    m_selectedIcon->setVisible(selected);
    if (m_itemIcon != nullptr)
        m_itemIcon->setVisible(!selected);
}

juce::Image MCBBrowserItem::GetStateImage(bool on) const
{
    // On but not selected is precisely the state look 1 leaves behind.
    if (on && !m_selected && HasAttribute("img-pre-selected"))
        return GetImageAttribute("img-pre-selected");
    return Button::GetStateImage(on);
}

void MCBBrowserItem::mouseEnter(const juce::MouseEvent& e)
{
    IMCBBrowserItem::mouseEnter(e);
    SetIconHover(true);
}

void MCBBrowserItem::mouseExit(const juce::MouseEvent& e)
{
    IMCBBrowserItem::mouseExit(e);
    SetIconHover(false);
}

// The item icon lets the mouse through and so never notices hovering itself; the row passes its
// own hover on. This is what brings out the hover colour set by RecolourItemIcon.
void MCBBrowserItem::SetIconHover(bool hovered)
{
    if (m_itemIcon == nullptr)
        return;
    m_itemIcon->SetForcedHover(hovered);
    if (m_itemIcon->isVisible())
        m_itemIcon->repaint();
}

} // namespace Tarvel::JuceTarvelLib
