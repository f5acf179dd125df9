/*
 * Fills the list from one folder, stacks the rows at equal height and passes what the user does to
 * the owner. Choosing and confirming are separate reports: SelectItem sends the first, the return
 * key and a double click send the second. The selected index drives both the confirmation and the
 * strong separator lines, and is -1 while nothing is selected. Without an owner the list still
 * fills, draws and takes its keys.
 */
#include "rest/SampleBrowser/SampleList.h"

#include <filesystem>
#include <memory>

#include "CLog.h"
#include "rest/SampleBrowser/SampleBrowserListLook.h"
#include "rest/SampleBrowser/SampleBrowserNames.h"
#include "rest/SampleBrowser/SampleFolders.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

namespace fs = std::filesystem;

SampleList* SampleList::Create(const rapidxml::xml_node<>& node, const std::string& name,
                               DeclarativeUI::SShared& context)
{
    // The unique_ptr frees the list if reading an attribute throws; on success the caller receives
    // the raw pointer.
    auto list = std::make_unique<SampleList>(name);
    list->SetContext(&context);
    list->itemHeight =
        static_cast<float>(GetDoubleAttribute("item-height", &node, nullptr, 30.0, context.doubleConstants, 1.0e9));
    // The default stands unless the attribute is present, and constants are expanded before the
    // text is cut into extensions, so a constant may hold several patterns.
    std::string wildcard = SampleBrowserNames::kDefaultWildcard;
    if (const XmlAttribute* a = FindAttribute(node, "wildcard"))
        wildcard = context.ExpandConstants(std::string(ValueOf(*a)));
    list->extensions = SampleFolders::ParseWildcard(wildcard);
    if (const XmlAttribute* a = FindAttribute(node, SampleBrowserNames::kSampleType))
        list->sampleType = context.ExpandConstants(std::string(ValueOf(*a)));
    list->ReadSelectionColours(node, context);
    return list.release();
}

void SampleList::FillItems(bool isFactory, bool withDefaultItem)
{
    // When the folder cannot be read, the names stay empty and the failure is logged, but the
    // default row is still added.
    std::vector<std::string> names;
    try
    {
        names = SampleFolders::ListAcceptedFiles(fs::u8path(m_folder), extensions);
    }
    catch (const fs::filesystem_error& failure)
    {
        if (CLog::GetInstance()->IsEnabled("sample", CLog::Error))
            CLog::GetInstance()->Log("sample", CLog::Error, failure.what());
    }
    // Adding at m_items.size() appends, so the default row comes before the files and these keep
    // their sorted order.
    if (withDefaultItem)
        AddItem(new SampleBrowserItem(defaultItemName, true, false, m_style, true), m_items.size());
    for (const std::string& name : names)
    {
        auto* item = new SampleBrowserItem(name, isFactory, false, m_style, false);
        item->SetContainer(this);
        AddItem(item, m_items.size());
    }
}

int SampleList::LayoutItems()
{
    m_style.showExtension = false;
    // The height is cut to whole pixels once and then multiplied, so rows meet without gaps. At
    // scale 1.5 and height 30 a row is 45 high: three rows start at 0, 45 and 90, and 180 is
    // returned, one row more than they fill.
    const int r = static_cast<int>(GetRenderScale() * itemHeight);
    // Rows stop a little short of the right edge: a width of 400 gives rows of 387.
    const int rowWidth = static_cast<int>(static_cast<float>(getWidth()) * 0.969f);
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        m_items[i]->setBounds(0, r * static_cast<int>(i), rowWidth, r);
        // The style is applied after showExtension was cleared above, so the rows receive it with
        // the extension turned off.
        m_items[i]->ApplyStyle(m_style);
    }
    return r * static_cast<int>(m_items.size() + 1);
}

void SampleList::SelectItem(SampleBrowserItem* item)
{
    if (item == nullptr)
        return;
    // The owner hears of the choice before the list scrolls, and is told whether it was the
    // default row.
    if (owner != nullptr)
        owner->OnSampleChosen(item->GetName(), item->IsDefaultItem());
    ScrollToAndFocus(*item);
}

bool SampleList::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    // The four keys handled here count as used even when they change nothing, as return does
    // without a selection; other keys are passed on.
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        SelectByArrow(code == juce::KeyPress::upKey);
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
        if (GetSelectedIndex() != -1 && owner != nullptr)
            owner->OnSampleConfirmed(m_selectedName);
        return true;
    }
    return false;
}

void SampleList::onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    // The event may come from a component that is not a row; the cast then gives null and nothing
    // is confirmed.
    if (auto* item = dynamic_cast<SampleBrowserItem*>(component); item != nullptr && owner != nullptr)
        owner->OnSampleConfirmed(item->GetName());
}

void SampleList::PaintDrawables(juce::Graphics& g)
{
    if (m_items.empty())
        return;
    // An alpha of 26 out of 255 is about a tenth, so ordinary lines are faint in the text colour.
    const juce::Colour faint = m_style.textColour.withAlpha(static_cast<juce::uint8>(26));
    const juce::Colour strong = m_style.selectedTextColour;
    float thickness = 0.0f;
    if (GetBorderOn())
    {
        thickness = GetBorder().GetThickness();
        if (thickness > 0.0f && thickness < 0.1f)
            thickness = 0.1f;
    }
    const int line = static_cast<int>(thickness);
    const int64_t selected = GetSelectedIndex();
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        const auto index = static_cast<int64_t>(i);
        // The line drawn here is the one above row i, so a selected row needs its own line and
        // that of the next row: with row 2 selected, the lines above rows 2 and 3 are strong. The
        // test for -1 matters because -1 + 1 would otherwise point at row 0.
        const bool isStrong = index == selected || (i > 0 && selected != -1 && index == selected + 1);
        const juce::Rectangle<int> row = m_items[i]->getBounds();
        g.setColour(isStrong ? strong : faint);
        g.fillRect(row.getX(), row.getY(), row.getWidth(), line);
    }
    // The last row has no next row to draw its lower line, so it is added here, strong when that
    // row is selected.
    const juce::Rectangle<int> last = m_items.back()->getBounds();
    g.setColour(selected == static_cast<int64_t>(m_items.size()) - 1 ? strong : faint);
    g.fillRect(last.getX(), last.getBottom(), last.getWidth(), line);
}

void SampleList::RemoveConfirmed(const std::string& name)
{
    if (owner != nullptr)
        owner->OnRemoveSample(name);
}

std::string SampleList::GetRemoveConfirmationText(const std::string& name)
{
    // The question shows the short name without folder or extension, while RemoveConfirmed passes
    // the owner the name it was given, unshortened.
    return SampleBrowserListLook::SampleRemovalQuestion(SampleFolders::ShownName(name, false), sampleType, " ?");
}

} // namespace Tarvel::JuceTarvelLib
