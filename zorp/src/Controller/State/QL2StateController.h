/*
 * Gives the loopback controller with two inputs a short name.
 */
#pragma once

// The two-input interface.

#include "BaltaroLib/QL2Device.h"
#include "Controller/State/QuilletLoopbackStateController.h"

namespace Tarvel::Quillet
{
// Device and input count must match the explicit instantiation definition, or that one serves
// another type.
extern template class QuilletLoopbackStateController<BaltaroLib::QL2Device, 2>;
}

namespace Tarvel::Quillet::QL2
{

using Quillet2StateController = QuilletLoopbackStateController<BaltaroLib::QL2Device, 2>;

} // namespace Tarvel::Quillet::QL2
