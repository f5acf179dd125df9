/*
 * Row callbacks that copy column texts out of a running query into the target passed as user data.
 */
#include "QueryCollectors.h"

#include "DecimalText.h"

#include <algorithm>
#include <cstdint>

namespace Tarvel::JuceTarvelLib
{

int CollectSingleText(void* user, const DatabaseRow& row)
{
    if (row.Columns() == 1 && !row.IsNull(0))
        *static_cast<std::string*>(user) = std::string(row.Text(0));
    return 0;
}

int CollectSingleUnsigned(void* user, const DatabaseRow& row)
{
    if (row.Columns() == 1 && !row.IsNull(0))
        *static_cast<uint64_t*>(user) = DecimalToUnsigned32(row.Text(0));
    return 0;
}

int CollectColumnTexts(void* user, const DatabaseRow& row)
{
    auto& target = *static_cast<ColumnTexts*>(user);
    if (row.Columns() < 1)
        return 0;
    // The limit is written back through the pointer, so later rows, and later queries with the
    // same target, keep it until the caller makes it negative again.
    if (*target.limit < 0)
        *target.limit = row.Columns();
    const int columns = std::min(*target.limit, row.Columns());
    for (int column = 0; column < columns; ++column)
        if (!row.IsNull(column))
            target.texts->emplace_back(row.Text(column));
    return 0;
}

} // namespace Tarvel::JuceTarvelLib
