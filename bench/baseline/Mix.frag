// Sharp frame weighted by BgIntensity plus the glow weighted by Intensity. The glow is the
// blurred frame squared: what is bright spills light around it, what is dim adds next to
// nothing, so the blacks stay black and the glow keeps the colour of what casts it. With both
// weights at zero (no bloom tracks at all) the frame passes through untouched rather than
// going black.
#version 120

uniform sampler2D Tex;
uniform sampler2D BlurTex;
uniform float Intensity;
uniform float BgIntensity;

varying vec2 texCoord;

void main()
{
    vec3 sharp = texture2D(Tex, texCoord).rgb;
    vec3 blurred = texture2D(BlurTex, texCoord).rgb;
    vec3 glow = blurred * blurred * 2.2;
    bool untouched = Intensity <= 0.0 && BgIntensity <= 0.0;
    gl_FragColor = vec4(untouched ? sharp : sharp * BgIntensity + glow * Intensity, 1.0);
}
