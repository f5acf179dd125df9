#pragma once

// The channel-group panel ("group-modifier"): an Edit button, a Clear button and one button
// per group, its children named after it ("<name>_Edit", "<name>_Clear", "<name>_Group"
// followed by one character). It changes no parameter: it switches its group buttons between
// off (0), edit (1) and clear (2) and emits signals the description connects.
//
// Signals: "EditModeChanged" (1 entering edit, else 0), "ClearGroupInt" (group index),
// "CurrentGroupNumberChanged" (group index), "RefreshEmptyness" (never emitted here).
//
// Thread: message thread only.

#include <memory>
#include <string>
#include <vector>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{
class IButton;
}

namespace Tarvel::Baltaro
{

class GroupModifier : public JuceTarvelLib::DeclarativeUI::SmartComponent,
                      public JuceTarvelLib::DeclarativeUI::ISmartComponentListener
{
public:
    explicit GroupModifier(const std::string& name);
    ~GroupModifier() override;

    // Finds its buttons among its children. Throws CException for a child of its name with
    // another suffix ("Invalid GroupModifier children") and for a missing Edit, Clear or group
    // button; then enters the off mode.
    void UpdateAfterChildrenLoading() override;
    void onSmartComponentClicked(JuceTarvelLib::DeclarativeUI::SmartComponent* component,
                                 const juce::MouseEvent& e) override;
    void SetEditMode(int mode);

    int GetMode() const { return m_mode; }
    const std::vector<JuceTarvelLib::IButton*>& GetGroupButtons() const { return m_groups; }
    JuceTarvelLib::IButton* GetEditButton() const { return m_edit; }
    JuceTarvelLib::IButton* GetClearButton() const { return m_clear; }

private:
    struct OwnSignals;

    void SetGroupButtons(bool off, bool enabled, bool monostable);

    int m_mode = 0;
    std::vector<JuceTarvelLib::IButton*> m_groups;
    JuceTarvelLib::IButton* m_edit = nullptr;
    JuceTarvelLib::IButton* m_clear = nullptr;
    std::unique_ptr<OwnSignals> m_signals;
};

} // namespace Tarvel::Baltaro
