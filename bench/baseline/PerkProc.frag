// PerkProc: wave and glitch displacement (Distortion), lens bulge with colour fringes
// (Distortion2), a graded "film" look blended in by Mix, a flash (Flash) and inversion (Invert),
// all moving with Time. Every strength at zero leaves every pixel its own source texel,
// unchanged. Three taps a pixel and no branch: a software rasteriser would run both sides.
//
// The images laid over the scene are lit as part of it. The scene is written with alpha 0 and
// each image is blended over it with its alpha as the weight, which leaves the square of the
// image's coverage in the alpha channel; that tells the images apart from the scene here. An
// image takes relief light from the scene's key side, a sheen that sweeps across it, the
// colour of the light around it, and casts a soft shadow that floats over the scene.
#version 120

uniform sampler2D Tex;
uniform float Time;
uniform float Distortion;
uniform float Distortion2;
uniform float Flash;
uniform float Mix;
uniform float Invert;

varying vec2 texCoord;

// The picture is 1280 x 720; its texture repeats, so samples stay half a texel inside.
const vec2 texel = vec2(1.0 / 1280.0, 1.0 / 720.0);

// A hash of multiplies and fractions: sines cost a software rasteriser dearly.
float Hash(vec2 p)
{
    vec3 q = fract(p.xyx * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

vec4 Sample(vec2 uv)
{
    return texture2D(Tex, clamp(uv, texel * 0.5, 1.0 - texel * 0.5));
}

float Luma(vec3 colour)
{
    return dot(colour, vec3(0.299, 0.587, 0.114));
}

void main()
{
    vec2 uv = texCoord;
    float strength = max(Distortion, 0.0);

    // A travelling wave, plus bands of rows torn sideways; the tearing re-rolls 15 times a second
    // and the torn bands also pull the colours apart. At full strength, rectangular blocks jump
    // out of place as well.
    float tick = floor(Time * 15.0);
    float band = floor(uv.y * 24.0 + floor(Time * 12.0) * 7.0);
    float torn = step(0.6, Hash(vec2(band, 3.0 + tick * 0.01)));
    float tear = (Hash(vec2(band, tick)) - 0.5) * torn;
    uv.x += strength * (0.02 * sin(uv.y * 38.0 + Time * 9.0) + 0.08 * tear);
    vec2 block = floor(uv * vec2(16.0, 9.0)) + tick;
    float jump = step(1.0 - 0.12 * strength, Hash(block));
    uv += (vec2(Hash(block + 1.3), Hash(block + 2.9)) - 0.5) * 0.06 * jump;
    vec2 split = vec2(strength * 0.01 * (torn + jump), 0.0);

    // Barrel bulge from the centre, with red and blue pulled apart towards the edges.
    vec2 centred = uv - 0.5;
    uv = Distortion2 > 0.0 ? 0.5 + centred * (1.0 - Distortion2 * 0.45 * dot(centred, centred)) : uv;
    split += centred * max(Distortion2, 0.0) * 0.025;

    // Red from one side, blue from the other, green and coverage between: two taps, and with no
    // split both land on the pixel itself.
    vec4 redSide = Sample(uv + split);
    vec4 blueSide = Sample(uv - split);
    vec4 middle = 0.5 * (redSide + blueSide);
    vec3 colour = vec3(redSide.r, middle.g, blueSide.b);

    // The images over the scene. Their shadow falls away from the key light (upper right) and
    // breathes as if they hovered; where the shadow tap sees the scene it also gives the colour
    // of the light around them.
    float coverage = sqrt(middle.a);
    vec2 lift = vec2(0.011, 0.019) * (1.0 + 0.35 * sin(Time * 1.7));
    vec4 behind = Sample(uv + lift);
    float shadow = sqrt(behind.a) * (1.0 - coverage);
    float open = 1.0 - behind.a;
    vec3 ambient = behind.rgb * open;
    vec3 tint = mix(vec3(1.0), ambient / max(max(ambient.r, max(ambient.g, ambient.b)), 0.05), 0.4 * open);
    // Coloured artwork is lit as a surface of the scene; white lettering keeps most of its white
    // so that it stays legible.
    float artwork = smoothstep(0.1, 0.35, max(colour.r, max(colour.g, colour.b)) - min(colour.r, min(colour.g, colour.b)));
    // The key light falls from the upper right across the frame; the image's own edges and
    // brightness give it relief; its halves tilt to and from the light at a slow wingbeat, and a
    // sheen sweeps over it.
    float across = dot(uv - 0.5, vec2(0.6, 0.8));
    float key = 0.45 + 0.85 * smoothstep(-0.45, 0.5, across);
    float height = coverage * (0.7 + 0.3 * Luma(colour));
    vec3 normal = normalize(vec3(-dFdx(height) * 3.0, -dFdy(height) * 3.0, 1.0));
    float relief = 0.7 + 0.5 * dot(normal, vec3(0.45, 0.6, 0.66));
    float tilt = 1.0 - 0.35 * (0.5 + 0.5 * sin(Time * 3.3)) * abs(uv.x - 0.5) * 2.0;
    float sweep = uv.x * 0.7 + uv.y * 0.5 - (fract(Time * 0.2) * 2.4 - 0.6);
    float sheen = 0.35 * exp(-sweep * sweep * 60.0);
    vec3 litImage = (colour * key * relief * tilt + sheen * Luma(colour)) * tint;
    colour = mix(colour * (1.0 - 0.45 * shadow), mix(colour, litImage, mix(0.3, 1.0, artwork)), coverage);

    // Film: a gentle S-curve, cool shadows and warm highlights, vignette, fine scanlines and
    // moving grain.
    vec3 graded = colour * colour * (3.0 - 2.0 * colour);
    graded = mix(colour, graded, 0.6);
    float luma = Luma(graded);
    graded += mix(vec3(-0.01, 0.0, 0.012), vec3(0.04, 0.015, -0.03), smoothstep(0.1, 0.8, luma));
    vec2 fromMiddle = texCoord - 0.5;
    graded *= 1.0 - 1.1 * dot(fromMiddle, fromMiddle);
    graded *= 0.93 + 0.07 * sin(texCoord.y * 720.0 * 3.14159);
    graded += (Hash(texCoord * 800.0 + fract(Time) * 61.0) - 0.5) * 0.04;
    colour = mix(colour, graded, clamp(Mix, 0.0, 1.0));

    // The flash swells what is lit before it whitens the frame: a kick's small flash brightens
    // the light and leaves the blacks black; a crash's full one still goes white.
    float flash = clamp(Flash, 0.0, 1.0);
    colour = mix(colour * (1.0 + 1.5 * max(Flash, 0.0)), vec3(1.0), 0.85 * flash * flash);

    colour = mix(colour, vec3(1.0) - clamp(colour, 0.0, 1.0), clamp(Invert, 0.0, 1.0));

    gl_FragColor = vec4(colour, 1.0);
}
