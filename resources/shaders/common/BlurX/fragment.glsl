#version 120
// A glow along x: a Gaussian of sigma pixels over the source, two and a half sigmas either
// side (at most 40 texels), brightened by glowMultiplier.
uniform sampler2D sourceTexture;
uniform float width;
uniform float sigma;
uniform float glowMultiplier;

void main()
{
    float s = max(sigma, 0.0001);
    float texel = 1.0 / max(width, 1.0);
    float reach = min(ceil(2.5 * s), 40.0);
    vec4 sum = texture2D(sourceTexture, gl_TexCoord[0].st);
    float total = 1.0;
    for (int i = 1; i <= 40; ++i)
    {
        float d = float(i);
        if (d > reach)
            break;
        float w = exp(-(d * d) / (2.0 * s * s));
        sum += w * texture2D(sourceTexture, gl_TexCoord[0].st + vec2(d * texel, 0.0));
        sum += w * texture2D(sourceTexture, gl_TexCoord[0].st - vec2(d * texel, 0.0));
        total += 2.0 * w;
    }
    gl_FragColor = (sum / total) * glowMultiplier * gl_Color;
}
