#pragma once

// A thin strip above a free ziraz roll ("freepianoroll-rangedisplay"): the roll's columns and,
// as a bar, what its selection covers (the selection range and every selected note).
//
// Thread: message thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "core/component/SmartComponent.h"
#include "rest/widgets/zirazroll/FreeZirazRollListener.h"

namespace Tarvel::JuceTarvelLib
{

template <uint32_t Capacity>
class FreeZirazRollRangeDisplay : public DeclarativeUI::SmartComponent, public FreeZirazRollListener<Capacity>
{
public:
    FreeZirazRollRangeDisplay(const std::string& name, std::string rollName, uint32_t trackMaxLength);

    // The "freepianoroll-rangedisplay" element. Errors are Tarvel::CException.
    static std::unique_ptr<FreeZirazRollRangeDisplay> Create(const XmlNode& node, const std::string& name,
                                                             DeclarativeUI::SShared& context);

    void InitAfterAllGUILoaded() override;
    void PaintDrawables(juce::Graphics& g) override;
    void NotesChanged(const FreeZirazRollNoteList& list) override;
    void SelectionRangeChanged(const float range[2]) override;

    // The bar's extent in steps; false when there is none.
    bool GetBar(float& lo, float& hi) const;
    const std::string& GetRollName() const { return m_rollName; }

private:
    std::string m_rollName;
    uint32_t m_trackMax;
    DeclarativeUI::SShared* m_context = nullptr;
    FreeZirazRollNoteList m_notes;
    float m_range[2]{0.0f, 0.0f};
};

extern template class FreeZirazRollRangeDisplay<1024>;

} // namespace Tarvel::JuceTarvelLib
