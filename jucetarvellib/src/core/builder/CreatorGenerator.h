#pragma once

// The parameter-controller generator a widget creator hands to the widget it builds.

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

class IParameterControllerGenerator;
class UIBuilder;

// The build context's generator, else the builder itself.
IParameterControllerGenerator* GeneratorOf(UIBuilder& builder);

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
