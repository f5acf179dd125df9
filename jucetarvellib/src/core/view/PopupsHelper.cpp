/*
 * Passes the builder's context on to the FindPopups overload that takes it.
 */
#include "core/widgets/windows/PopupsHelper.h"

#include "core/builder/UIBuilder.h"

namespace Tarvel::JuceTarvelLib
{

void PopupsHelper::FindPopups(DeclarativeUI::UIBuilder& builder)
{
    FindPopups(builder.GetContext());
}

} // namespace Tarvel::JuceTarvelLib
