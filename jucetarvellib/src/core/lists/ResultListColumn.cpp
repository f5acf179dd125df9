/*
 * Places columns side by side using ratios of one shared width, and fills a column with its option
 * titles.
 */
#include "core/lists/ResultListColumn.h"

namespace Tarvel::JuceTarvelLib
{

void LayoutResultListColumns(std::vector<ResultListColumn>& columns, int innerWidth, int startX)
{
    const float w = static_cast<float>(innerWidth);
    int x = startX;
    for (ResultListColumn& column : columns)
    {
        // With innerWidth 200, startX 10, widthRatio 0.5 and insetRatio 0.125, the inset is 25, x
        // 10, width 100, textX 35 and textWidth 75; the next column starts at 110.
        const int inset = static_cast<int>(w * column.insetRatio);
        column.x = x;
        column.width = static_cast<int>(w * column.widthRatio);
        column.textX = x + inset;
        column.textWidth = column.width - inset;
        x += column.width;
    }
}

} // namespace Tarvel::JuceTarvelLib

namespace Tarvel::JuceTarvelLib
{

void ResultListColumn::SetTitles(const std::vector<std::string>& titles)
{
    options = titles;
    if (!titles.empty())
    {
        optionIndex = 0;
        title = titles.front();
    }
}

void SetColumnOptions(ResultListColumn& column, const std::vector<std::string>& options)
{
    column.SetTitles(options);
}

} // namespace Tarvel::JuceTarvelLib
