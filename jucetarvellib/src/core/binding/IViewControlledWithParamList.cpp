/*
 * Puts the name and id pairs read from a node into the widget's own role order and lets the widget
 * ask later whether a role was filled. The ordering happens while the object is being built: the
 * matched ids become the ParamList base, and the IViewControlled base is then built from that
 * stored list. After that a parameter is addressed by role index alone. A count, name or id that
 * doesn't fit throws during construction, so no half-matched widget comes into being.
 */
#include "core/binding/IViewControlledWithParamList.h"

#include <algorithm>

#include "CException.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{
std::string OwnerName(const SmartComponent* component)
{
    return component != nullptr ? component->getName().toStdString() : std::string("IViewControlledWithParamList");
}

ParamList MakeParamList(std::vector<int32_t> ids)
{
    ParamList list;
    list.paramList = std::move(ids);
    return list;
}
} // namespace

// The main paramId is not carried over, so a node that gives only its main parameter leaves both
// lists empty here.
ParamListSpec::ParamListSpec(ParametersAttributes attributes)
    : paramNames(std::move(attributes.paramNames))
    , paramIds(std::move(attributes.paramIds))
    , generator(attributes.controllerGenerator)
{
}

ParamListSpec ParamListSpec::WithParamNames(ParamListSpec spec, std::vector<std::string> names)
{
    spec.expectedNames = std::move(names);
    return spec;
}

IViewControlledWithParamList::IViewControlledWithParamList(IParameterControllerGenerator* generator,
                                                           SmartComponent* component, const ParamListSpec& spec)
    : IViewControlledWithParamList(generator, component, static_cast<int32_t>(spec.expectedNames.size()),
                                   spec.expectedNames, spec.paramIds, spec.paramNames)
{
}

// ParamList is the first base in the class declaration, so paramList is filled before
// IViewControlled receives it. Swapping the two bases would pass on a vector that is not yet
// constructed.
IViewControlledWithParamList::IViewControlledWithParamList(IParameterControllerGenerator* generator,
                                                           SmartComponent* component, int32_t count,
                                                           const std::vector<std::string>& expectedNames,
                                                           const std::vector<int32_t>& paramIds,
                                                           const std::vector<std::string>& paramNames)
    : ParamList(MakeParamList(MatchParamNames(component, count, expectedNames, paramIds, paramNames)))
    , IViewControlled(generator, paramList, component)
{
}

// Expected names {"Level", "Pan"} with names {"Pan"} and ids {7} give {-1, 7}: the position comes
// from the expected names, the value from the pair.
std::vector<int32_t> IViewControlledWithParamList::MatchParamNames(SmartComponent* component, int32_t count,
                                                                   const std::vector<std::string>& expectedNames,
                                                                   const std::vector<int32_t>& paramIds,
                                                                   const std::vector<std::string>& paramNames)
{
    const std::string owner = OwnerName(component);
    if (count < 0 || static_cast<size_t>(count) != expectedNames.size())
        THROW_TARVEL_EXCEPTION(owner + " : param count and param name incompatible");
    std::vector<int32_t> result(static_cast<size_t>(count), -1);
    // The loop follows the names, so ids beyond the last name are not used.
    for (size_t i = 0; i < paramNames.size(); ++i)
    {
        const auto expected = std::find(expectedNames.begin(), expectedNames.end(), paramNames[i]);
        if (expected == expectedNames.end())
            THROW_TARVEL_EXCEPTION(owner + " : unsupported parameter " + paramNames[i]);
        // Names and ids come in pairs from a description; a name without its id is refused
        // rather than read past the ids.
        if (i >= paramIds.size())
            THROW_TARVEL_EXCEPTION(owner + " : parameter " + paramNames[i] + " has no id");
        result[static_cast<size_t>(expected - expectedNames.begin())] = paramIds[i];
    }
    return result;
}

void IViewControlledWithParamList::CheckParam(size_t index) const
{
    RequireParam(ComponentName(), index);
}

void IViewControlledWithParamList::RequireParam(const std::string& owner, size_t index) const
{
    // The range test has to precede the element read below it.
    if (index >= paramList.size())
        THROW_TARVEL_EXCEPTION(owner + ": no parameter role at index " + std::to_string(index));
    if (paramList[index] == -1)
        THROW_TARVEL_EXCEPTION(owner + ": Missing required parameter " + ".");
}

void IViewControlledWithParamList::SetParamIdForIndex(int32_t index, int32_t id)
{
    // An index outside the roles is ignored without an error, and the list never grows.
    if (index >= 0 && static_cast<size_t>(index) < paramList.size())
        paramList[static_cast<size_t>(index)] = id;
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
