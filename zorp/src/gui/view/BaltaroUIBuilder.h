#pragma once

// The console's UI builder: widgets bound to the controller's parameters (by name in the
// descriptions), the console's own tags and listener tags, slider tags through the slider
// factory, and the window scaling that resizes "Device View" and the default font with the
// chosen resolution.
//
// Thread: message thread only (building and scaling happen there).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/builder/UIBuilder.h"

namespace Tarvel::Baltaro
{

class IBaltaroWindowHost;
class BaltaroPresetManager;

class BaltaroUIBuilder : public JuceTarvelLib::DeclarativeUI::UIBuilder
{
public:
    using SmartComponent = JuceTarvelLib::DeclarativeUI::SmartComponent;
    using ISmartComponentListener = JuceTarvelLib::DeclarativeUI::ISmartComponentListener;
    using IViewControlled = JuceTarvelLib::DeclarativeUI::IViewControlled;

    static constexpr const char* kDeviceViewName = "Device View";

    BaltaroUIBuilder(SmartComponent* root, BaltaroPresetManager* presetManager);

    // Must be set before parameter-bound widgets are built; not owned.
    void SetController(IBaltaroWindowHost* controller) { m_controller = controller; }
    IBaltaroWindowHost* GetController() const { return m_controller; }

    // A USBParameterController for the id, with view attached to its record; none without a
    // controller.
    JuceTarvelLib::IParameterController* CreateParameterController(int32_t paramId, SmartComponent* component,
                                                                   IViewControlled* view) override;
    // A controller re-targeted by its view follows the new id (its view moves with it).
    void ReleaseParameterController(JuceTarvelLib::IParameterController* controller, int32_t paramId) override;
    // Scales the root's rendering, "Device View" (from its described size) and the default
    // font to the current resolution. A current name that is not listed, an empty list or a
    // name without a usable percentage is logged in "gui" and rescales nothing.
    void UpdateRootCompSize() override;
    SmartComponent* CreateComponent(const XmlNode& node, const std::string& title) override;
    ISmartComponentListener* CreateListener(const XmlNode& node, const std::string& title) override;
    // The registry id of a parameter name; -1 without a controller. An unknown name throws the
    // registry's std::out_of_range.
    int32_t GetParameterId(const std::string& componentName, const std::string& parameterName, bool& found) override;
    bool CreateSlider(SmartComponent*& widget, const XmlNode& node, const std::string& tag) override;

    // "Device View" under the root, searched recursively; null when absent.
    SmartComponent* GetDeviceView();

private:
    IBaltaroWindowHost* m_controller = nullptr;
    // The main view's root size as its description gave it (the reference resolution).
    std::optional<std::pair<int, int>> m_rootDescribedSize;
};

} // namespace Tarvel::Baltaro
