#pragma once

// A header cell of the routing screens: a polygon that shows the text of one device parameter
// and, on a click inside its outline, pops up an editing text box at the click point on the
// interface's root; the edit's end hides the box again. The text reaches the parameter through
// the box's own binding.
//
// Thread: message thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "core/binding/IViewControlled.h"
#include "core/widgets/layout/CustomShapedComponent.h"
#include "core/widgets/textbox/TextBoxControlled.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{
class UIBuilder;
}

namespace Tarvel::Baltaro
{

class MatrixHeaderTextBox : public JuceTarvelLib::CustomShapedComponent,
                            public JuceTarvelLib::DeclarativeUI::IViewControlled,
                            public JuceTarvelLib::DeclarativeUI::ISmartComponentListener
{
public:
    // Throws when the outline has too few points (2 open, 3 closed), a point lacks "x" or "y",
    // or the parameter is unknown.
    static MatrixHeaderTextBox* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                       JuceTarvelLib::DeclarativeUI::UIBuilder& builder);

    MatrixHeaderTextBox(const std::string& name, std::vector<juce::Point<float>> points, bool closedShape,
                        JuceTarvelLib::DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId,
                        const JuceTarvelLib::TextBoxAttribute& settings, SmartComponent* root);
    ~MatrixHeaderTextBox() override;

    void UpdateChildrenLayout() override;
    void UpdateViewFromModel(int32_t id) override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentTextEditEnded(SmartComponent* component, bool accepted) override;

    JuceTarvelLib::TextBoxControlled& GetTextBox() { return *m_textBox; }
    juce::Rectangle<int> GetUnscaledTextBoxBounds() const { return m_unscaledBounds; }
    float GetBaseFontHeight() const { return m_baseFontHeight; }

private:
    void SetTextBoxFontHeight(float height);

    SmartComponent* m_root = nullptr;
    std::unique_ptr<JuceTarvelLib::TextBoxControlled> m_textBox;
    juce::Rectangle<int> m_unscaledBounds;
    float m_baseFontHeight = 0.0f;
};

} // namespace Tarvel::Baltaro
