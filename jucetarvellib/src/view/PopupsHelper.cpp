/*
 * Runs the popup search on the context that the given builder holds.
 */
#include "widgets/windows/PopupsHelper.h"

#include "builder/UIBuilder.h"

namespace Tarvel::JuceTarvelLib
{

void PopupsHelper::FindPopups(DeclarativeUI::UIBuilder& builder)
{
    FindPopups(builder.GetContext());
}

} // namespace Tarvel::JuceTarvelLib
