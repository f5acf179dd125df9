#pragma once

// One column of a result list and of its header, and the layout of the columns over a width.

#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SmartComponent;
}
class Button;

struct ResultListColumn
{
    Button* sortButton = nullptr;                        // header only
    DeclarativeUI::SmartComponent* headerComponent = nullptr; // header only
    std::string title;
    std::vector<std::string> options;
    float widthRatio = 0;  // of the inner width
    float insetRatio = 0;  // text inset, of the inner width
    int justification = 33;
    int width = 0;
    int x = 0;
    int textX = 0;
    int textWidth = 0;
};

// x starts at startX and advances by each width; width = int(W * widthRatio); text x = x +
// int(W * insetRatio); text width = width - int(W * insetRatio); int() truncates toward zero.
void LayoutResultListColumns(std::vector<ResultListColumn>& columns, int innerWidth, int startX);

} // namespace Tarvel::JuceTarvelLib
