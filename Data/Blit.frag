// Resamples the whole source onto the target, six bilinear taps a pixel. Four taps at the
// corners of the target pixel's footprint average it, which is the bloom's reductions (512,
// 256 and 128 wide) keeping every source pixel's light. The scene's copy, the one target as
// wide as the frame, enlarges 960 x 540 by 4/3 and smooths its stair-steps instead: the corner
// taps tell the direction of an edge through the pixel, and two taps along that edge blend it,
// while flat parts keep one sharp bilinear tap (both taps land on the centre). Source textures
// may repeat, so taps keep three quarters of a target pixel inside the edges: past half a
// source texel for every use here, and nothing from the far edge bleeds in.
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

void main()
{
    footprint = vec2(1.0 / Width, 1.0 / Height);
    vec4 northWest = Tap(texCoord + vec2(-0.5, 0.5) * footprint);
    vec4 northEast = Tap(texCoord + vec2(0.5, 0.5) * footprint);
    vec4 southWest = Tap(texCoord + vec2(-0.5, -0.5) * footprint);
    vec4 southEast = Tap(texCoord + vec2(0.5, -0.5) * footprint);
    vec4 average = (northWest + northEast + southWest + southEast) * 0.25;

    // The gradient across the corners, turned a quarter: the direction along the edge. Scaled so
    // that its smaller component is about one pixel, clamped to two, and shortened
    // where contrast is low so that texture and grain stay crisp.
    float nw = Luma(northWest);
    float ne = Luma(northEast);
    float sw = Luma(southWest);
    float se = Luma(southEast);
    vec2 along = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
    float damping = max((nw + ne + sw + se) * 0.03, 0.008);
    along = clamp(along / (min(abs(along.x), abs(along.y)) + damping), -2.0, 2.0) * footprint;
    vec4 edge = 0.5 * (Tap(texCoord + along * 0.5) + Tap(texCoord - along * 0.5));

    // Only the scene's copy fills a frame this wide; the reductions are at most 512 across.
    gl_FragColor = Width > 1000.0 ? edge : average;
}
