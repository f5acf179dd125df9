#pragma once

// The controller of the store's pack lists: builds and runs the list query of its table, keeps
// the product ids and icons folder of the packs it listed, and passes a pack's state changes to
// every pack list that shows the pack.
//
// Thread: the message thread only.

#include "rest/soundstore/SmartFilledController.h"

#include <cstdint>
#include <map>
#include <string>

namespace Tarvel::JuceTarvelLib
{

class SoundStoreController;

class PurchasablePacksController : public SmartFilledController
{
public:
    // The list query: prefix, the names of table T as alias A with the extra columns, the genre
    // joins, the condition (which carries its own WHERE), the equality filter, and the order
    // (the order prefix, then the newest packs first). The first argument is not used.
    std::string BuildListQuery(const std::string& unused, const std::string& condition, const std::string& alias,
                               const std::string& extraColumns, const std::string& prefix) const;
    std::string BuildListQuery(const std::string& condition, const std::string& alias, const std::string& extraColumns,
                               const std::string& prefix) override
    {
        return BuildListQuery({}, condition, alias, extraColumns, prefix);
    }
    // Reads the listed packs' product ids and icons folder, then runs the query as the lists'
    // names query. The values are the query's bound parameters.
    void RunListQuery(const std::string& query, const SqlValues& values, bool keepSelection);

    void SetPackActionState(const std::string& packName, int32_t state);
    void ResetPackProgress(const std::string& packName);
    void UpdatePackDownloadButtons(const std::string& packName);

    std::string tableName = "Purchasable_Packs";
    std::string filterColumn;
    std::string filterValue; // SQL text of our own, written into the query as it is
    SoundStoreController* storeController = nullptr;
    std::string orderPrefix;
    std::map<std::string, int32_t> packProductIds;
    std::string iconsFolder;
};

} // namespace Tarvel::JuceTarvelLib
