#pragma once

// The preset table of the store's pack page: one row per preset of the pack, in the columns
// Name, Designer, Instrument and Type, under a header whose column buttons choose the order.
//
// Thread: the message thread only.

#include "core/lists/ResultList.h"
#include "core/lists/ResultListHeader.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

class DatabaseRow;

struct StoreResultListRow
{
    std::string presetName;
    std::string packName;
    std::string typeName;
    std::string soundDesigner;
    std::string instrumentName;
    std::string filePath;
    int32_t presetKey = 0;
};

// Column 0 name, 1 designer, 2 instrument, 3 type, 4 pack; empty for any other column.
std::string CellText(const StoreResultListRow& row, int column);

// The fill of one result row of the pack page's preset query: rows of fewer than 17 columns add
// nothing; NULL reads as empty; the instrument name comes from the look-up.
struct StoreRowFill
{
    std::vector<StoreResultListRow>* rows = nullptr;
    std::function<std::string(int32_t instrumentKey)> instrumentName;
};
int FillStoreResultRow(void* fill, const DatabaseRow& row);

class StoreResultList : public ResultList, public SRows<StoreResultListRow>
{
public:
    static constexpr int kColumns = 4;

    StoreResultList(const std::string& name, const ResultListStyle& style);
    ~StoreResultList() override;

    int GetNumRows() const { return GetRowCount(); }
    void RowsChanged() override;
    // The row at an index, the default row outside the rows.
    const StoreResultListRow& RowRecord(int index) const;

    StoreResultListRow defaultRow;
};

class StoreResultListHeader : public ResultListHeader
{
public:
    StoreResultListHeader(const std::string& name, const ResultListStyle& style);
    ~StoreResultListHeader() override;
};

} // namespace Tarvel::JuceTarvelLib
