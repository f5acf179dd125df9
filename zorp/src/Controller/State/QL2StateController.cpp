/*
 * Compiles the loopback controller's members for QL2Device with two inputs.
 */
#include "Controller/State/QL2StateController.h"

namespace Tarvel::Quillet
{
template class QuilletLoopbackStateController<BaltaroLib::QL2Device, 2>;
}
