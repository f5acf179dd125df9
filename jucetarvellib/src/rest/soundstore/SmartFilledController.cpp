#include "rest/soundstore/SmartFilledController.h"

#include "rest/presetbrowser/filters/SimpleFilledComponent.h"

#include <algorithm>

namespace Tarvel::JuceTarvelLib
{

namespace
{
int CollectFirstColumn(void* user, const DatabaseRow& row)
{
    if (row.Columns() > 0 && !row.IsNull(0))
        static_cast<std::vector<std::string>*>(user)->emplace_back(row.Text(0));
    return 0;
}
} // namespace

void SmartFilledController::AddControlledList(SimpleFilledComponent* list)
{
    if (list == nullptr || std::find(controlledLists.begin(), controlledLists.end(), list) != controlledLists.end())
        return;
    controlledLists.push_back(list);
    list->SetItems(names, false, true);
    list->SelectItems(selected, false);
}

void SmartFilledController::RemoveControlledList(SimpleFilledComponent* list)
{
    controlledLists.erase(std::remove(controlledLists.begin(), controlledLists.end(), list), controlledLists.end());
}

void SmartFilledController::RunNamesQuery(const std::string& query, const SqlValues& values, bool keepSelection)
{
    // A list without a query of its own keeps what it lists.
    if (query.empty())
        return;
    names.clear();
    if (connection != nullptr)
        connection->Execute(query, values, &CollectFirstColumn, &names);
    if (keepSelection)
        selected.erase(std::remove_if(selected.begin(), selected.end(),
                                      [this](const std::string& name) {
                                          return std::find(names.begin(), names.end(), name) == names.end();
                                      }),
                       selected.end());
    else
        selected.clear();
    FillLists();
}

void SmartFilledController::SetSelectedItems(const std::vector<std::string>& picked, bool notify)
{
    selected = picked;
    for (SimpleFilledComponent* list : controlledLists)
        list->SelectItems(selected, notify);
}

std::string SmartFilledController::BuildSelectionCondition(const std::string& separator, std::string& joins,
                                                           SqlValues& values)
{
    if (selected.empty() || conditionColumn.empty())
        return {};
    std::string condition = "(";
    for (size_t i = 0; i < selected.size(); ++i)
    {
        condition += (i == 0 ? "" : separator) + conditionColumn + " = ?";
        values.emplace_back(selected[i]);
    }
    joins += conditionJoins;
    return condition + ")";
}

void SmartFilledController::FillLists()
{
    for (SimpleFilledComponent* list : controlledLists)
    {
        list->SetItems(names, false, true);
        list->SelectItems(selected, false);
    }
}

} // namespace Tarvel::JuceTarvelLib
