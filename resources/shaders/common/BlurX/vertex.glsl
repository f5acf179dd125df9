#version 120
// Fixed-function transform; passes the texture coordinates and the current colour on.
void main()
{
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_FrontColor = gl_Color;
    gl_Position = ftransform();
}
