// Resamples the whole source onto the target, three bilinear taps a pixel. Compiled twice: as
// the bloom's reductions (512, 256 and 128 wide), which average the centre and two opposite
// corners of the pixel's footprint, and with SCENE_COPY as the scene's copy, which enlarges
// 960 x 540 by 4/3 and smooths the scene's edges on the way. Source textures may repeat, so
// taps keep three quarters of a target pixel inside the edges: past half a source texel for
// every use here, and nothing from the far edge bleeds in.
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
#ifdef SCENE_COPY
    // Across an edge runs the gradient; along it, the gradient turned a quarter. The change of
    // brightness between neighbouring pixels (free, from the derivatives) gives both: two taps
    // along the edge blend it, while flat parts keep a sharp bilinear look (the taps close in
    // on the centre). Its length is the contrast: the taps spread to two pixels either side on
    // a hard edge.
    float luma = dot(centre.rgb, vec3(0.299, 0.587, 0.114));
    vec2 gradient = vec2(dFdx(luma), dFdy(luma));
    vec2 along = vec2(-gradient.y, gradient.x) / (length(gradient) + 0.02);
    float spread = smoothstep(0.02, 0.12, length(gradient));
    vec2 offset = along * spread * 2.0 * footprint;

    // A silhouette's steps are longer than any such blend reaches, but the scene knows where the
    // solid's edge runs through each pixel: its alpha rises from 0 away from the solids through
    // up to 0.5 just outside a silhouette (the share of the pixel the solid covers) to 1 on the
    // solid. One texel up that slope lies the solid's colour, and a pixel outside the
    // silhouette takes its share of it, with the first tap, moved there; on the solid and far
    // from it the share is 0 and the two taps blend along the edge as above.
    float rise = centre.a;
    float share = min(rise, 1.0 - rise);
    vec2 slope = vec2(dFdx(rise), dFdy(rise));
    vec2 up = slope * inversesqrt(dot(slope, slope) + 1e-12) * footprint * (4.0 / 3.0);
    bool silhouette = share > 0.0;
    vec4 first = Tap(texCoord + (silhouette ? up : offset));
    vec4 second = Tap(texCoord - offset);
    vec4 smoothed = 0.25 * centre + 0.375 * (first + second);
    // Alpha 0: the overlays' blending leaves their own coverage in it, for the post-processing.
    gl_FragColor = vec4(silhouette ? mix(centre.rgb, first.rgb, share) : smoothed.rgb, 0.0);
#else
    vec4 first = Tap(texCoord + 0.5 * footprint);
    vec4 second = Tap(texCoord - 0.5 * footprint);
    gl_FragColor = (2.0 * centre + first + second) * 0.25;
#endif
}
