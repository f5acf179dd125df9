#version 120
// A texture of premultiplied colours drawn as it is.
uniform sampler2D texture0;

void main()
{
    gl_FragColor = texture2D(texture0, gl_TexCoord[0].st);
}
