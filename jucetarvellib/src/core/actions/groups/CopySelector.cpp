/*
 * Runs copy and paste as a two-state machine: mState 0 waits for a source click, 1 for a target
 * click. A click goes through SelectIndex, which writes the index and lit-flag parameters, and
 * then emits the signal that fits the state; FinishPaste, reached through the PasteDone slot, goes
 * back to 0. In the other direction, UpdateViewFromModel stores the host's selection flags in
 * mSelection, which Selected reads. Part numbers start at 1 and follow the order in which the
 * icons are added; 0 means no part.
 */
#include "core/actions/groups/CopySelector.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "CException.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/buttons/CopyIcon.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{

// The "param" attribute first, then the listed parameters.
std::vector<int32_t> ParameterList(const rapidxml::xml_node<>& node, const ParametersAttributes& params)
{
    // A declared "param" takes position 0 even when its id is -1, so the positions after it do not
    // shift; WriteAt skips the -1. Without the attribute the first listed id becomes the chosen
    // index.
    std::vector<int32_t> ids = params.paramIds;
    if (FindAttribute(node, "param") != nullptr)
        ids.insert(ids.begin(), params.paramId);
    return ids;
}

} // namespace

CopySelector* CopySelector::Create(const rapidxml::xml_node<>& node, const std::string& title, SShared& context)
{
    const ParametersAttributes params = GetParametersAttributes(node, title, context, "param");
    uint64_t partCount = 6;
    // Text that is not a number gives 0 parts, which leaves the selection empty.
    if (const XmlAttribute* count = FindAttribute(node, "nb-components"))
        partCount = std::strtoull(std::string(ValueOf(*count)).c_str(), nullptr, 10);
    bool showOnCopy = false;
    // Only a number equal to 1 turns this on; a word such as "true" reads as 0.
    if (const XmlAttribute* show = FindAttribute(node, "show-on-copy"))
        showOnCopy = std::atoi(std::string(ValueOf(*show)).c_str()) == 1;
    // Held by a unique_ptr until the end, so a declaration error below destroys the selector,
    // whose destructor stops listening to the icons already added.
    auto selector = std::make_unique<CopySelector>(title, context.parameterControllerGenerator,
                                                   ParameterList(node, params), partCount, showOnCopy);
    if (const XmlAttribute* name = FindAttribute(node, "transaction_name"))
        selector->mTransactionName = std::string(ValueOf(*name));
    // The texts are taken only when all three are present, and before the icons are added, because
    // AddIcon puts the copy text on the icon.
    const XmlAttribute* copy = FindAttribute(node, "copy-text");
    const XmlAttribute* copied = FindAttribute(node, "copied-text");
    const XmlAttribute* paste = FindAttribute(node, "paste-text");
    if (copy != nullptr && copied != nullptr && paste != nullptr)
        selector->SetTexts(std::string(ValueOf(*copy)), std::string(ValueOf(*copied)), std::string(ValueOf(*paste)));
    for (const rapidxml::xml_node<>* child = node.first_node("component"); child != nullptr;
         child = child->next_sibling("component"))
    {
        const XmlAttribute* nameAttribute = FindAttribute(*child, "name");
        const std::string name = nameAttribute != nullptr ? std::string(ValueOf(*nameAttribute)) : std::string();
        const auto found = context.components.find(name);
        if (found == context.components.end() || found->second == nullptr)
            THROW_TARVEL_EXCEPTION("[Copy Selector] Component " + name + " does not exist.");
        auto* icon = dynamic_cast<CopyIcon*>(found->second);
        if (icon == nullptr)
            THROW_TARVEL_EXCEPTION("[Copy Selector] Component " + name + " is not an CopyIcon.");
        selector->AddIcon(icon);
    }
    selector->mResetToFirstIndex =
        GetBoolAttributeOrDefault("reset-to-first-index", &node, nullptr, true, context.doubleConstants);
    return selector.release();
}

// The selection holds at most 1 << 20 entries, so a huge part count cannot force a huge
// allocation. mPartCount keeps the full number, which is why readers of mSelection check against
// its size.
CopySelector::CopySelector(const std::string& title, IParameterControllerGenerator* generator,
                           const std::vector<int32_t>& paramIds, uint64_t partCount, bool showOnCopy)
    : ISmartComponentListener(title)
    , IViewControlled(generator, paramIds, nullptr)
    , mParamIds(paramIds)
    , mPartCount(partCount)
    , mSelection(static_cast<size_t>(std::min<uint64_t>(partCount, 1u << 20)), false)
    , mShowOnCopy(showOnCopy)
{
    RegisterSlot<void()>("PasteDone", [this] { FinishPaste(); });
    RegisterSignal("TrigCopy", &mCopySignal);
    RegisterSignal("TrigPaste", &mPasteSignal);
}

CopySelector::~CopySelector()
{
    for (CopyIcon* icon : mIcons)
        RemoveListener(icon, this);
}

void CopySelector::AddIcon(CopyIcon* icon)
{
    mIcons.push_back(icon);
    AddListener(icon, this);
    icon->SetDrawableText(mCopyText);
}

void CopySelector::SetTexts(const std::string& copy, const std::string& copied, const std::string& paste)
{
    mCopyText = copy;
    mCopiedText = copied;
    mPasteText = paste;
}

// Lets callers write by position without knowing how long the list is or whether an entry is -1.
void CopySelector::WriteAt(size_t position, float value)
{
    if (position < mParamIds.size() && mParamIds[position] != -1)
        SetParamValue(mParamIds[position], value, true);
}

// Parts count from 1, so part 3 reads entry 2. Part 0 is rejected before the subtraction, which
// would wrap around in unsigned arithmetic.
bool CopySelector::Selected(uint64_t part) const
{
    return part >= 1 && part - 1 < mSelection.size() && mSelection[static_cast<size_t>(part - 1)];
}

// The index goes out as a normalized value: with 7 values, index 3 is written as 3 / 6 = 0.5.
// Index 0 matches no icon and so turns all the lit flags off.
void CopySelector::SelectIndex(uint64_t index)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!mParamIds.empty() && mParamIds.front() != -1)
    {
        const int32_t values = GetParamNumValues(mParamIds.front());
        const float value = values > 1 ? static_cast<float>(index) / static_cast<float>(values - 1) : 0.0f;
        WriteAt(0, value);
    }
    mCurrentIndex = index;
    // The host's selection counts only while a paste is pending. On the first click mState is
    // still 0, so just the source lights up, even when it is one of several selected parts.
    const bool multi = mState == 1 && Selected(index);
    for (size_t i = 1; i <= mIcons.size(); ++i)
    {
        const bool lit = multi ? Selected(i) : i == index;
        WriteAt(i, lit ? 1.0f : 0.0f);
    }
}

void CopySelector::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto icon = std::find(mIcons.begin(), mIcons.end(), component);
    if (icon == mIcons.end())
        return;
    CopyIcon* clicked = *icon;
    // Runs before the state changes and before either signal, so that receivers find the new index
    // and SelectIndex still sees the state the click arrived in. A negative icon index becomes 0,
    // no part.
    SelectIndex(static_cast<uint64_t>(std::max(0, clicked->GetIndex())));
    if (mState == 0)
    {
        mCopySignal();
        mState = 1;
        if (mShowOnCopy)
            for (CopyIcon* each : mIcons)
                each->setVisible(true);
        clicked->Flash();
        UpdateIcons();
        return;
    }
    // No preset manager of this program keeps paste transactions: the paste goes out as is.
    mPasteSignal();
}

// The state stays 1 from TrigPaste until this runs, so a further click in between sends another
// TrigPaste.
void CopySelector::FinishPaste()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const uint64_t target = mCurrentIndex;
    // After a reset there is no target part: nothing flashes.
    if (target != 0)
    {
        const bool multi = Selected(target);
        for (size_t i = 1; i <= mIcons.size(); ++i)
        {
            CopyIcon* icon = mIcons[i - 1];
            const bool isTarget = multi ? Selected(i) : i == target;
            if (isTarget)
                icon->Flash();
            else if (mShowOnCopy && icon->GetStatus() != 3)
                icon->setVisible(false);
        }
    }
    // Must be 0 before UpdateIcons, which reads it to bring back the copy texts. Without the reset
    // to index 0, the target stays current and lit.
    mState = 0;
    if (mResetToFirstIndex)
        SelectIndex(0);
    UpdateIcons();
}

void CopySelector::UpdateIcons()
{
    for (CopyIcon* icon : mIcons)
    {
        if (mState == 0)
        {
            icon->SetCopyMode(false);
            icon->SetDrawableText(mCopyText);
        }
        else
        {
            icon->SetCopyMode(true);
            // Compares the icon's own index, whereas SelectIndex lights icons by their place in
            // the row; the two numberings have to agree.
            icon->SetDrawableText(static_cast<uint64_t>(icon->GetIndex()) == mCurrentIndex ? mCopiedText : mPasteText);
        }
        icon->repaint();
    }
}

// Takes in only the selection flags; positions up to mPartCount are this class's own writes. With
// 6 parts, position 7 is entry 0 (part 1) and position 12 is entry 5; position 13 is past the end
// and ignored. Nothing is redrawn: the flags matter at the next click or paste.
void CopySelector::UpdateViewFromModel(int32_t id)
{
    const auto found = std::find(mParamIds.begin(), mParamIds.end(), id);
    if (found == mParamIds.end() || id == -1)
        return;
    const auto position = static_cast<uint64_t>(found - mParamIds.begin());
    if (position <= mPartCount)
        return;
    const uint64_t bit = position - mPartCount - 1;
    if (bit < mSelection.size())
        mSelection[static_cast<size_t>(bit)] = GetParameterController(id).GetNormalizedValue() > 0.0f;
}

void CopySelector::onSmartComponentDeleted(SmartComponent*)
{
    mIcons.clear();
}

} // namespace Tarvel::JuceTarvelLib
