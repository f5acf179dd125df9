#pragma once

// Copy and paste between numbered parts of a sound ("copyselector") through a row of copy
// icons, one per part. A first click chooses the source and emits "TrigCopy"; the icons switch
// to paste mode; a second click chooses the target and emits "TrigPaste". Whatever copies the
// settings calls "PasteDone" when it is done: the target icons flash, the others hide when so
// configured, and the selector is idle again.
//
// Parameters, N being the part count: 0 the chosen index (discrete); 1..N the icons' lit flags;
// N+1..2N read only, the host's multi-selection (a paste onto a selected part is a paste onto
// every selected part). Shorter lists skip the missing writes; longer ones are ignored past 2N.
//
// Thread: message thread only.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <rapidxml.hpp>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "language/signals/Signals.h"

namespace Tarvel::JuceTarvelLib
{

class CopyIcon;

namespace DeclarativeUI
{
class SShared;
}

class CopySelector : public DeclarativeUI::ISmartComponentListener,
                     public DeclarativeUI::IViewControlled,
                     public DeclarativeUI::Signals,
                     public DeclarativeUI::Slots
{
public:
    // Declaration errors are Tarvel::CException.
    static CopySelector* Create(const rapidxml::xml_node<>& node, const std::string& title,
                                DeclarativeUI::SShared& context);
    CopySelector(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<int32_t>& paramIds, uint64_t partCount, bool showOnCopy);
    ~CopySelector() override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void UpdateViewFromModel(int32_t id) override;

    void SelectIndex(uint64_t index);
    void UpdateIcons();
    void FinishPaste();
    void AddIcon(CopyIcon* icon);
    void SetTexts(const std::string& copy, const std::string& copied, const std::string& paste);

    int32_t GetState() const { return mState; }
    uint64_t GetCurrentIndex() const { return mCurrentIndex; }
    const std::vector<bool>& GetSelection() const { return mSelection; }
    const std::vector<CopyIcon*>& GetIcons() const { return mIcons; }
    const std::string& GetTransactionName() const { return mTransactionName; }

private:
    // Writes parameter position i of the list, when the list has it.
    void WriteAt(size_t position, float value);
    bool Selected(uint64_t part) const;

    std::vector<int32_t> mParamIds;
    uint64_t mCurrentIndex = 0;
    int32_t mState = 0;
    std::vector<CopyIcon*> mIcons;
    std::string mCopyText, mCopiedText, mPasteText;
    uint64_t mPartCount;
    std::vector<bool> mSelection;
    std::string mTransactionName;
    bool mShowOnCopy;
    bool mResetToFirstIndex = true;
    boost::signals2::signal<void()> mCopySignal;
    boost::signals2::signal<void()> mPasteSignal;
};

} // namespace Tarvel::JuceTarvelLib
