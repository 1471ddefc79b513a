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

    // A silhouette's steps are longer than any such blend reaches, but the scene knows how much of
    // each pixel by a silhouette the solid covers: its alpha, 1 on the solid, 0 away from it,
    // and between the two just outside a silhouette, rising to the solid. Over such a pixel the
    // copy mixes what lies a texel down that slope (the background) with what lies a texel up it
    // (the solid) by that coverage, so the steps become the slope the distance field knows,
    // however long they are; elsewhere the two taps blend along the edge as above.
    float cover = centre.a;
    vec2 slope = vec2(dFdx(cover), dFdy(cover));
    vec2 up = slope * inversesqrt(dot(slope, slope) + 1e-12) * footprint * (4.0 / 3.0);
    bool silhouette = cover > 0.0 && cover < 1.0;
    vec2 apart = silhouette ? up : offset;
    vec4 first = Tap(texCoord + apart);
    vec4 second = Tap(texCoord - apart);
    vec4 smoothed = 0.25 * centre + 0.375 * (first + second);
    // Where the background's texels know no share (an edge the scene does not measure), the edge
    // is left as the bilinear enlargement draws it: the texel up the slope may be a sliver of
    // another surface, and mixing it in would dot the edge.
    vec3 edge = second.a > 0.0 ? mix(second.rgb, first.rgb, cover) : centre.rgb;
    // Alpha 0: the overlays' blending leaves their own coverage in it, for the post-processing.
    gl_FragColor = vec4(silhouette ? edge : smoothed.rgb, 0.0);
#else
    vec4 first = Tap(texCoord + 0.5 * footprint);
    vec4 second = Tap(texCoord - 0.5 * footprint);
    gl_FragColor = (2.0 * centre + first + second) * 0.25;
#endif
}
