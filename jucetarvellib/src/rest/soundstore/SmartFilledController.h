#pragma once

// The controller of name lists filled from the database: it keeps the names of its last query
// and a selection, fills every list it controls with them, and builds the condition that keeps
// rows whose column holds one of the selected names. Values travel as bound parameters.
//
// Thread: the message thread only.

#include "rest/presetbrowser/db/DatabaseConnection.h"

#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

class SimpleFilledComponent;

class SmartFilledController
{
public:
    SmartFilledController() = default;
    virtual ~SmartFilledController() = default;
    SmartFilledController(const SmartFilledController&) = delete;
    SmartFilledController& operator=(const SmartFilledController&) = delete;

    // Adds a list once and fills it with the current names.
    void AddControlledList(SimpleFilledComponent* list);
    void RemoveControlledList(SimpleFilledComponent* list);
    const std::vector<SimpleFilledComponent*>& ControlledLists() const { return controlledLists; }

    // Clears the names, runs the query and takes the first column of each row; with keep
    // selection, selected names that are gone are dropped (else the selection is cleared). An
    // empty query changes nothing.
    void RunNamesQuery(const std::string& query, const SqlValues& values, bool keepSelection);
    void SetSelectedItems(const std::vector<std::string>& names, bool notify);
    const std::vector<std::string>& Names() const { return names; }
    const std::vector<std::string>& SelectedItems() const { return selected; }
    bool HasSelection() const { return CountSelection() > 0; }
    virtual size_t CountSelection() const { return selected.size(); }

    // "(COLUMN = ? SEPARATOR COLUMN = ?)" over the selection, values appended, joins that it
    // needs; empty without a selection or a condition column.
    virtual std::string BuildSelectionCondition(const std::string& separator, std::string& joins, SqlValues& values);
    // The list query of this controller; the base has none.
    virtual std::string BuildListQuery(const std::string& condition, const std::string& alias,
                                       const std::string& extraColumns, const std::string& prefix)
    {
        (void)condition, (void)alias, (void)extraColumns, (void)prefix;
        return {};
    }

    DatabaseConnection* connection = nullptr;
    // The column compared with the selected names, and the joins that make it reachable.
    std::string conditionColumn;
    std::string conditionJoins;

protected:
    void FillLists();

    std::vector<SimpleFilledComponent*> controlledLists;
    std::vector<std::string> names;
    std::vector<std::string> selected;
};

} // namespace Tarvel::JuceTarvelLib
