#pragma once

// A bound view over a fixed set of named parameter roles ("Level", "Pan", ...): the ids the
// description gives by role name are put into the widget's own role order, with -1 for the
// roles it does not give, so that entry i always stands for role i.

#include <cstdint>
#include <string>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/binding/ParametersAttributes.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

// What a widget binds: its role names in its own order, and the names and ids the
// description gave (the i-th id belongs to the i-th name).
// Threads: message thread, where the builder binds the widgets.
struct ParamListSpec
{
    ParamListSpec() = default;
    // Takes the ids and names of the attributes; the rest of the record is dropped.
    explicit ParamListSpec(ParametersAttributes attributes);

    // A copy whose expected names are the widget's role names.
    static ParamListSpec WithParamNames(ParamListSpec spec, std::vector<std::string> names);

    std::vector<std::string> expectedNames;
    std::vector<std::string> paramNames;
    std::vector<int32_t> paramIds;
    IParameterControllerGenerator* generator = nullptr;
};

// The id of each role, in role order; -1 where the description gave none.
struct ParamList
{
    std::vector<int32_t> paramList;
};

class IViewControlledWithParamList : public ParamList, public IViewControlled
{
public:
    IViewControlledWithParamList(IParameterControllerGenerator* generator, SmartComponent* component,
                                 const ParamListSpec& spec);
    IViewControlledWithParamList(IParameterControllerGenerator* generator, SmartComponent* component, int32_t count,
                                 const std::vector<std::string>& expectedNames, const std::vector<int32_t>& paramIds,
                                 const std::vector<std::string>& paramNames);

    // Puts the given ids into the order of the expected names. Unknown names are errors; a
    // name given twice keeps its last id.
    static std::vector<int32_t> MatchParamNames(SmartComponent* component, int32_t count,
                                                const std::vector<std::string>& expectedNames,
                                                const std::vector<int32_t>& paramIds,
                                                const std::vector<std::string>& paramNames);

    // Requires the role at index (a position of the widget's own expected names).
    void CheckParam(size_t index) const;
    void RequireParam(const std::string& owner, size_t index) const;

    // Keeps the role list in step with an id replaced by the "SetParamIdForIndex" slot.
    void SetParamIdForIndex(int32_t index, int32_t id) override;
};

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
