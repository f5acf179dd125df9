#pragma once

// One column of a result list and of its header, the layout of the columns over a width, and
// the rows model the lists draw.

#include <cstdint>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SmartComponent;
}
class Button;

// Threads: message thread, as the list that shows them.
struct ResultListColumn
{
    Button* sortButton = nullptr;                             // header only
    Button* selectionButton = nullptr;                        // header only: opens the option menu
    DeclarativeUI::SmartComponent* headerComponent = nullptr; // header only: shows the title
    bool sortUp = false;
    int64_t optionIndex = 0;
    std::string title;
    std::vector<std::string> options;
    float widthRatio = 0; // of the inner width
    float insetRatio = 0; // text inset, of the inner width
    int justification = 33;
    int width = 0;
    int x = 0;
    int textX = 0;
    int textWidth = 0;

    // Replaces the titles (the options); a non-empty list makes its first title current, an
    // empty one keeps the current title and index.
    void SetTitles(const std::vector<std::string>& titles);
};

// x starts at startX and advances by each width; width = int(W * widthRatio); text x = x +
// int(W * insetRatio); text width = width - int(W * insetRatio); int() truncates toward zero.
void LayoutResultListColumns(std::vector<ResultListColumn>& columns, int innerWidth, int startX);

// Replaces the options; a non-empty list selects its first option as the title.
void SetColumnOptions(ResultListColumn& column, const std::vector<std::string>& options);

// The rows a result list draws. Each concrete list is its own rows model.
class ISRows
{
public:
    virtual ~ISRows() = default;
    virtual int GetRowCount() const = 0;
    // Empty for a row outside [0, row count).
    virtual std::string GetCellText(int row, int column) const = 0;
    virtual void RowsChanged() = 0;
};

// Rows held in a vector of the concrete list's records; CellText(record, column), found by
// argument-dependent look-up, gives a cell's text.
template <class Row>
class SRows : public ISRows
{
public:
    int GetRowCount() const override { return static_cast<int>(rows.size()); }
    std::string GetCellText(int row, int column) const override
    {
        if (row < 0 || row >= GetRowCount())
            return {};
        return CellText(rows[static_cast<size_t>(row)], column);
    }

    std::vector<Row> rows;
};

} // namespace Tarvel::JuceTarvelLib
