#pragma once

// The parameter controller the widget editor's builder gives each bound widget: it answers from
// the stand-in descriptor of its parameter id (the default descriptor for an id without an
// entry) and writes only to ids that have one.
//
// Thread: message thread only.

#include <utility>

#include "core/binding/IParameterController.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class IViewControlled;
}
struct BasicParameterDescriptor;

class BasicParameterController : public IParameterController
{
public:
    // The builder registers the view with the descriptors table itself.
    BasicParameterController(int32_t paramId, DeclarativeUI::IViewControlled* view);
    // Unregisters the view.
    ~BasicParameterController() override;

    float GetNormalizedValue() const override;
    std::string_view GetTextValue() const override;
    bool IsDiscrete() const override;
    int32_t GetNumValues() const override;
    int32_t GetValueIndex() const override;
    float GetDefaultNormalizedValue() const override;
    const std::string& GetParameterName() const override;
    const std::string& GetDisplayName() const override;
    // The value name with the unit; without value names the bound view's text with the unit.
    void GetValueText(std::string& out) const override;
    // The description.
    const std::string& GetInfoText() const override;
    const std::vector<std::string>& GetValueNames() const override;
    // The data block's size.
    int32_t GetMaxTextLength() const override;
    bool IsTextValue() const override { return HasValueData(); }
    void SetNormalizedValue(float value, bool notify) override;
    // Stores the bytes as the data block.
    void SetValueText(std::string_view text, bool notify) override;
    const MappingTools::PotardMappingHolder& GetMapping() const override;
    bool IsResettable() const override;
    std::string GetUnit() const override;

    // What the stand-in descriptor adds to the controller's interface.
    std::pair<const uint8_t*, uint32_t> GetValueData() const;
    std::string GetValueDataText() const;
    bool HasValueData() const;
    bool HasName() const;
    // The mapped value; the value index of a discrete parameter.
    float GetValue() const;
    std::string GetAuxText() const { return {}; }
    const std::string& GetDescription() const { return GetInfoText(); }
    int32_t GetSecondaryId() const;
    // The block of size bytes (zeros without bytes); size 0 keeps none. Ids without an entry
    // change nothing.
    void SetValueData(const uint8_t* bytes, uint32_t size, bool notify);

    DeclarativeUI::IViewControlled* GetView() const { return m_view; }

private:
    const BasicParameterDescriptor& Descriptor() const;

    DeclarativeUI::IViewControlled* m_view;
    mutable std::string m_dataText;
    mutable bool m_askingView = false;
};

} // namespace Tarvel::JuceTarvelLib
