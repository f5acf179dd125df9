/*
 * Picks the source of parameter controllers for a build: the generator set in the context if there
 * is one, otherwise the builder itself, so the result is never null and remains owned elsewhere.
 */
#include "builder/CreatorGenerator.h"

#include "builder/UIBuilder.h"
#include "language/SShared.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

IParameterControllerGenerator* GeneratorOf(UIBuilder& builder)
{
    SShared& context = builder.GetContext();
    return context.parameterControllerGenerator != nullptr ? context.parameterControllerGenerator : &builder;
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
