#pragma once

// Keeps target parameters in step with a source parameter. In block mode the source is a data
// parameter whose bytes are cut into consecutive blocks, each written into one target (and,
// when asked, rebuilt from the targets when one of them changes). In forward mode the source's
// value (normalised, or its index plus an offset) is copied into one target, optionally only
// while the target holds a given value.
//
// Thread: message thread only; the busy flag guards against the notifications of its own
// writes, not against other threads.

#include <cstdint>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

struct DataBlock
{
    // -1 for a block that is skipped.
    int32_t targetId = -1;
    int32_t size = 0;
};

class DataDispatcher : public DeclarativeUI::IViewControlled, public DeclarativeUI::ISmartComponentListener
{
public:
    struct Declaration
    {
        int32_t sourceId = -1;
        bool hasBlocks = false;
        std::vector<DataBlock> blocks;
        std::vector<uint8_t> checks;
        float ifDestEquals = -1.0f;
        float destOffset = 0.0f;
    };

    DataDispatcher(DeclarativeUI::IParameterControllerGenerator* generator, const std::string& name,
                   Declaration declaration);
    ~DataDispatcher() override;

    // The dispatcher of a "data_dispatcher" element. Throws Tarvel::CException on declaration
    // errors.
    static DataDispatcher* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                  DeclarativeUI::SShared& context);

    void UpdateViewFromModel(int32_t id) override;
    // A target changed: rebuilds the source's bytes when asked to.
    void UpdateViewWhenChildrenChange(int32_t id);

    void SetBuildWhenChildrenChanged(bool on) { m_buildWhenChildrenChanged = on; }
    const Declaration& GetDeclaration() const { return m_declaration; }

private:
    void DispatchBlocks();
    void Forward();

    Declaration m_declaration;
    bool m_buildWhenChildrenChanged = false;
    bool m_busy = false;
};

} // namespace Tarvel::JuceTarvelLib
