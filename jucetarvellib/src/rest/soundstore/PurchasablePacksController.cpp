/*
 * Builds the SQL for a list of packs, runs it, and forwards a pack's state changes to the tiles
 * that show it. A run refills the id map through a row callback, then hands the same query and
 * values to the names query. State changes walk the controlled lists and skip those that are not a
 * PurchasablePacksFilter.
 */
#include "rest/soundstore/PurchasablePacksController.h"

#include "rest/soundstore/PurchasablePacksFilter.h"

#include <charconv>

namespace Tarvel::JuceTarvelLib
{

namespace
{
// The database calls this through a plain function pointer, so the controller comes back as the
// untyped user argument. The columns are name, product id and icons folder, in the order
// RunListQuery selects them.
int ReadPackRow(void* user, const DatabaseRow& row)
{
    auto& controller = *static_cast<PurchasablePacksController*>(user);
    if (row.Columns() < 3)
        return 0;
    if (!row.IsNull(0) && !row.IsNull(1))
    {
        const std::string_view id = row.Text(1);
        int32_t value = 0;
        // The text "42" gives 42, and text that does not start with a number leaves 0. The emplace
        // below keeps the first id when a name repeats.
        std::from_chars(id.data(), id.data() + id.size(), value);
        controller.packProductIds.emplace(std::string(row.Text(0)), value);
    }
    if (!row.IsNull(2))
        controller.iconsFolder = std::string(row.Text(2));
    return 0;
}

// Acts on at most one item per list, but goes through all the lists, since several can show the
// same pack.
template <class Action>
void ForFirstPackItem(const std::vector<SimpleFilledComponent*>& lists, const std::string& packName, Action action)
{
    for (SimpleFilledComponent* list : lists)
        if (auto* filter = dynamic_cast<PurchasablePacksFilter*>(list))
            if (EditableButton* item = filter->FindPackItem(packName))
                action(*filter, *item);
}
} // namespace

std::string PurchasablePacksController::BuildListQuery(const std::string&, const std::string& condition,
                                                       const std::string& alias, const std::string& extraColumns,
                                                       const std::string& prefix) const
{
    std::string sql =
        prefix + "SELECT DISTINCT " + alias + ".name " + extraColumns + " FROM " + tableName + " " + alias;
    // Left joins keep packs that have no subgenre. A pack with three subgenres comes out of the
    // joins as three rows, which DISTINCT folds together when the selected columns agree.
    sql += " LEFT JOIN Purchasable_Packs_SubGenres ppg ON ppg.product_id = " + alias + ".product_id ";
    sql += "LEFT JOIN Subgenres sg ON sg.key_id = ppg.subgenre_id ";
    sql += "LEFT JOIN Genres g ON g.key_id = sg.genre_id ";
    bool conditioned = false;
    if (!condition.empty())
    {
        sql += " " + condition;
        conditioned = true;
    }
    // With alias p, column "product_id" and value "7" this adds " AND p.product_id = 7" after a
    // condition, or " WHERE p.product_id = 7" without one.
    if (!filterColumn.empty())
    {
        sql += std::string(conditioned ? " AND " : " WHERE ") + alias + "." + filterColumn + " = " + filterValue;
        conditioned = true;
    }
    sql += " ORDER BY ";
    if (!orderPrefix.empty())
        sql += orderPrefix + ", ";
    return sql + "date(" + alias + ".issued_on) DESC";
}

void PurchasablePacksController::RunListQuery(const std::string& query, const SqlValues& values, bool keepSelection)
{
    // Clearing must come first, because ReadPackRow does not overwrite an id already in the map.
    packProductIds.clear();
    if (connection != nullptr)
        connection->Execute(
            "SELECT DISTINCT p.name, p.product_id, p.icons_folder FROM Purchasable_Packs p LEFT JOIN (" + query +
                ") AS r ON r.name = p.name",
            values, &ReadPackRow, this);
    RunNamesQuery(query, values, keepSelection);
}

void PurchasablePacksController::SetPackActionState(const std::string& packName, int32_t state)
{
    // Lists without an action template have no action buttons to update.
    ForFirstPackItem(controlledLists, packName, [state](PurchasablePacksFilter& filter, EditableButton& item) {
        if (filter.actionTemplate != nullptr)
            filter.SetItemActionState(item, state);
    });
}

void PurchasablePacksController::ResetPackProgress(const std::string& packName)
{
    for (SimpleFilledComponent* list : controlledLists)
        if (auto* filter = dynamic_cast<PurchasablePacksFilter*>(list))
            filter->ResetItemProgress(packName);
}

void PurchasablePacksController::UpdatePackDownloadButtons(const std::string& packName)
{
    ForFirstPackItem(controlledLists, packName,
                     [](PurchasablePacksFilter& filter, EditableButton& item) { filter.UpdateDownloadButtons(item); });
}

} // namespace Tarvel::JuceTarvelLib
