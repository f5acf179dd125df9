// Constants and sizes that come from the program's parameters.
#include "CException.h"
#include "DeclarativeUI/Builder/UIBuilder.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{

// Because it never returns, the two getters below that call it need no return statement after it.
[[noreturn]] void ThrowNoParameters(const std::string& name)
{
    THROW_TARVEL_EXCEPTION("Constant " + name + " reads a parameter, which this builder cannot reach");
}

} // namespace

double UIBuilder::GetConstantDoubleFromParam(const XmlNode&, const std::string& constantName)
{
    ThrowNoParameters(constantName);
}

std::string UIBuilder::GetConstantTextFromParam(const XmlNode&, const std::string& constantName)
{
    ThrowNoParameters(constantName);
}

void UIBuilder::BuildSizeConstant(const XmlNode&)
{
    ThrowNoParameters("__SIZE__");
}

// Does nothing instead of throwing, so calling it here has no effect.
void UIBuilder::CheckSizeParameter()
{
}

// The size is ignored, as there is no parameter to store it in.
void UIBuilder::MirrorResolutionInSizeParameter(size_t)
{
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
