// Resamples the whole source onto the target, three bilinear taps a pixel. The scene's copy,
// the one target as wide as the frame, enlarges 960 x 540 by 4/3 and smooths its stair-steps:
// the change of brightness between neighbouring pixels (free, from the derivatives) tells the
// direction of an edge through the pixel, and two taps along that edge blend it, while flat
// parts keep a sharp bilinear look (the taps close in on the centre). The bloom's reductions
// (512, 256 and 128 wide) average the centre and two opposite corners of the pixel's footprint
// instead. Source textures may repeat, so taps keep three quarters of a target pixel inside the
// edges: past half a source texel for every use here, and nothing from the far edge bleeds in.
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

void main()
{
    footprint = vec2(1.0 / Width, 1.0 / Height);
    vec4 centre = Tap(texCoord);

    // Across the edge runs the gradient; along it, the gradient turned a quarter. Its length is
    // the contrast: the taps spread to two pixels either side on a hard edge (the steps of a
    // shallow edge are long) and stay on the centre where the picture is flat.
    float luma = dot(centre.rgb, vec3(0.299, 0.587, 0.114));
    vec2 gradient = vec2(dFdx(luma), dFdy(luma));
    vec2 along = vec2(-gradient.y, gradient.x) / (length(gradient) + 0.02);
    float spread = smoothstep(0.02, 0.12, length(gradient));
    bool copy = Width > 1000.0;   // only the scene's copy fills a frame this wide
    vec2 offset = copy ? along * spread * 2.0 * footprint : 0.5 * footprint;
    vec4 first = Tap(texCoord + offset);
    vec4 second = Tap(texCoord - offset);
    gl_FragColor = copy ? 0.25 * centre + 0.375 * (first + second) : (2.0 * centre + first + second) * 0.25;
}
