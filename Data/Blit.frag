// Resamples the whole source onto the target. The scene's copy, the one target as wide as the
// frame, enlarges 960 x 540 by 4/3 and smooths the scene's stair-steps on the way, working on
// the source's texels: the pixel's neighbours tell whether an edge passes and whether it runs
// across or up; a search along the edge, up to 16 texels either way, finds where the step
// ends; the nearer end tells how far along the step the pixel lies, and the pixel takes its
// colour from that far across the edge, so a long shallow step becomes an even slope. A lone
// pixel that differs from all around it is blended with them. Flat parts stay sharp. The
// bloom's reductions (512, 256 and 128 wide) average four taps a quarter of a target pixel
// from the centre, each of which averages a block of the larger source. Source textures may
// repeat, so taps keep three quarters of a target pixel inside the edges: past half a source
// texel for every use here, and nothing from the far edge bleeds in. No branch: a software
// rasteriser would run both sides.
#version 120

uniform sampler2D Tex;
uniform float Width;
uniform float Height;

varying vec2 texCoord;

vec2 footprint;

vec4 Tap(vec2 uv)
{
    return texture2D(Tex, clamp(uv, footprint * 0.75, 1.0 - footprint * 0.75));
}

float Luma(vec4 colour)
{
    return dot(colour.rgb, vec3(0.299, 0.587, 0.114));
}

float LumaAt(vec2 uv)
{
    return Luma(Tap(uv));
}

void main()
{
    footprint = vec2(1.0 / Width, 1.0 / Height);
    bool copy = Width > 1000.0;   // only the scene's copy fills a frame this wide
    // The copy's source texel is 4/3 of a target pixel; the reductions' taps lie a quarter of a
    // target pixel out.
    vec2 texel = copy ? footprint * (4.0 / 3.0) : footprint * 0.25;
    vec2 across = vec2(texel.x, 0.0);
    vec2 up = vec2(0.0, texel.y);

    // The copy looks at the source texel the pixel lies in, from its centre, so that every look
    // meets one texel and not a blend; the pixel's own colour is still the smooth enlargement.
    vec2 at = copy ? (floor(texCoord / texel) + 0.5) * texel : texCoord;
    vec4 centre = Tap(texCoord);
    vec4 upLeft = Tap(at - across + up);
    vec4 upRight = Tap(at + across + up);
    vec4 downLeft = Tap(at - across - up);
    vec4 downRight = Tap(at + across - up);
    float m = LumaAt(at);
    float n = LumaAt(at + up);
    float s = LumaAt(at - up);
    float e = LumaAt(at + across);
    float w = LumaAt(at - across);
    float ul = Luma(upLeft);
    float ur = Luma(upRight);
    float dl = Luma(downLeft);
    float dr = Luma(downRight);
    float darkest = min(m, min(min(n, s), min(e, w)));
    float brightest = max(m, max(max(n, s), max(e, w)));
    float contrast = brightest - darkest;

    // An edge running across (a change from below to above) or up; and on which side of the
    // pixel the edge lies, the steeper one.
    float changeUp = 2.0 * abs(n + s - 2.0 * m) + abs(ur + dr - 2.0 * e) + abs(ul + dl - 2.0 * w);
    float changeAcross = 2.0 * abs(e + w - 2.0 * m) + abs(ur + ul - 2.0 * n) + abs(dr + dl - 2.0 * s);
    bool runsAcross = changeUp >= changeAcross;
    float before = runsAcross ? s : w;
    float after = runsAcross ? n : e;
    bool towardsBefore = abs(before - m) >= abs(after - m);
    float offsetAcross = (runsAcross ? texel.y : texel.x) * (towardsBefore ? -1.0 : 1.0);
    vec2 side = runsAcross ? vec2(0.0, offsetAcross) : vec2(offsetAcross, 0.0);
    float beyond = towardsBefore ? before : after;
    float gradient = 0.25 * abs(beyond - m);
    float middle = 0.5 * (beyond + m);

    // Along the edge's middle line, both ways, until the brightness leaves the edge's middle
    // value by a quarter of the step: there the step ends. Longer strides further out.
    vec2 along = runsAcross ? across : up;
    vec2 start = at + 0.5 * side;
    float reachBack = 0.0;
    float reachOn = 0.0;
    float endBack = 0.0;
    float endOn = 0.0;
    bool foundBack = false;
    bool foundOn = false;
    for (int i = 0; i < 8; ++i)
    {
        float stride = i < 4 ? 1.0 : (i < 6 ? 2.0 : 4.0);
        reachBack += foundBack ? 0.0 : stride;
        reachOn += foundOn ? 0.0 : stride;
        float back = LumaAt(start - along * reachBack) - middle;
        float on = LumaAt(start + along * reachOn) - middle;
        endBack = foundBack ? endBack : back;
        endOn = foundOn ? endOn : on;
        foundBack = foundBack || abs(back) >= gradient;
        foundOn = foundOn || abs(on) >= gradient;
    }
    // The pixel moves across only when the nearer end is the one where the step turns the
    // other way from the pixel's own side.
    bool centreBelow = m < middle;
    bool nearerBack = reachBack < reachOn;
    bool turns = ((nearerBack ? endBack : endOn) < 0.0) != centreBelow;
    float shift = turns ? 0.5 - min(reachBack, reachOn) / (reachBack + reachOn) : 0.0;

    // A lone pixel, as a thin line or a speck of noise leaves: pulled towards its neighbours.
    float around = (2.0 * (n + s + e + w) + ul + ur + dl + dr) / 12.0;
    float lone = smoothstep(0.0, 1.0, clamp(abs(around - m) / max(contrast, 1e-4), 0.0, 1.0));
    shift = max(shift, lone * lone * 0.75);

    bool edge = contrast >= max(0.04, 0.125 * brightest);
    vec4 smoothed = edge ? Tap(texCoord + shift * side) : centre;
    gl_FragColor = copy ? smoothed : 0.25 * (upLeft + upRight + downLeft + downRight);
}
