/*
 * Builds a list of sample rows from an XML node, fills it from one folder, and turns clicks and
 * keys into calls on an owner. Create reads the attributes first, because FillItems later depends
 * on the extensions and style they set. Two markings run side by side: the selection and the cue,
 * each with its own name and index, and a bool argument picks between them. Choosing a row only
 * notifies the owner, while SelectByName is what records and paints a marking. The owner may be
 * null, so every call to it is guarded.
 */
#include "SampleBrowser/NewSampleList.h"

#include <filesystem>
#include <memory>

#include "CLog.h"
#include "SampleBrowser/SampleBrowserListLook.h"
#include "SampleBrowser/SampleBrowserNames.h"
#include "SampleBrowser/SampleFolders.h"
#include "language/SShared.h"
#include "language/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

namespace fs = std::filesystem;

NewSampleList* NewSampleList::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                     DeclarativeUI::SShared& context)
{
    // The unique_ptr frees the list if reading an attribute throws; release() then hands ownership
    // to the caller as a raw pointer.
    auto list = std::make_unique<NewSampleList>(name);
    list->SetContext(&context);
    list->ReadListAttributes(node, context);
    // Zero counts as "no height given", so such a list gets rows 30 high.
    if (list->m_style.itemHeight == 0.0f)
        list->m_style.itemHeight = 30.0f;
    list->ReadFileAttributes(node, context);
    list->ReadCueAttributes(node, context);
    return list.release();
}

void NewSampleList::ReadFileAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context)
{
    // Only text from the attribute has its constants expanded; the default is parsed as it stands.
    std::string wildcard = SampleBrowserNames::kDefaultWildcard;
    if (const XmlAttribute* a = FindAttribute(node, "wildcard"))
        wildcard = context.ExpandConstants(std::string(ValueOf(*a)));
    extensions = SampleFolders::ParseWildcard(wildcard);
    if (const XmlAttribute* a = FindAttribute(node, SampleBrowserNames::kSampleType))
        sampleType = context.ExpandConstants(std::string(ValueOf(*a)));
}

void NewSampleList::ReadCueAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    // Each field's current value is passed as the fallback, so an absent attribute leaves the
    // field as it was.
    useCueItem = GetBoolAttributeOrDefault("use-cue-item", &node, style, useCueItem, context.doubleConstants);
    highlightLastLine =
        GetBoolAttributeOrDefault("highlight-last-line", &node, style, highlightLastLine, context.doubleConstants);
    closeOnItemDoubleClick = GetBoolAttributeOrDefault("close-on-item-double-click", &node, style,
                                                       closeOnItemDoubleClick, context.doubleConstants);
}

void NewSampleList::FillItems(bool isFactory, bool withDefaultItem)
{
    std::vector<std::string> names;
    // A folder that can't be read leaves names empty instead of ending the fill, so the default
    // row is still added below. Other exception types pass through to the caller.
    try
    {
        names = SampleFolders::ListAcceptedFiles(fs::u8path(m_folder), extensions);
    }
    catch (const fs::filesystem_error& failure)
    {
        if (CLog::GetInstance()->IsEnabled("sample", CLog::Error))
            CLog::GetInstance()->Log("sample", CLog::Error, failure.what());
    }
    // Rows are appended at m_items.size(), so in an empty list the default row takes index 0 and
    // the first file index 1.
    if (withDefaultItem)
        AddItem(new NewSampleBrowserItem(defaultItemName, true, false, m_style, true, false, false), m_items.size());
    for (const std::string& name : names)
    {
        auto* item = new NewSampleBrowserItem(name, isFactory, false, m_style, false, false, false);
        item->SetContainer(this);
        AddItem(item, m_items.size());
    }
}

int NewSampleList::LayoutItems()
{
    return LayoutSampleRows(0.0f);
}

int64_t NewSampleList::GetSelectedIndex(bool which) const
{
    if (which)
        return NewSampleBrowserList::GetSelectedIndex(true);
    // The stored cue index can outlive the rows it was set for, so it is range-checked on reading:
    // 7 in a list of 5 rows gives -1.
    return m_cuedIndex >= 0 && m_cuedIndex < static_cast<int64_t>(m_items.size()) ? m_cuedIndex : -1;
}

void NewSampleList::SetSelectedIndex(int64_t index, bool which)
{
    // Stores the number only; names, colours and repainting are left to SelectByName.
    if (which)
        m_selectedIndex = index;
    else
        m_cuedIndex = index;
}

void NewSampleList::SelectByName(const std::string& name, bool cue)
{
    if (name.empty())
    {
        ClearSelection();
        return;
    }
    std::string wanted = name;
    // Both sides are compared with forward slashes, so "a\b.wav" finds "a/b.wav". The comparison
    // is case-sensitive, and the stored name keeps the item's own spelling.
    std::replace(wanted.begin(), wanted.end(), '\\', '/');
    const auto matches = [&wanted](const NewSampleBrowserItem& item) {
        std::string own = item.GetName();
        std::replace(own.begin(), own.end(), '\\', '/');
        return own == wanted;
    };
    if (cue)
    {
        // No early exit on a match, since the other rows must get their plain border back.
        for (size_t i = 0; i < m_items.size(); ++i)
        {
            NewSampleBrowserItem* item = m_items[i];
            const bool match = matches(*item);
            if (match)
            {
                m_cuedName = item->GetName();
                m_cuedIndex = static_cast<int64_t>(i);
            }
            item->SetBorderColour(match ? m_style.selectedBorderColour : m_style.borderColour);
            item->repaint();
        }
        return;
    }
    // Reset first, so a name that matches no row ends as no selection: empty name, index -1.
    m_selectedName.clear();
    m_selectedIndex = -1;
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        NewSampleBrowserItem* item = m_items[i];
        const bool match = matches(*item);
        if (match)
        {
            m_selectedName = item->GetName();
            m_selectedIndex = static_cast<int64_t>(i);
        }
        // With the cue in use, borders belong to the cue marking.
        const juce::Colour border = item->GetBorder().GetColour();
        MarkItem(*item, match);
        // Puts back the colour read before MarkItem, so moving the selection doesn't wipe the
        // cue's border.
        if (useCueItem)
            item->SetBorderColour(border);
        item->repaint();
    }
}

void NewSampleList::SelectItem(NewSampleBrowserItem* item, bool flag)
{
    if (item == nullptr || item->IsFolder())
        return;
    if (owner != nullptr)
    {
        // With the cue in use, a plain selection only cues the sample; flag true chooses it
        // outright. Without the cue, both choose it.
        if (!useCueItem || flag)
            owner->OnSampleChosen(item->GetName(), item->IsDefaultItem(), item->folderDepth);
        else
            owner->OnCueSampleChosen(item->GetName(), item->folderDepth);
    }
    ScrollToAndFocus(*item);
}

bool NewSampleList::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        // Returning true tells JUCE the key is used up, so it isn't offered to other components.
        // Left and Return are consumed even when there is nobody to notify.
        SelectRelative(code == juce::KeyPress::upKey ? -1 : 1, false);
        return true;
    }
    if (code == juce::KeyPress::leftKey)
    {
        if (owner != nullptr)
            owner->OnLeftKey();
        return true;
    }
    if (code == juce::KeyPress::returnKey)
    {
        if (GetSelectedIndex(true) != -1 && owner != nullptr)
            owner->OnSampleChosen(m_selectedName, false, 0);
        return true;
    }
    return false;
}

void NewSampleList::onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    auto* item = dynamic_cast<NewSampleBrowserItem*>(component);
    if (item == nullptr || owner == nullptr)
        return;
    // In cue mode the sample may only have been cued so far, so it is chosen before it is
    // confirmed, and closeOnItemDoubleClick plays no part. Otherwise only the confirmation is
    // sent, and only if that flag is set.
    if (useCueItem)
    {
        if (item->IsFolder())
            return;
        owner->OnSampleChosen(item->GetName(), item->IsDefaultItem(), item->folderDepth);
        owner->OnSampleConfirmed(item->GetName());
    }
    else if (closeOnItemDoubleClick)
        owner->OnSampleConfirmed(item->GetName());
}

void NewSampleList::PaintDrawables(juce::Graphics& g)
{
    if (m_items.empty())
        return;
    // The cast picks JUCE's 0 to 255 alpha overload: 26 is about 10% opacity. A float argument
    // would be read on a 0 to 1 scale.
    const juce::Colour faint = m_style.textColour.withAlpha(static_cast<juce::uint8>(26));
    float thickness = 0.0f;
    if (GetBorderOn())
    {
        thickness = GetBorder().GetThickness();
        if (thickness > 0.0f && thickness < 0.1f)
            thickness = 0.1f;
    }
    // Truncates to whole pixels: 1.8 draws 1. With the border off the height is 0 and nothing is
    // drawn.
    const int line = static_cast<int>(thickness);
    g.setColour(faint);
    for (const NewSampleBrowserItem* item : m_items)
        g.fillRect(item->getX(), item->getY(), item->getWidth(), line);
    // Each row draws its top edge, so the last one needs a bottom edge too: 3 rows give 4 lines.
    // back() relies on the empty check above.
    const juce::Rectangle<int> last = m_items.back()->getBounds();
    const bool lastSelected = GetSelectedIndex(true) == static_cast<int64_t>(m_items.size()) - 1;
    g.setColour(highlightLastLine && lastSelected ? m_style.selectedTextColour : faint);
    g.fillRect(last.getX(), last.getBottom(), last.getWidth(), line);
}

void NewSampleList::RemoveConfirmed(const std::string& name)
{
    // Passes the removal on to the owner; the row is not taken out of m_items here.
    if (owner != nullptr)
        owner->OnRemoveSample(name);
}

std::string NewSampleList::GetRemoveConfirmationText(const std::string& name)
{
    return SampleBrowserListLook::SampleRemovalQuestion(SampleFolders::ShownName(name, false), sampleType, "?");
}

} // namespace Tarvel::JuceTarvelLib
