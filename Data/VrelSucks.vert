// Scene pass: the rectangle's corners pass through. The raster is 1280 x 720 but only its
// lower-left 960 x 540 is kept and later stretched over the frame, so the view ray is laid out
// over exactly that kept region. Everything that depends on the uniforms alone (the turns of
// the sculpture, the palette, the lights' strengths, the eye) is worked out here, four times a
// frame, instead of at every pixel; the values are the same at all four corners, so the
// fragments receive them unchanged. The ray is linear across the screen, so it interpolates
// exactly and only needs normalising.
#version 120

uniform float Time;
uniform float RotationTime;
uniform mat4 View;
uniform mat4 ViewRotation;
uniform float Color;
uniform float Cutouts;
uniform float Slashes;
uniform float PlaneDistance;
uniform float RotationMix;

varying vec4 turns;         // spin (cos, sin), tilt (cos, sin)
varying vec4 innerTurnX;    // the inner frame's turn, first column; w the ring's cos
varying vec4 innerTurnY;    // second column; w the ring's sin
varying vec4 innerTurnZ;    // third column; w the twist per unit of height
varying vec4 shape;         // floor height, core radius, beat's phase, hole radius
varying vec4 beat;          // burst, lantern, kick, core pulse
varying vec4 horizonGlow;   // horizon colour; w vividness
varying vec4 zenithGlow;    // zenith colour; w toe
varying vec3 accent;
varying vec3 sunLight;
varying vec3 keyLight;
varying vec3 lanternLight;
varying vec3 eye;
varying vec3 ray;

vec3 Hue(float t)
{
    return 0.5 + 0.5 * cos(6.28318 * (t + vec3(0.0, 0.33, 0.67)));
}

vec2 Turn(float angle)
{
    return vec2(cos(angle), sin(angle));
}

void main()
{
    gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0);

    // The kept region is 16:9 and runs from -1 to 0.5 of the corners; x spans the wider side.
    vec2 screen = (gl_Vertex.xy + 1.0) / 1.5;
    vec2 p = (screen * 2.0 - 1.0) * vec2(16.0 / 9.0, 1.0);
    // View maps the world to the eye: the eye sits at -R^T t and looks along R^T d.
    eye = -(transpose(mat3(View)) * View[3].xyz);
    ray = transpose(mat3(ViewRotation)) * vec3(p, -1.8);

    turns = vec4(Turn(RotationTime * 0.8), Turn(RotationTime * 0.35));
    // The inner frame turns about two axes of its own, against the outer one.
    vec2 a = Turn(-RotationTime * 1.3 + Time * 0.21);
    vec2 b = Turn(RotationTime * 0.9 + 0.6 + Time * 0.13);
    mat3 inner = mat3(a.x, 0.0, -a.y, 0.0, 1.0, 0.0, a.y, 0.0, a.x) * mat3(1.0, 0.0, 0.0, 0.0, b.x, -b.y, 0.0, b.y, b.x);
    vec2 ring = Turn(Time * 0.7 + RotationTime * 2.0);
    innerTurnX = vec4(inner[0], ring.x);
    innerTurnY = vec4(inner[1], ring.y);
    innerTurnZ = vec4(inner[2], RotationMix * 0.9);

    // The music's beat, the only place the shaders write its tempo (140 per minute): its phase
    // runs from 0 on the beat to 1 before the next. A throb on every beat, over a slow breath.
    float beatPhase = fract(Time * 140.0 / 60.0);
    float kick = exp(-beatPhase * 6.0);
    float corePulse = kick * 0.6 + 0.2 + 0.2 * sin(Time * 0.9);
    float lantern = clamp(Cutouts - 1.0, 0.0, 1.0);
    // Bars stand half a hole's pitch apart, so the holes stay on their middle lines; they jump out
    // a little further on the beat.
    beat = vec4(lantern * (0.5 + 0.06 * kick), lantern, kick, corePulse);
    shape = vec4(-1.9 - PlaneDistance * 2.0, 0.3 + 0.03 * corePulse + 0.06 * lantern, beatPhase,
                 0.15 * clamp(Cutouts, 0.0, 1.0) + 0.03 * lantern);

    // While the cuts glow the stage light goes down and the colours deepen, so the cuts, the core
    // and the sky carry the picture.
    float cuts = clamp(Slashes, 0.0, 1.0);
    float stage = 1.0 - 0.5 * cuts;
    horizonGlow = vec4(pow(Hue(Color - 0.05), vec3(1.6 + 1.2 * cuts)) * 0.3 + 0.004, 1.0 + 0.8 * cuts);
    zenithGlow = vec4((Hue(Color + 0.3) * 0.02 + 0.002) * (1.0 - 0.8 * cuts), 0.3 + 0.1 * cuts + 0.06 * lantern);
    accent = Hue(Color + 0.5) * 0.9 + 0.05;
    sunLight = mix(Hue(Color - 0.08), vec3(1.0), 0.45) * 1.1;
    keyLight = mix(vec3(0.85, 0.9, 1.0), accent, 0.25 + 0.3 * cuts) * 1.3 * stage;
    lanternLight = mix(Hue(Color - 0.08), vec3(1.0, 0.8, 0.5), 0.5) * 1.6;
}
