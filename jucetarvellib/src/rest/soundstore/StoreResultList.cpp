/*
 * Turns database rows into list rows and sets up the columns that the list and its header share. A
 * query hands its rows one by one to FillStoreResultRow, which appends them to the vector named in
 * a StoreRowFill; once the rows have changed, RowsChanged lays the list out again and reports the
 * change. Both constructors take their columns from MakeColumns, so cells and header buttons get
 * the same ratios.
 */
#include "rest/soundstore/StoreResultList.h"

#include "rest/presetbrowser/db/DatabaseConnection.h"

#include <charconv>

namespace Tarvel::JuceTarvelLib
{

namespace
{

struct ColumnSetting
{
    const char* title;
    float widthRatio;
    float insetRatio;
};

// The four width ratios add up to 1 (0.28 + 3 * 0.24), so widening one column means narrowing
// another.
constexpr ColumnSetting kColumnSettings[StoreResultList::kColumns] = {
    {"Name", 0.28f, 0.005f}, {"Designer", 0.24f, 0.0f}, {"Instrument", 0.24f, 0.0f}, {"Type", 0.24f, 0.0f}};

std::vector<ResultListColumn> MakeColumns(bool withTitles)
{
    std::vector<ResultListColumn> columns(StoreResultList::kColumns);
    for (size_t i = 0; i < columns.size(); ++i)
    {
        columns[i].widthRatio = kColumnSettings[i].widthRatio;
        columns[i].insetRatio = kColumnSettings[i].insetRatio;
        columns[i].justification = juce::Justification::centredLeft;
        if (withTitles)
            columns[i].title = kColumnSettings[i].title;
    }
    return columns;
}

// Leading blanks and a sign, then digits up to the first other character; 0 without a digit.
int32_t StoreResultListLeadingInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    // Stopping once value reaches INT32_MAX keeps the 64-bit sum from overflowing, however many
    // digits follow: "99999999999" stops after ten digits at 9999999999 and is clamped to
    // 2147483647. The lowest result is therefore -2147483647.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < INT32_MAX; ++i)
        value = value * 10 + (text[i] - '0');
    value = std::min<int64_t>(value, INT32_MAX);
    return static_cast<int32_t>(negative ? -value : value);
}

} // namespace

std::string CellText(const StoreResultListRow& row, int column)
{
    switch (column)
    {
    case 0:
        return row.presetName;
    case 1:
        return row.soundDesigner;
    case 2:
        return row.instrumentName;
    case 3:
        return row.typeName;
    case 4:
        return row.packName;
    default:
        return {};
    }
}

int FillStoreResultRow(void* user, const DatabaseRow& row)
{
    auto& fill = *static_cast<StoreRowFill*>(user);
    if (row.Columns() < 17 || fill.rows == nullptr)
        return 0;
    const auto text = [&row](int column) { return std::string(row.Text(column)); };
    StoreResultListRow made;
    made.presetName = text(1);
    made.typeName = text(2);
    made.packName = text(3);
    made.presetKey = StoreResultListLeadingInt(row.Text(4));
    made.filePath = text(5);
    made.soundDesigner = text(6);
    // Column 11 holds the key for the look-up; without a look-up the instrument name stays empty.
    if (fill.instrumentName)
        made.instrumentName = fill.instrumentName(StoreResultListLeadingInt(row.Text(11)));
    fill.rows->push_back(std::move(made));
    return 0;
}

StoreResultList::StoreResultList(const std::string& name, const ResultListStyle& style)
    : ResultList(name, style, this)
{
    GetColumns() = MakeColumns(false);
    SetMultiSelect(false);
    SetDeleteKeyEnabled(false);
}

StoreResultList::~StoreResultList() = default;

const StoreResultListRow& StoreResultList::RowRecord(int index) const
{
    // Gives a reference, not a copy, so it must not be kept across a change of the rows.
    return index >= 0 && index < GetRowCount() ? rows[static_cast<size_t>(index)] : defaultRow;
}

void StoreResultList::RowsChanged()
{
    JUCE_ASSERT_MESSAGE_THREAD
    ClearHoveredRow();
    // Auto-scroll is held off only while the children are laid out. The change is reported last,
    // so receivers meet the new layout.
    SetNoAutoScroll(true);
    UpdateChildrenLayout();
    SetNoAutoScroll(false);
    repaint();
    EmitListChanged();
}

StoreResultListHeader::StoreResultListHeader(const std::string& name, const ResultListStyle& style)
    : ResultListHeader(name, style)
{
    std::vector<ResultListColumn> columns = MakeColumns(true);
    // The header carries one column more than the list, untitled and placed after the four shared
    // ones.
    ResultListColumn fifth;
    fifth.widthRatio = 0.5f;
    columns.push_back(fifth);
    GetColumns() = columns;
}

StoreResultListHeader::~StoreResultListHeader() = default;

} // namespace Tarvel::JuceTarvelLib
