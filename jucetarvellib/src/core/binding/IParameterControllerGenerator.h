#pragma once

// The factory of parameter controllers a bound view asks for its parameters: the builder
// that built the view, in practice. Views never create controllers themselves.

#include <cstdint>

#include "core/binding/IParameterController.h"

namespace Tarvel::JuceTarvelLib
{
class IPresetManager;
}

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

class SmartComponent;
class IViewControlled;

// Threads: message thread, where the builder binds the widgets.
class IParameterControllerGenerator
{
public:
    virtual ~IParameterControllerGenerator() = default;

    // A new controller owned by the caller, bound to paramId, with view (when given)
    // registered for its notifications.
    virtual IParameterController* CreateParameterController(int32_t paramId, SmartComponent* component,
                                                            IViewControlled* view) = 0;
    // Re-targets an existing controller to paramId, or with -1 lets it go before its view
    // deletes it.
    virtual void ReleaseParameterController(IParameterController* controller, int32_t paramId) = 0;
    // The program's preset manager, for the actions that ask it about loading and undo; none by
    // default.
    virtual IPresetManager* GetPresetManager() const { return nullptr; }
};

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
