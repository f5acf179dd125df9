#version 120
// A glow along x: a Gaussian of sigma pixels over the source, two and a half sigmas either
// side (at most 40 texels), brightened by glowMultiplier. Neighbouring taps are paired and read
// with one linearly filtered fetch between them, which halves the texture reads.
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
    for (int i = 1; i <= 39; i += 2)
    {
        float d1 = float(i);
        if (d1 > reach)
            break;
        float d2 = d1 + 1.0;
        float w1 = exp(-(d1 * d1) / (2.0 * s * s));
        float w2 = d2 > reach ? 0.0 : exp(-(d2 * d2) / (2.0 * s * s));
        float w = w1 + w2;
        float offset = (d1 * w1 + d2 * w2) / w * texel;
        sum += w * texture2D(sourceTexture, gl_TexCoord[0].st + vec2(offset, 0.0));
        sum += w * texture2D(sourceTexture, gl_TexCoord[0].st - vec2(offset, 0.0));
        total += 2.0 * w;
    }
    gl_FragColor = (sum / total) * glowMultiplier * gl_Color;
}
