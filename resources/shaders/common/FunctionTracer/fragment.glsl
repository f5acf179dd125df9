#version 120
// A function curve: the polyline of up to 64 points in "segments" drawn with an antialiased
// core and an optional glow, filled down to the bottom, and lit where a running envelope is:
// a soft scanner trailing behind feedback_x0 (type 0), a hard-edged band (type 1) or a vertical
// bar (type 2), in feedback_color.
uniform vec2 segments[64];
uniform int nb_segments;
uniform float width;
uniform float total_width;
uniform float offset_x;
uniform float height;
uniform int iter;

uniform float time;
uniform int looped;
uniform float thickness;
uniform float glow_size;
uniform int fill_under_curve;
uniform int alpha_fill;
uniform int bipolar;
uniform vec4 color;
uniform int curve_feedback;
uniform int fill_feedback;
uniform float feedback_width;
uniform float feedback_x0;
uniform float feedback_x1;
uniform vec4 feedback_color;
uniform int feedback_type;
uniform int stereo;
uniform int margin_bottom;

varying vec2 position;

float SegmentDistance(vec2 p, vec2 a, vec2 b)
{
    vec2 ab = b - a;
    float len2 = dot(ab, ab);
    float t = len2 > 0.0 ? clamp(dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    return length(p - (a + t * ab));
}

// How strongly the feedback lights the column at x, 0 ... 1.
float Feedback(float x)
{
    float w = max(feedback_width, 1.0);
    if (feedback_type == 0)
    {
        float behind = feedback_x0 - x;
        return behind >= 0.0 && behind <= w ? 1.0 - behind / w : 0.0;
    }
    if (feedback_type == 1)
        return x <= feedback_x1 && x >= feedback_x0 - w ? 1.0 : 0.0;
    return abs(x - feedback_x0) <= 1.5 ? 1.0 : 0.0;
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
    float glow = glow_size > 0.0 ? exp(-(d * d) / (glow_size * glow_size)) * 0.5 : 0.0;

    float fill = 0.0;
    float bottom = margin_bottom != 0 ? 1.0 : 0.0;
    if (fill_under_curve != 0 && curveY >= 0.0 && p.y >= bottom && p.y <= curveY)
        fill = alpha_fill != 0 ? 0.2 * (p.y / max(curveY, 1.0)) : 0.2;

    float lit = Feedback(p.x);
    vec3 rgb = color.rgb;
    float alpha = max(core, glow) * color.a;
    if (curve_feedback != 0 && lit > 0.0)
        rgb = mix(rgb, feedback_color.rgb, lit * max(core, glow));
    float fillAlpha = fill * color.a;
    vec3 fillRgb = color.rgb;
    if (fill_feedback != 0 && lit > 0.0 && fill > 0.0)
    {
        fillRgb = mix(fillRgb, feedback_color.rgb, lit);
        fillAlpha = max(fillAlpha, fill * 2.0 * lit * feedback_color.a);
    }
    if (fillAlpha > alpha)
        gl_FragColor = vec4(fillRgb, fillAlpha);
    else
        gl_FragColor = vec4(rgb, alpha);
}
