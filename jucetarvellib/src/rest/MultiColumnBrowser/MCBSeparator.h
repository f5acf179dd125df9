#pragma once

// The line between the rows of a multi-column browser's column: declared in the browser as a
// template (tag "MCBItemseparator"), cloned by the columns after each row and placed from the
// row number, the row height, the item width and the number of items per line. A vertical
// separator stands between two cells of one line, a horizontal one below a line.
//
// Thread: the message thread only.

#include <cstdint>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class MCBSeparator : public DeclarativeUI::SmartComponent
{
public:
    MCBSeparator(const std::string& name, DeclarativeUI::SShared* context);
    ~MCBSeparator() override;

    static MCBSeparator* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                DeclarativeUI::SShared& context);
    void ReadAttributes(const rapidxml::xml_node<>& node);

    // A new separator named "tmp" with this one's attributes and orientation, row 0.
    std::unique_ptr<MCBSeparator> Clone() const;
    // Copies the template's look, names the clone after it (and the row unless it is -1) and
    // places it.
    void InitFromTemplate(const MCBSeparator& separatorTemplate, int64_t row, int rowHeight, int itemWidth,
                          int64_t itemsPerLine);
    void Place(const MCBSeparator& separatorTemplate, int rowHeight, int itemWidth, int64_t itemsPerLine);

    const std::vector<std::string>& GetListNames() const { return m_listNames; }
    int64_t GetRow() const { return m_row; }
    void SetRow(int64_t row) { m_row = row; }
    bool IsVertical() const { return m_isVertical; }
    void SetVertical(bool on) { m_isVertical = on; }

private:
    std::vector<std::string> m_listNames;
    int64_t m_row = 0;
    bool m_isVertical = false;
    DeclarativeUI::SShared* m_context;
};

} // namespace Tarvel::JuceTarvelLib
