#version 120
// One pass of a separable Gaussian blur along y: the kernel reaches three sigmas (in pixels)
// either side, and the result is scaled by glowMultiplier to make a glow.
uniform sampler2D sourceTexture;
uniform float height;
uniform float sigma;
uniform float glowMultiplier;

void main()
{
    float s = max(sigma, 0.0001);
    float reach = min(ceil(3.0 * s), 48.0);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -48; i <= 48; ++i)
    {
        float d = float(i);
        if (abs(d) > reach)
            continue;
        float w = exp(-(d * d) / (2.0 * s * s));
        sum += w * texture2D(sourceTexture, gl_TexCoord[0].st + vec2(0.0, d / max(height, 1.0)));
        total += w;
    }
    gl_FragColor = (sum / total) * glowMultiplier * gl_Color;
}
