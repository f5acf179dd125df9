#include "core/builder/CreatorGenerator.h"

#include "core/builder/UIBuilder.h"
#include "language/description/SShared.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

IParameterControllerGenerator* GeneratorOf(UIBuilder& builder)
{
    SShared& context = builder.GetContext();
    return context.parameterControllerGenerator != nullptr ? context.parameterControllerGenerator : &builder;
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
