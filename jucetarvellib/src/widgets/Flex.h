#pragma once

#include "DeclarativeUI/Component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

// The flex layout container. Its children read flex item settings from their descriptions
// when they find it as their parent; the layout of those items is the container's own work.
// Message thread only.
class Flex : public DeclarativeUI::SmartComponent
{
public:
    explicit Flex(const std::string& name) : SmartComponent(name) {}
};

} // namespace Tarvel::JuceTarvelLib
