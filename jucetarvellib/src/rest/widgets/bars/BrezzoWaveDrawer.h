#pragma once

// A row of drawbar sliders drawn as images, one per parameter: a slider's height shows its
// value (top 1, bottom 0) and a lower slider sits up to 1.5 % further right, as seen in
// perspective. Pressing and dragging over the row gives the nearest slider the pointer's
// height; with Ctrl the first slider grabbed stays selected. A double click resets the slider
// under the pointer (with Shift, all of them) to its default.
//
// Thread: the message thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class BrezzoWaveDrawer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    BrezzoWaveDrawer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<int32_t>& ids, const std::string& image, int sliderCount);

    // The "brezzo-wavedrawer" element. Errors are Tarvel::CException.
    static std::unique_ptr<BrezzoWaveDrawer> Create(const XmlNode& node, const std::string& name,
                                                    DeclarativeUI::SShared& context,
                                                    DeclarativeUI::IParameterControllerGenerator* generator);

    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void UpdateViewFromModel(int32_t id) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    // The index of the slider nearest to the pointer.
    int SliderUnderMouse(float mx, float my) const;
    bool IsUnbound() const { return m_unbound; }
    int GetHeldSlider() const { return m_heldSlider; }
    DeclarativeUI::SmartComponent* GetSlider(int index) const;
    int GetSliderX(int index) const;

private:
    void PlaceSlider(int32_t key);
    int ChooseSlider(float mx, float my);
    void SetFromMouse(const juce::MouseEvent& e);
    float Scale() const;

    std::vector<int32_t> m_keys;
    int m_sliderCount;
    bool m_ready = false;
    bool m_unbound;
    int m_loadWidth = 0;
    std::string m_image;
    std::map<int32_t, DeclarativeUI::SmartComponent*> m_sliders;
    std::map<int32_t, int> m_sliderX;
    int m_heldSlider = -1;
};

} // namespace Tarvel::JuceTarvelLib
