#pragma once

// The shape of a bent segment, shared by the envelope editors: the value at x of the segment
// from (x1, y1) to (x2, y2) bent by a curvature. 0 is straight; a positive curvature keeps the
// curve near y1 and turns late towards y2, a negative one turns early. The result never leaves
// the range between y1 and y2.

namespace Tarvel::JuceTarvelLib
{

float InterpolateCurve(float x1, float y1, float x2, float y2, float x, float curvature);

} // namespace Tarvel::JuceTarvelLib
