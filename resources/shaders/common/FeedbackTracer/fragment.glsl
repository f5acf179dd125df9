#version 120
// A scrolling trace: the polyline of up to 64 points in "segments" drawn with an antialiased
// core, an optional glow, an optional fill down to the baseline, a whitening towards the
// newest end and an optional slow pulse.
uniform vec2 segments[64];
uniform int nb_segments;
uniform float width;
uniform float total_width;
uniform float offset_x;
uniform float height;
uniform int iter;

uniform float time;
uniform float thickness;
uniform float glow_size;
uniform int white_right;
uniform int curve_gradient_opacity;
uniform int fill_with_alpha;
uniform int fill_gradient_opacity;
uniform int pulse;
uniform int bipolar;
uniform vec4 color;

varying vec2 position;

float SegmentDistance(vec2 p, vec2 a, vec2 b)
{
    vec2 ab = b - a;
    float len2 = dot(ab, ab);
    float t = len2 > 0.0 ? clamp(dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    return length(p - (a + t * ab));
}

void main()
{
    vec2 p = position;
    float d = 1.0e6;
    float curveY = -1.0;
    if (nb_segments == 1)
    {
        d = length(p - segments[0]);
        curveY = segments[0].y;
    }
    for (int i = 0; i < 63; ++i)
    {
        if (i + 1 >= nb_segments)
            break;
        vec2 a = segments[i];
        vec2 b = segments[i + 1];
        d = min(d, SegmentDistance(p, a, b));
        if (p.x >= a.x && p.x <= b.x && b.x > a.x)
            curveY = mix(a.y, b.y, (p.x - a.x) / (b.x - a.x));
    }

    float halfWidth = thickness * 0.5;
    float core = 1.0 - smoothstep(halfWidth - 0.5, halfWidth + 0.5, d);
    float glow = 0.0;
    if (glow_size > 0.0)
        glow = exp(-(d * d) / (glow_size * glow_size)) * 0.5;

    float along = total_width > 0.0 ? clamp(p.x / total_width, 0.0, 1.0) : 1.0;
    if (curve_gradient_opacity != 0)
        core *= along;

    float fill = 0.0;
    if (fill_with_alpha != 0 && curveY >= 0.0)
    {
        float baseline = bipolar != 0 ? height * 0.5 : 0.0;
        float low = min(baseline, curveY);
        float high = max(baseline, curveY);
        if (p.y >= low && p.y <= high)
        {
            fill = 0.25;
            if (fill_gradient_opacity != 0 && high > low)
                fill *= abs(p.y - baseline) / (high - low);
        }
    }

    vec3 rgb = color.rgb;
    if (white_right != 0)
        rgb = mix(rgb, vec3(1.0), 0.6 * smoothstep(0.9, 1.0, along) * core);

    float alpha = max(core, max(glow, fill));
    if (pulse != 0)
        alpha *= 0.8 + 0.2 * sin(time * 6.2831855);
    gl_FragColor = vec4(rgb, alpha * color.a);
}
