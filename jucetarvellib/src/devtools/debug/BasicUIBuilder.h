#pragma once

// The widget editor's own builder: stand-in parameters (the stand-in descriptors table) over the
// stand-in preset manager, so that the editor's interface and previews build without an
// instrument behind them.
//
// Thread: the message thread only.

#include "core/builder/UIBuilder.h"

namespace Tarvel::JuceTarvelLib
{

class BasicUIBuilder : public DeclarativeUI::UIBuilder
{
public:
    explicit BasicUIBuilder(DeclarativeUI::SmartComponent* root);
    // Releases the stand-in preset manager (the next editor makes a new one); the MIDI manager
    // is shared with the product's builder and stays.
    ~BasicUIBuilder() override;

    IParameterController* CreateParameterController(int32_t paramId, DeclarativeUI::SmartComponent* component,
                                                    DeclarativeUI::IViewControlled* view) override;
    void ReleaseParameterController(IParameterController* controller, int32_t newId) override;
    // The id of the first parameter of that name; the default entry's id for its name.
    // Errors (Tarvel::CException): "Param not found: " and the text.
    int32_t GetParameterId(const std::string& componentName, const std::string& parameterName, bool& internal) override;
    void LogParameters() const;
};

} // namespace Tarvel::JuceTarvelLib
