/*
 * Fills a list with bank names read from disk and reports the user's choices to an owner.
 * FillItems turns subfolders into rows, LayoutItems sizes them from the list's width, and a click
 * or key ends in SelectItem, which tells the owner first and then marks the row. The list deletes
 * no folder itself: a confirmed removal is passed on. Owner, folders and show flags have to be set
 * before the rows are filled, because FillItems reads them.
 */
#include "rest/SampleBrowser/SampleBankList.h"

#include <filesystem>
#include <memory>
#include <optional>

#include "BasicTools.h"
#include "CLog.h"
#include "rest/SampleBrowser/SampleBrowserListLook.h"
#include "rest/SampleBrowser/SampleBrowserNames.h"
#include "rest/SampleBrowser/SampleFolders.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

namespace fs = std::filesystem;

SampleBankList* SampleBankList::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                       DeclarativeUI::SShared& context)
{
    // Held by a unique_ptr until the end, so an exception while reading attributes frees the
    // half-built list; the caller then receives a raw pointer.
    auto list = std::make_unique<SampleBankList>(name);
    list->SetContext(&context);
    const auto text = [&](const char* attribute) -> std::optional<std::string> {
        if (const XmlAttribute* a = FindAttribute(node, attribute))
            return context.ExpandConstants(std::string(ValueOf(*a)));
        return std::nullopt;
    };
    if (auto banks = text(SampleBrowserNames::kIgnoreBanks))
        SplitString(*banks, list->ignoredBanks, ",");
    list->sampleType = text(SampleBrowserNames::kSampleType).value_or("sample");
    list->additionalElementName = text(SampleBrowserNames::kAdditionalElementName).value_or("");
    list->ReadSelectionColours(node, context);
    return list.release();
}

// Both arguments are ignored: showFactoryBanks and showUserBanks decide which areas are read.
void SampleBankList::FillItems(bool, bool)
{
    size_t factoryRows = 0;
    if (showFactoryBanks)
    {
        fs::path path = fs::u8path(m_folder) / SampleBrowserNames::kFactoryFolder;
        if (!bankSubfolder.empty())
            path /= fs::u8path(bankSubfolder);
        std::vector<std::string> names;
        std::error_code error;
        if (fs::exists(path, error))
        {
            try
            {
                names = SampleFolders::ListSubfolders(path, ignoredBanks);
            }
            catch (const fs::filesystem_error& failure)
            {
                if (CLog::GetInstance()->IsEnabled("sample", CLog::Error))
                    CLog::GetInstance()->Log("sample", CLog::Error, failure.what());
            }
        }
        // Added outside the folder check, so this row appears first even when the factory folder
        // does not exist.
        if (!additionalElementName.empty())
            names.insert(names.begin(), additionalElementName);
        for (const std::string& name : names)
            AddItem(new SampleBrowserItem(name, true, true, m_style, false), m_items.size());
        factoryRows = names.size();
    }
    if (!showUserBanks)
        return;
    std::vector<std::string> names;
    try
    {
        const fs::path user =
            SampleFolders::CreateUserBankFolders(fs::u8path(m_folder), bankSubfolder, defaultUserBank);
        // If creating or listing the folders throws a filesystem error, names stays empty and the
        // factory rows already added remain.
        names = SampleFolders::ListSubfolders(user, ignoredBanks);
    }
    catch (const fs::filesystem_error& failure)
    {
        if (CLog::GetInstance()->IsEnabled("sample", CLog::Error))
            CLog::GetInstance()->Log("sample", CLog::Error,
                                     std::string("Failed to create sample default user bank directory: ") +
                                         failure.what());
    }
    for (const std::string& name : names)
    {
        const bool isDefault = name == defaultUserBank;
        auto* item = new SampleBrowserItem(name, isDefault, false, m_style, false);
        item->SetContainer(this);
        // With 3 factory rows the default user bank goes in at index 3, ahead of user banks added
        // before it; the others are appended.
        AddItem(item, isDefault ? factoryRows : m_items.size());
    }
}

int SampleBankList::LayoutItems()
{
    const float w = static_cast<float>(getWidth());
    const int h = static_cast<int>(w * 0.17f);
    // The negative factor makes the gap add to the height: width 200 gives h 34, a gap of 6 and a
    // step of 40.
    const int step = h - static_cast<int>(static_cast<float>(h) * -0.2f);
    const int rowWidth = static_cast<int>(w * 0.916f);
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        m_items[i]->setBounds(0, step * static_cast<int>(i), rowWidth, h);
        m_items[i]->ApplyStyle(m_style);
    }
    // One spare step is left below the last row, so 5 rows at step 40 report 240.
    return step * static_cast<int>(m_items.size() + 1);
}

void SampleBankList::SelectItem(SampleBrowserItem* item)
{
    if (item == nullptr)
        return;
    if (owner != nullptr)
    {
        // The item is used again after the callback, so OnBankChosen must not delete the rows.
        const std::string name = item->GetName();
        owner->OnBankChosen(name, item->IsProtected() && name != defaultUserBank);
        SelectByName(name);
    }
    ScrollToAndFocus(*item);
}

bool SampleBankList::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        SelectByArrow(code == juce::KeyPress::upKey);
        return true;
    }
    if (code == juce::KeyPress::rightKey)
    {
        if (owner != nullptr)
            owner->OnRightKey();
        // The key counts as handled even without an owner, so JUCE does not offer it to the parent
        // component.
        return true;
    }
    return false;
}

void SampleBankList::RemoveConfirmed(const std::string& name)
{
    if (owner != nullptr)
        owner->OnRemoveBank(name);
}

std::string SampleBankList::GetRemoveConfirmationText(const std::string& name)
{
    return SampleBrowserListLook::BankRemovalQuestion(name, sampleType, " ?");
}

} // namespace Tarvel::JuceTarvelLib
