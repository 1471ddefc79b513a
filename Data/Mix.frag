// Sharp frame weighted by BgIntensity plus the glow weighted by Intensity. The glow is what of
// the blurred frame stands above a threshold: what is bright spills light around it, what is
// dim or middling adds nothing, so the shadows stay dark in a bright picture and the glow keeps
// the colour of what casts it. With both weights at zero (no bloom tracks at all) the frame
// passes through untouched rather than going black.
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
    vec3 glow = max(blurred - 0.28, 0.0) * 1.7;
    bool untouched = Intensity <= 0.0 && BgIntensity <= 0.0;
    gl_FragColor = vec4(untouched ? sharp : sharp * BgIntensity + glow * Intensity, 1.0);
}
