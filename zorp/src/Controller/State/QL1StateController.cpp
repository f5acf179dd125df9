/*
 * Compiles the loopback controller's members for QL1Device with one input.
 */
#include "Controller/State/QL1StateController.h"

namespace Tarvel::Quillet
{
template class QuilletLoopbackStateController<BaltaroLib::QL1Device, 1>;
}
