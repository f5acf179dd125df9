/*
 * Gives the loopback controller with one input a short name.
 */
#pragma once

// The one-input interface.

#include "BaltaroLib/QL1Device.h"
#include "Controller/State/QuilletLoopbackStateController.h"

namespace Tarvel::Quillet
{
// Declaration only: the program must hold one matching explicit instantiation definition.
extern template class QuilletLoopbackStateController<BaltaroLib::QL1Device, 1>;
}

namespace Tarvel::Quillet::QL1
{

using Quillet1StateController = QuilletLoopbackStateController<BaltaroLib::QL1Device, 1>;

} // namespace Tarvel::Quillet::QL1
