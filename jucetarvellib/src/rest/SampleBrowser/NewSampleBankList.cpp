/*
 * Fills a bank list with rows and reports what the user does with them. Filling takes one of two
 * routes, picked by factoryAndUserMode: the subfolders of the factory and user bank folders, or
 * the paths stored in the folder-list file. Choosing a row, removing a bank and the right key are
 * handed to the owner, which may be null, in which case the list still tracks its own selection.
 * m_lastSelected ties the parts together: selection by name or by item sets it, and it must be
 * cleared when its row goes.
 */
#include "rest/SampleBrowser/NewSampleBankList.h"

#include <filesystem>
#include <memory>

#include "BasicTools.h"
#include "CLog.h"
#include "rest/SampleBrowser/SampleBrowserListLook.h"
#include "rest/SampleBrowser/SampleBrowserNames.h"
#include "rest/SampleBrowser/SampleFolders.h"
#include "XmlTools.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

namespace fs = std::filesystem;

namespace
{
void LogError(const char* category, const std::string& text)
{
    if (CLog::GetInstance()->IsEnabled(category, CLog::Error))
        CLog::GetInstance()->Log(category, CLog::Error, text);
}
} // namespace

NewSampleBankList* NewSampleBankList::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                             DeclarativeUI::SShared& context)
{
    // The unique_ptr frees the half-built list if reading an attribute throws; release() then
    // hands ownership to the caller.
    auto list = std::make_unique<NewSampleBankList>(name);
    list->SetContext(&context);
    list->ReadListAttributes(node, context);
    // Constants are expanded before the split, so a single constant can supply several
    // comma-separated bank names.
    if (const XmlAttribute* a = FindAttribute(node, SampleBrowserNames::kIgnoreBanks))
        SplitString(context.ExpandConstants(std::string(ValueOf(*a))), list->ignoredBanks, ",");
    if (const XmlAttribute* a = FindAttribute(node, SampleBrowserNames::kSampleType))
        list->sampleType = context.ExpandConstants(std::string(ValueOf(*a)));
    return list.release();
}

void NewSampleBankList::FillItems(bool, bool)
{
    if (factoryAndUserMode)
        FillFactoryAndUser();
    else
        FillFromFolderList();
}

void NewSampleBankList::FillFactoryAndUser()
{
    fs::path factory = fs::u8path(m_folder) / SampleBrowserNames::kFactoryFolder;
    if (!bankSubfolder.empty())
        factory /= fs::u8path(bankSubfolder);
    // The error_code form does not throw: a folder that cannot be queried counts as absent, and
    // filling goes on with the user banks.
    std::error_code error;
    if (fs::exists(factory, error))
    {
        try
        {
            for (const std::string& name : SampleFolders::ListSubfolders(factory, ignoredBanks))
                AddItem(new NewSampleBrowserItem(name, true, true, m_style, false, true, false), m_items.size());
        }
        catch (const fs::filesystem_error& failure)
        {
            LogError("sample", failure.what());
        }
    }
    // Marks where the user rows begin. The default user bank is added at this position, the others
    // at the end: with 3 factory rows and the user names A, Default, B, Default is given position
    // 3 although A was added before it.
    const size_t factoryRows = m_items.size();
    std::vector<std::string> names;
    try
    {
        // If creating or listing the user folders throws, names stays empty and the list keeps the
        // factory rows it already has.
        const fs::path user =
            SampleFolders::CreateUserBankFolders(fs::u8path(m_folder), bankSubfolder, defaultUserBank);
        names = SampleFolders::ListSubfolders(user, ignoredBanks);
    }
    catch (const fs::filesystem_error& failure)
    {
        LogError("sample", std::string("Failed to create sample default user bank directory: ") + failure.what());
    }
    for (const std::string& name : names)
    {
        const bool isDefault = name == defaultUserBank;
        auto* item = new NewSampleBrowserItem(name, false, true, m_style, isDefault, true, false);
        item->SetContainer(this);
        AddItem(item, isDefault ? factoryRows : m_items.size());
    }
}

void NewSampleBankList::FillFromFolderList()
{
    const fs::path file = fs::u8path(m_folder) / SampleBrowserNames::kFolderListFile;
    std::error_code error;
    if (!fs::exists(file, error))
        return;
    std::vector<std::string> paths;
    try
    {
        // rapidxml values point into the parsed text, so the document and its text live through
        // the loop and the paths are copied out as strings.
        rapidxml::xml_document<> document;
        std::string text;
        // Thrown to reach the handler below, so an unreadable file and a malformed one end in the
        // same log entry.
        if (!LoadXmlFile(file.string(), document, text))
            throw std::runtime_error("unreadable");
        const rapidxml::xml_node<>* root = document.first_node("rootnode");
        const rapidxml::xml_node<>* first = root != nullptr ? root->first_node("folderpath") : nullptr;
        // Only the first entry is looked up by tag; the walk then takes the following siblings
        // whatever their tag, skipping comments and other non-elements.
        for (const rapidxml::xml_node<>* entry = first; entry != nullptr; entry = entry->next_sibling())
        {
            if (entry->type() != rapidxml::node_element)
                continue;
            if (const rapidxml::xml_attribute<>* path = entry->first_attribute("path"))
                paths.emplace_back(path->value(), path->value_size());
        }
    }
    catch (const std::exception&)
    {
        LogError("internal",
                 std::string("Cannot parse ") + SampleBrowserNames::kFolderListFile + " file. File is corupted.");
        // Rows are added only after the whole file has been read, so a parse failure adds none
        // instead of a partial set.
        return;
    }
    for (const std::string& path : paths)
    {
        auto* item = new NewSampleBrowserItem(path, false, false, m_style, false, true, false);
        item->SetContainer(this);
        AddItem(item, m_items.size());
    }
}

// An item height of 0 and negative paddings mean "in proportion to the width". At width 200 with
// all three unset this way, rows are 34 high with a gap of 6, so they start 40 apart, and the
// inset of 16 leaves them 184 wide.
int NewSampleBankList::LayoutItems()
{
    const float s = m_style.renderScale;
    const float w = static_cast<float>(getWidth());
    const int h = m_style.itemHeight != 0.0f ? static_cast<int>(s * m_style.itemHeight) : static_cast<int>(w * 0.17f);
    const int gap = m_style.paddingY < 0.0f ? static_cast<int>(static_cast<float>(h) * 0.2f)
                                            : static_cast<int>(s * m_style.paddingY);
    const int inset = m_style.paddingX < 0.0f ? static_cast<int>(w * 0.084f) : static_cast<int>(s * m_style.paddingX);
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        m_items[i]->setBounds(0, (h + gap) * static_cast<int>(i), getWidth() - inset, h);
        m_items[i]->ApplyStyle(m_style);
    }
    // Reserves one row step more than the rows take: 3 rows at a step of 40 give 160.
    return (h + gap) * static_cast<int>(m_items.size() + 1);
}

void NewSampleBankList::SelectByName(const std::string& name)
{
    NewSampleBrowserList::SelectByName(name);
    const int64_t selected = GetSelectedIndex(true);
    // Must follow the base call, which settles the selection. An index of -1 means no row matched,
    // and the remembered row is then dropped.
    m_lastSelected = selected != -1 ? m_items[static_cast<size_t>(selected)] : nullptr;
}

void NewSampleBankList::SelectItem(NewSampleBrowserItem* item, bool)
{
    if (item == nullptr)
        return;
    m_lastSelected = item;
    if (owner != nullptr)
    {
        const std::string name = item->GetName();
        // A protected row counts as factory, except the default user bank: it lives in the user
        // folder, and the owner builds the folder path from this flag.
        owner->OnBankChosen(name, item->IsProtected() && name != defaultUserBank);
    }
    ScrollToAndFocus(*item);
}

void NewSampleBankList::OnItemRemoved(NewSampleBrowserItem* item)
{
    // Without this the pointer would outlive the row, and GetLastSelectedItem() would hand it out.
    if (item == m_lastSelected)
        m_lastSelected = nullptr;
}

bool NewSampleBankList::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        SelectRelative(code == juce::KeyPress::upKey ? -1 : 1, true);
        return true;
    }
    if (code == juce::KeyPress::rightKey)
    {
        if (owner != nullptr)
            owner->OnRightKey();
        return true;
    }
    // Unhandled keys return false so that JUCE can offer them elsewhere; the right key above
    // counts as handled even without an owner.
    return false;
}

void NewSampleBankList::RemoveConfirmed(const std::string& name)
{
    if (owner != nullptr)
        owner->OnRemoveBank(name);
}

std::string NewSampleBankList::GetRemoveConfirmationText(const std::string& name)
{
    return SampleBrowserListLook::BankRemovalQuestion(name, sampleType, "?");
}

} // namespace Tarvel::JuceTarvelLib
