#version 120
// Fixed-function transform; hands the fragment its position in the component's units (y up),
// the units of the polyline it measures against.
varying vec2 position;

void main()
{
    position = gl_Vertex.xy;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = ftransform();
}
