#pragma once

// The parameter controller of every widget bound to a parameter of the console: it reads the
// registry record on each call (nothing is cached, so a read always reflects the registry) and
// sends each change through the parameter routing, which takes it to the device or to the
// application's own handling.
//
// Thread: message thread only, like the registry and the widgets.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "Controller/IParameterObserver.h"
#include "core/binding/IParameterController.h"
#include "math/mapping/PotardMappingHolder.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{
class IViewControlled;
}

namespace Tarvel::Baltaro
{

class IParameterRouting;
struct USBParameter;

class USBParameterController : public JuceTarvelLib::IParameterController, public IParameterObserver
{
public:
    using IViewControlled = JuceTarvelLib::DeclarativeUI::IViewControlled;

    // With a listener, the controller observes the parameter's record, so that every notified
    // change reaches the listener's UpdateViewFromModel. A failed attach is logged, never thrown.
    USBParameterController(uint32_t paramId, IParameterRouting* routing, IViewControlled* listener);
    // Stops observing the record and ends the gestures it began; never throws.
    ~USBParameterController() override;

    // Readers: a parameter id the registry does not hold throws std::out_of_range.
    float GetNormalizedValue() const override;
    // The current value's bytes, as stored (not necessarily terminated).
    std::string_view GetTextValue() const override;
    bool IsDiscrete() const override;
    int32_t GetNumValues() const override;
    int32_t GetValueIndex() const override;
    float GetDefaultNormalizedValue() const override;
    const std::string& GetParameterName() const override;
    const std::string& GetDisplayName() const override;
    // A value name, a number in the mapping's precision, a level in dB for the known level
    // parameters, else the bound view's six-decimal value, a blank and the unit.
    void GetValueText(std::string& out) const override;
    const std::string& GetInfoText() const override;
    const std::vector<std::string>& GetValueNames() const override;
    // The record's data size (the largest length of a text value).
    int32_t GetMaxTextLength() const override;
    // The current value is not a number.
    bool IsTextValue() const override;
    const MappingTools::PotardMappingHolder& GetMapping() const override;
    bool IsResettable() const override;
    std::string GetUnit() const override;

    // Writers: the registry first (which notifies the observers when asked), then the
    // application controller's routing, which runs even when the registry refused the value.
    void SetNormalizedValue(float value, bool notify) override;
    void SetValueText(std::string_view text, bool notify) override;
    // A control's gesture on the parameter (a drag, from press to release), carried to the
    // routing (IParameterRouting::BeginGesture), so that its moves are one change of the user's
    // with a last write at its end. A gesture the control never ends ends with the controller.
    bool BeginGesture() override;
    bool EndGesture() override;

    // The record has a name.
    bool HasName() const;
    // The value index of a discrete parameter, else the mapped value.
    float GetValue() const;
    // The current value up to its first zero byte.
    std::string GetText() const;
    const std::string& GetAlternateName() const { return GetParameterName(); }

    // Whether the change being notified is a value the unit reported rather than a change
    // made in the console (ParameterSet::DeviceReport).
    bool IsDeviceReport() const;

    // The registry's notice of a change of the record: the listener reads it again.
    void OnParameterChanged(uint32_t parameterId) override;
    // Attaches the controller to the record's views, or takes it off them.
    void SetNotifying(bool notifying) override;
    // Attached, the record skips the controller for the values below the level.
    void SetNotifyingAtOrAbove(float level) override;
    // Binds the controller to another record: taken off the old record's views and, unless it
    // is paused (SetNotifying), attached to the new one's at its level.
    void BindToRecord(int32_t paramId);

    IParameterRouting* GetRouting() const { return m_routing; }
    IViewControlled* GetListener() const { return m_listener; }

    // The level text of a normalised value over minimumDb..maximumDb: one decimal and " dB",
    // or "-inf" at and below the floor (the minimum plus 8/256 dB), unless the minimum is 0.
    static std::string FormatLevelText(float normalised, float minimumDb, float maximumDb);

private:
    const USBParameter& Record() const;
    void Attach(bool attach);

    IParameterRouting* m_routing;
    IViewControlled* m_listener;
    bool m_notifying = true;
    // The level from which the record tells the controller of values (every change: lowest).
    float m_notifiedFrom = std::numeric_limits<float>::lowest();
    // The parameters of the gestures begun and not ended yet.
    std::vector<uint32_t> m_openGestures;
};

// The display text of a mapped value by the holder's precisions: mode 0 the display precision,
// mode 1 the fine precision, mode 2 the fine precision with its extra digits dropped when they
// are all zeros (display precision 1, fine 3: 1.5 gives "1.5", 1.25 gives "1.250").
std::string FormatMappedValue(const MappingTools::PotardMappingHolder& holder, float value, int32_t mode);

} // namespace Tarvel::Baltaro
