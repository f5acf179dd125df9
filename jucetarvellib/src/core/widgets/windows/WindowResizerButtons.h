#pragma once

// Toggle buttons that grow the interface's root view while they are on ("windowresizerbutton")
// and the same bound to a parameter, so that the size follows the parameter and is stored
// with it ("windowresizerbuttoncontrolled"). The size change is always relative to the view's
// size at the moment of the toggle.
//
// Thread: the message thread only.

#include <memory>
#include <string>

#include "core/widgets/IWindowResizer.h"
#include "core/widgets/buttons/ButtonControlled.h"

namespace Tarvel::JuceTarvelLib
{

class BasicMidiAssignmentManager;

// "width-resize" and "height-resize" of the node, else of its style (0 when absent).
ResizerAttributes ReadResizerAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);

class WindowResizerButton : public Button,
                            public DeclarativeUI::ISmartComponentListener,
                            public IWindowResizer,
                            public ResizerAttributes
{
public:
    WindowResizerButton(const std::string& name, bool toggleable, const ResizerAttributes& amounts);
    ~WindowResizerButton() override;

    void InitAfterAllGUILoaded() override;
    void onSmartComponentToggleStateChanged(DeclarativeUI::SmartComponent* component) override;
    void ApplyInitialState() override;

    static std::unique_ptr<WindowResizerButton> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                       DeclarativeUI::SShared& context);

protected:
    const ResizerAttributes& GetResizerAttributes() const override { return *this; }
    bool GetResizerToggleState() const override { return GetToggleState(); }
    DeclarativeUI::OpenGLRenderContext* GetResizerRenderContext() const override { return GetRenderContext(); }
};

class WindowResizerButtonControlled : public ButtonControlled,
                                      public DeclarativeUI::ISmartComponentListener,
                                      public IWindowResizer,
                                      public ResizerAttributes
{
public:
    WindowResizerButtonControlled(const std::string& name, bool toggleable,
                                  DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId,
                                  const ResizerAttributes& amounts);
    ~WindowResizerButtonControlled() override;

    void InitAfterAllGUILoaded() override;
    void onSmartComponentToggleStateChanged(DeclarativeUI::SmartComponent* component) override;
    void ApplyInitialState() override;

    static std::unique_ptr<WindowResizerButtonControlled> Create(const rapidxml::xml_node<>& node,
                                                                 const std::string& title,
                                                                 DeclarativeUI::SShared& context,
                                                                 BasicMidiAssignmentManager* midiManager);

protected:
    const ResizerAttributes& GetResizerAttributes() const override { return *this; }
    bool GetResizerToggleState() const override { return GetToggleState(); }
    DeclarativeUI::OpenGLRenderContext* GetResizerRenderContext() const override { return GetRenderContext(); }
};

} // namespace Tarvel::JuceTarvelLib
