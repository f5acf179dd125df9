#pragma once

// The device's current preset: its name (with " *" while unsaved), renamed in place, with the
// "load as" and "save as" drop-down panels and the save button that the description places
// inside it. It loads, saves and renames nothing itself: those are the children's bindings.
//
// Children, by the component's name and a suffix: "_Name" (display), "_EditName" (TextBox),
// "_LoadAs", "_SaveAs", "_Save" (Buttons), "_LoadAsCombo", "_SaveAsCombo" (panels).
// Parameters, by position: modified flag (exactly 0 = saved), editable flag (truncated),
// preset name (text).
//
// Thread: message thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{
class Button;
class TextBox;
} // namespace Tarvel::JuceTarvelLib

namespace Tarvel::Baltaro
{

class BaltaroPresetComponent : public JuceTarvelLib::DeclarativeUI::SmartComponent,
                               public JuceTarvelLib::DeclarativeUI::IViewControlled
{
public:
    static constexpr const char* kAllowedCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-(){}[]&'";
    static constexpr int kMaxNameLength = 12;

    BaltaroPresetComponent(const std::string& name,
                           JuceTarvelLib::DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<int32_t>& paramIds);
    ~BaltaroPresetComponent() override;

    static BaltaroPresetComponent* Create(const rapidxml::xml_node<>& node,
                                          JuceTarvelLib::DeclarativeUI::SShared& context, const std::string& name);

    // Binds the children; throws CException when one is missing or of the wrong class.
    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int32_t id) override;
    // Display, field, panels and save button in line with the state.
    void RefreshView(bool editing);

    using JuceTarvelLib::DeclarativeUI::IViewControlled::RegisterSlotImpl;
    bool RegisterSlotImpl(const std::string& name) override;

    bool IsSaved() const { return saved; }
    int32_t GetEditable() const { return editable; }
    const std::string& GetPresetName() const { return presetName; }

private:
    SmartComponent* nameDisplay = nullptr;
    JuceTarvelLib::TextBox* nameField = nullptr;
    JuceTarvelLib::Button* loadAsButton = nullptr;
    SmartComponent* loadAsPanel = nullptr;
    JuceTarvelLib::Button* saveAsButton = nullptr;
    SmartComponent* saveAsPanel = nullptr;
    JuceTarvelLib::Button* saveButton = nullptr;
    int32_t editable = 0;
    std::string presetName = "Factory";
    bool saved = true;
    bool loadAsShown = false;
    bool saveAsShown = false;
    int32_t modifiedId = -1;
    int32_t editableId = -1;
    int32_t nameId = -1;
    // Edit name, load-as and save-as buttons, load-as and save-as panel entries.
    std::vector<std::unique_ptr<JuceTarvelLib::DeclarativeUI::ISmartComponentListener>> listeners;
};

} // namespace Tarvel::Baltaro
