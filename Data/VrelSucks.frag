// The Kelvorandum scene, in four worlds seen through the camera of View / ViewRotation: the
// stage (world 0), the salt flat (1), the hall (2) and the sea (3); see "the frame" at the end
// for how one is picked. The stage: two nested frames and a gyroscope ring around a pulsing
// core, over a polished stone floor inside a ring of monoliths, ray marched. A key light with
// soft shadows, a low sun behind as rim, the floor's bounce and the core's own light; the floor
// reflects what stands on it; low mist swallows a sinking floor. The other worlds read the same
// uniforms in their own way (each says how where it begins).
//   RotationTime  spin of the sculpture        RotationMix  twist along its height
//   Cutouts       holes drilled through it; from 1 to 2 the outer frame bursts apart and the
//                 core becomes a lantern: the stage light dies and the core's light, pouring
//                 through the holes, throws their pattern over floor and monoliths
//   Slashes       glowing diagonal cuts        AoFactor     the world (its range) and, over the
//                                                            world's base, ambient occlusion depth
//   Color         palette, 0..1 around the hue wheel
//   PlaneDistance how far the floor sinks      SkyboxMix    sky cube instead of the graded dusk
//   ButterflyFade the butterfly in the sea (track "Butterfly Fade"; the demo sets it besides the
//                 scene's own uniforms, since the butterfly flies in the scene, not over it)
// Work is in linear light; the last step maps it exactly as the sky cube was encoded, so a full
// SkyboxMix shows the cube's own colours.
//
// Cost: on a software rasteriser both sides of every branch run and every loop runs as long as
// its slowest pixel among its neighbours, so the frame is written as one straight road: one march
// of the view ray, then one set of lights (one normal, one occlusion, one shadow ray) at whatever
// it met, and one short march for the floor's mirror image. Nothing is evaluated "only if". The
// same holds for the world: the demo compiles this file once per world with WORLD defined, so a
// program holds one world's code only.
#version 120

// The camera, Cutouts and Color are read by the vertex shader alone.
uniform float Time;
uniform float RotationTime;
uniform float RotationMix;
uniform float PlaneDistance;
uniform samplerCube SkyboxTex;
uniform float SkyboxMix;
uniform float AoFactor;
uniform float Slashes;
uniform float ButterflyFade;   // track "Butterfly Fade": the butterfly in the sea

// Worked out once per corner from the uniforms (see the vertex shader).
varying vec4 turns;
varying vec4 innerTurnX;
varying vec4 innerTurnY;
varying vec4 innerTurnZ;
varying vec4 shape;
varying vec4 beat;
varying vec4 horizonGlow;
varying vec4 zenithGlow;
varying vec3 accent;
varying vec3 sunLight;
varying vec3 keyLight;
varying vec3 lanternLight;
varying vec3 eye;
varying vec3 ray;

const vec3 sculptureCentre = vec3(0.0, 0.0, -6.0);
const float ringRadius = 9.0;      // the monoliths stand on this circle around the sculpture
const float pillarCount = 12.0;
const float pillarTop = 3.6;
const float solidTop = 3.8;        // nothing solid reaches above this height
const float mistLevel = -1.9;      // the mist thickens below the floor's resting height
const float farDistance = 60.0;
const float exposure = 1.5;        // the sky cube's encoding: 1 - exp(-1.5 x), then gamma 2.2
const float stageGain = 4.0;       // the stage's light against the toe: bright light, deep shadows
// The angle one pixel of the kept 960 x 540 spans at the middle of the view (2 / 540 of the
// view plane at 1.8): how wide a ray's pixel is at a distance.
const float pixelAngle = 0.00206;

// What the frame's alpha tells the copy about silhouettes: 1 where the ray met a solid; where it
// missed, how much of the pixel the solid it passed nearest covers, as a pixel's width of ramp
// just outside the solid: almost 1 where the ray grazed it, falling to 0 a pixel away and beyond.
// A pixel about to meet the solid is already all but the solid's colour, so a silhouette moving
// across the pixels leaves no step. The copy mixes background and solid by it. The salt flat
// says so for its gates, whose beams run nearly level across the frame in long steps, and the
// stage for its monoliths and sculpture; the hall and the sea leave 0.
float edgeAlpha = 0.0;
float nearest = pixelAngle;   // the closest pass of the march so far, as an angle

// distance: how far the march's point lies outside what it counts as met (its tolerance grows
// with the distance, to about a pixel at 30 units), so the silhouette is where the march stops.
// At t = 0 the quotient is infinite and changes nothing.
void Passing(float distance, float t)
{
    nearest = min(nearest, distance / t);
}

// The share of the pixel that the solid the ray passed nearest covers, short of 1: a miss.
float EdgeShare()
{
    return clamp(1.0 - nearest / pixelAngle, 0.0, 0.99);
}

// Values that depend on the uniforms only, unpacked once at the top of main.
mat2 spin;
mat2 tilt;
mat3 innerTurn;
mat2 ringTurn;
float twist;
float floorHeight;
float coreRadius;
float corePulse;
float kick;
float holeRadius;
float lantern;        // 0 stage light, 1 the core alone lights the scene
float vividness;      // saturation of the whole picture
float toe;            // how hard the last step crushes what is nearly black
float burst;          // how far the outer frame's bars stand apart
float sculptureBall;  // a ball about the sculpture's centre that holds it whole
float aoDepth;        // AoFactor less the world's offset: how deep the occlusion goes
const vec3 keyDirection = vec3(0.523192, 0.713444, 0.466117);   // (0.55, 0.75, 0.49) normalised
const vec3 sunDirection = vec3(-0.403705, 0.179424, -0.897122);  // (-0.45, 0.2, -1) normalised
vec3 horizonColour;
vec3 zenithColour;
vec3 accentColour;
vec3 sunColour;
vec3 keyColour;
vec3 lanternColour;

// A hash of multiplies and fractions: sines cost a software rasteriser dearly.
float Hash(vec2 p)
{
    vec3 q = fract(p.xyx * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

vec2 Turn(float angle)
{
    return vec2(cos(angle), sin(angle));
}

float Box(vec3 p, vec3 size)
{
    vec3 d = abs(p) - size;
    return length(max(d, 0.0)) + min(max(d.x, max(d.y, d.z)), 0.0);
}

// The twelve edges of a box, each a square bar of half-width `bar`. `spread` pushes every bar
// outwards across its length, so the corners come apart and the frame bursts into loose bars.
float BoxFrame(vec3 p, float size, float bar, float spread)
{
    p = abs(p);
    vec3 along = p - size;
    vec3 across = abs(p - size - spread + bar) - bar;
    return min(min(length(max(vec3(along.x, across.y, across.z), 0.0)) + min(max(along.x, max(across.y, across.z)), 0.0),
                   length(max(vec3(across.x, along.y, across.z), 0.0)) + min(max(across.x, max(along.y, across.z)), 0.0)),
               length(max(vec3(across.x, across.y, along.z), 0.0)) + min(max(across.x, max(across.y, along.z)), 0.0));
}

// ---------------------------------------------------------------- sky

vec3 SkyCube(vec3 direction)
{
    // Undo the cube's encoding so it mixes with the rest in linear light.
    vec3 encoded = pow(textureCube(SkyboxTex, direction).rgb, vec3(2.2));
    return -log(1.0 - min(encoded, vec3(0.995))) / exposure;
}

vec3 Dusk(vec3 direction)
{
    float elevation = direction.y;
    // The glow along the horizon is strongest on the sun's side.
    float sunSide = max(dot(normalize(direction.xz + 1e-5), normalize(sunDirection.xz)), 0.0);
    vec3 glow = horizonColour * (0.3 + 0.9 * sunSide * sunSide);
    // A wide glow low down and a deep zenith: the sky gives the picture both its light and its dark.
    vec3 colour = mix(glow * 1.6, zenithColour * 0.3, pow(smoothstep(0.0, 0.7, elevation), 1.2));
    colour = mix(colour, glow * 0.2, smoothstep(0.0, -0.3, elevation));
    // Thin bands of high cloud catching the last light.
    float streak = sin(direction.x / (elevation + 0.35) * 3.0 + 1.7 + Time * 0.02) * sin(elevation * 41.0 + direction.x * 2.3);
    colour += glow * 0.35 * smoothstep(0.3, 1.0, streak) * smoothstep(0.03, 0.1, elevation) *
              (1.0 - smoothstep(0.12, 0.4, elevation));
    float sun = max(dot(direction, sunDirection), 0.0);
    colour += sunColour * (0.05 * pow(sun, 8.0) + 0.25 * pow(sun, 90.0));
    colour += sunColour * 5.0 * smoothstep(0.99975, 0.99988, sun);
    return colour;
}

vec3 Background(vec3 direction)
{
    return mix(Dusk(direction), SkyCube(direction), clamp(SkyboxMix, 0.0, 1.0));
}

// What the air in a direction glows with: the horizon's light, dimmed, with the sun's glare. The
// nebula's share is its deep violet, not a second look at the cube.
vec3 Haze(vec3 direction)
{
    vec2 level = normalize(direction.xz + 1e-5);
    float sunSide = max(dot(level, normalize(sunDirection.xz)), 0.0);
    vec3 dusk = horizonColour * (0.12 + 0.45 * sunSide * sunSide) + sunColour * 0.03 * pow(sunSide, 8.0);
    return mix(dusk, vec3(0.035, 0.02, 0.06), clamp(SkyboxMix, 0.0, 1.0));
}

// ---------------------------------------------------------------- shapes

// `stretch` is how much the twist steepens distances around p: a point r from the axis moves
// r x the turn per unit of height, so distances shrink by 1 / sqrt(1 + (r x turn rate)^2). Taken
// where the ray is, with half a unit of room, rather than at the rim of the whole sculpture.
vec3 SculptureSpace(vec3 p, out float stretch)
{
    p -= sculptureCentre;
    // The twist turns each height by 2 atan(y x twist / 2): a rotation from one division, where
    // a sine and a cosine per look would cost more than the rest of the shape.
    float h = 0.5 * p.y * twist;
    float across = 1.0 / (1.0 + h * h);
    vec2 turn = vec2(1.0 - h * h, 2.0 * h) * across;
    float rate = twist * across;
    stretch = inversesqrt(1.0 + (dot(p.xz, p.xz) + 0.5) * rate * rate);
    p.xz = mat2(turn.x, -turn.y, turn.y, turn.x) * p.xz;
    p.xz = spin * p.xz;
    p.yz = tilt * p.yz;
    return p;
}

vec3 SculptureSpace(vec3 p)
{
    float stretch;
    return SculptureSpace(p, stretch);
}

// How far a point outside lies from a solid (distance `solid`) with a cut taken out of it (`cut`:
// how deep the point lies inside what is cut away), for what a passing ray came near. The larger
// of the two, which the march goes by, is only a bound by the cut's rims, where a ray that passes
// through the cut would think itself nearer the solid than it was, and the rims would dot; there
// the rim is what lies nearest, across both distances.
float CarvedOutline(float solid, float cut)
{
    return length(max(vec2(solid, cut), 0.0));
}

float SlashField(vec3 q)
{
    // Thin slabs across the body along a tilted axis, drifting slowly through it.
    float along = dot(q, vec3(0.620, 0.744, 0.248));
    return abs(mod(along + Time * 0.15, 0.7) - 0.35) - 0.035 * Slashes;
}

// Everything of the sculpture but its core, with the core's distance in `core` (the core is the
// lantern: it casts no shadow). `part`: 0 outer frame, 1 inner frame, 2 ring, 3 core. `outline`:
// the distance to the sculpture's silhouettes, core and all, for what a passing ray came near,
// measured to the rims of the holes and cuts as they are.
float SculptureShell(vec3 p, out float core, out float part, out float outline)
{
    float stretch;
    vec3 q = SculptureSpace(p, stretch);

    float frame = BoxFrame(q, 1.1, 0.12, burst) - 0.08;
    // Round holes drilled along all three axes, a row of them through every bar.
    vec3 cell = mod(q + 0.25, 0.5) - 0.25;
    float holes = min(min(length(cell.xy), length(cell.yz)), length(cell.zx)) - holeRadius;

    vec3 r = innerTurn * q;
    float innerFrame = BoxFrame(r, 0.6, 0.045, 0.0) - 0.02;
    r.xy = ringTurn * r.xy;
    float ring = length(vec2(length(r.xz) - 0.47, r.y)) - 0.022;
    core = length(q) - coreRadius;

    float slash = SlashField(q);
    float carve = max(-holes, -slash);
    float outer = max(frame, carve);
    float inner = max(innerFrame, -slash);

    float d = min(outer, min(inner, ring));
    part = outer <= d ? 0.0 : (inner <= d ? 1.0 : 2.0);
    part = core < d ? 3.0 : part;
    outline = min(min(CarvedOutline(frame, carve), CarvedOutline(innerFrame, -slash)), min(ring, core)) * stretch;
    core *= stretch;
    return d * stretch;
}

// The outer frame alone, and a bound for what it encloses (the inner frame, ring and core all lie
// within 1.12 of the centre): enough to march the outer reaches of the sculpture's ball. `frame`
// is the outer frame's outline, as the shell's.
float SculptureOuter(vec3 p, out float frame)
{
    float stretch;
    vec3 q = SculptureSpace(p, stretch);
    float plain = BoxFrame(q, 1.1, 0.12, burst) - 0.08;
    vec3 cell = mod(q + 0.25, 0.5) - 0.25;
    float holes = min(min(length(cell.xy), length(cell.yz)), length(cell.zx)) - holeRadius;
    float carve = max(-holes, -SlashField(q));
    float outer = max(plain, carve);
    frame = CarvedOutline(plain, carve) * stretch;
    return min(outer, length(q) - 1.12) * stretch;
}

// The monolith nearest to p, in its own frame: x across its face, y up, z outwards from the
// ring. The twelve stand at 15 + 30k degrees, so mirroring about both axes, the diagonal and the
// 30 degree line brings every point into the cell of the one at 15 degrees; the cells are exact
// sectors, so the folded distance is the true one.
vec3 PillarSpace(vec3 p)
{
    vec2 r = abs(p.xz - sculptureCentre.xz);
    r = r.x > r.y ? r.yx : r;
    const vec2 across30 = vec2(0.866025, -0.5);
    r -= 2.0 * max(dot(r, across30), 0.0) * across30;
    const vec2 axis = vec2(0.258819, 0.965926);
    return vec3(dot(r, vec2(axis.y, -axis.x)), p.y, dot(r, axis) - ringRadius);
}

float PillarIndex(vec3 p)
{
    vec2 r = p.xz - sculptureCentre.xz;
    return floor(atan(r.x, r.y) / (6.28318 / pillarCount));
}

// A shaft between a cap and a base of the same block: folding the height about the middle makes
// the two ends one box.
float Pillars(vec3 p)
{
    vec3 q = PillarSpace(p);
    float middle = 0.5 * (pillarTop + floorHeight);
    float reach = 0.5 * (pillarTop - floorHeight);
    float shaft = Box(q - vec3(0.0, middle, 0.0), vec3(0.36, reach, 0.2)) - 0.03;
    vec3 ends = vec3(q.x, abs(q.y - middle) - reach + 0.12, q.z);
    float block = Box(ends, vec3(0.47, 0.12, 0.3)) - 0.02;
    return min(shaft, block);
}

// The sculpture with its core: all there is to meet inside its ball, where the monoliths stand
// more than five units away.
float SculptureSolid(vec3 p, out float part, out float outline)
{
    float core;
    float sculpture = SculptureShell(p, core, part, outline);
    return min(sculpture, core);
}

float SculptureSolid(vec3 p, out float part)
{
    float outline;
    return SculptureSolid(p, part, outline);
}

// The outer frame with its holes and cuts: all that throws shadows inside the sculpture's ball
// (the glowing core is the lantern and casts none; the inner frame and ring mostly stand in the
// outer frame's shadow, or, for the lantern, inside the cage its light leaves from).
float OuterFrame(vec3 p)
{
    float stretch;
    vec3 q = SculptureSpace(p, stretch);
    float outer = BoxFrame(q, 1.1, 0.12, burst) - 0.08;
    vec3 cell = mod(q + 0.25, 0.5) - 0.25;
    float holes = min(min(length(cell.xy), length(cell.yz)), length(cell.zx)) - holeRadius;
    return max(max(outer, -holes), -SlashField(q)) * stretch;
}

// How far a ray runs before it leaves the stage for good: over the tops of everything, or out
// through the cylinder the monoliths stand in. Marches stop there.
float StageExit(vec3 origin, vec3 direction)
{
    float over = direction.y > 1e-4 ? (solidTop - origin.y) / direction.y : farDistance;
    vec2 o = origin.xz - sculptureCentre.xz;
    float a = max(dot(direction.xz, direction.xz), 1e-6);
    float b = dot(o, direction.xz);
    float c = dot(o, o) - (ringRadius + 1.0) * (ringRadius + 1.0);
    float discriminant = b * b - a * c;
    float beyond = discriminant > 0.0 ? (-b + sqrt(discriminant)) / a : 0.0;
    return max(min(over, beyond), 0.0);
}

// Where a ray enters the ball that holds the sculpture: 0 from inside it, far beyond everything
// when it passes by. Marches cross the open stage to there against the monoliths alone.
float BallEntry(vec3 origin, vec3 direction)
{
    vec3 o = origin - sculptureCentre;
    float b = dot(o, direction);
    float c = dot(o, o) - sculptureBall * sculptureBall;
    float discriminant = b * b - c;
    float entry = -b - sqrt(max(discriminant, 0.0));
    return c < 0.0 ? 0.0 : (discriminant > 0.0 && entry > 0.0 ? entry : 4.0 * farDistance);
}

// Whether a ray at p has left the stage for good: above everything and rising, or out past the
// monoliths and moving away.
bool Gone(vec3 p, vec3 direction)
{
    vec2 fromCentre = p.xz - sculptureCentre.xz;
    bool outside = dot(fromCentre, fromCentre) > (ringRadius + 1.0) * (ringRadius + 1.0) && dot(fromCentre, direction.xz) > 0.0;
    return (p.y > solidTop && direction.y >= 0.0) || outside;
}

// The distance to the first solid along the ray, or -1, with the part met (the sculpture's, 0
// to 3, or 4 for a monolith). The sculpture is by far the dearest shape, so a ray crosses the
// open stage against the monoliths up to where it enters the ball that holds the sculpture,
// marches the sculpture alone inside that ball (the monoliths stand far outside it), and once
// out of it meets only monoliths again. Steps never shrink below a fraction of a pixel's width,
// so rays that graze the bars do not crawl along them. Every step notes how near the ray passed
// what it looks for, for the silhouettes' edges.
float March(vec3 origin, vec3 direction, float limit, float tolerance, out float part, out float gap)
{
    float t = 0.0;
    gap = 0.0;
    float hit = -1.0;
    part = 4.0;
    bool done = false;
    float entry = BallEntry(origin, direction);
    for (int i = 0; i < 32; ++i)
    {
        vec3 p = origin + direction * t;
        float pillar = Pillars(p);
        Passing(pillar - tolerance * (1.0 + t), t);
        hit = pillar < tolerance * (1.0 + t) ? t : -1.0;
        gap = pillar;
        done = hit >= 0.0 || t > limit || Gone(p, direction);
        if (done || t >= entry)
            break;
        t = min(t + pillar, entry);
    }
    // Within the ball but outside the inner parts' reach only the outer frame is looked at.
    for (int i = 0; i < 24; ++i)
    {
        if (done)
            break;
        vec3 p = origin + direction * t;
        float frame;
        float d = SculptureOuter(p, frame);
        Passing(frame - tolerance * (1.0 + t), t);
        vec3 fromCentre = p - sculptureCentre;
        if (dot(fromCentre, fromCentre) < 1.3 * 1.3 || d < tolerance * (1.0 + t))
            break;
        t += max(d, 0.001 * t);
        bool leaving = dot(fromCentre, fromCentre) > sculptureBall * sculptureBall && dot(fromCentre, direction) > 0.0;
        done = t > limit;
        if (done || leaving)
            break;
    }
    for (int i = 0; i < 40; ++i)
    {
        if (done)
            break;
        vec3 p = origin + direction * t;
        float outline;
        float d = SculptureSolid(p, part, outline);
        Passing(outline - tolerance * (1.0 + t), t);
        hit = d < tolerance * (1.0 + t) ? t : -1.0;
        gap = d;
        t += max(d, 0.001 * t);
        vec3 fromCentre = p - sculptureCentre;
        bool leaving = dot(fromCentre, fromCentre) > sculptureBall * sculptureBall && dot(fromCentre, direction) > 0.0;
        done = hit >= 0.0 || t > limit;
        if (done || leaving)
            break;
    }
    for (int i = 0; i < 24; ++i)
    {
        if (done)
            break;
        vec3 p = origin + direction * t;
        float pillar = Pillars(p);
        Passing(pillar - tolerance * (1.0 + t), t);
        hit = pillar < tolerance * (1.0 + t) ? t : -1.0;
        gap = pillar;
        part = 4.0;
        t += pillar;
        done = hit >= 0.0 || t > limit || Gone(p, direction);
        if (done)
            break;
    }
    return hit;
}

// The floor's mirror image up to where its ray enters the sculpture's ball: what of the
// monoliths stands before it (what lies beyond the ball is too far and too dim in a glossy floor
// to look for). Returns its distance or -1; `t` is where the image's march goes on in the ball,
// `done` when it need not.
float MirrorApproach(vec3 origin, vec3 direction, float limit, out float t, out bool done)
{
    t = 0.0;
    float hit = -1.0;
    done = false;
    float entry = BallEntry(origin, direction);
    for (int i = 0; i < 24; ++i)
    {
        vec3 p = origin + direction * t;
        float pillar = Pillars(p);
        hit = pillar < 0.03 * (1.0 + t) ? t : -1.0;
        done = hit >= 0.0 || t > limit || Gone(p, direction);
        if (done || t >= entry)
            break;
        t = min(t + pillar, entry);
    }
    return hit;
}

// What the shading needs of the solids after the march. Where the ray met one: the gradient at
// `position`, where the march measured `gap`, from three more looks (straight up elsewhere).
// Where it met the floor: the mirror image's march on through the sculpture's ball from `t`
// along the mirrored ray, with its distance (or -1) in `image` and the part seen in `part`. No
// pixel needs both, and a loop ends once every pixel shaded alongside has left it, while both
// sides of a branch always run: so the two share one loop, each pixel taking its own turns, and
// pixels that met neither pay for one look instead of four.
vec3 NormalAndImage(vec3 position, float gap, bool met, vec3 origin, vec3 direction, float limit, float t,
                    bool marching, inout float image, out float part)
{
    const float e = 0.0015;
    vec3 looks = vec3(gap, gap + 1.0, gap);
    part = 4.0;
    marching = marching && !met;
    for (int i = 0; i < 20; ++i)
    {
        bool looking = met && i < 3;
        vec3 p = looking ? position + vec3(i == 0 ? e : 0.0, i == 1 ? e : 0.0, i == 2 ? e : 0.0) : origin + direction * t;
        float seen;
        float d = SculptureSolid(p, seen);
        // The solids the view ray marches against: the sculpture and the monoliths (the floor is
        // a plane, met exactly).
        float look = min(d, Pillars(p));
        looks = vec3(looking && i == 0 ? look : looks.x, looking && i == 1 ? look : looks.y, looking && i == 2 ? look : looks.z);
        bool hit = d < 0.03 * (1.0 + t);
        image = marching ? (hit ? t : -1.0) : image;
        part = marching ? seen : part;
        vec3 fromCentre = p - sculptureCentre;
        bool leaving = dot(fromCentre, fromCentre) > sculptureBall * sculptureBall && dot(fromCentre, direction) > 0.0;
        t += marching ? max(d, 0.004 * t) : 0.0;
        marching = marching && !hit && t <= limit && !leaving;
        if (!marching && !(met && i < 2))
            break;
    }
    return normalize(looks - gap);
}

// Soft shadow towards a light `reach` away; the penumbra widens with the distance to the caster.
// Like the march, it crosses the open stage against the monoliths and the sculpture's ball and
// looks at the sculpture only inside the ball; past it, nothing that matters stands in the way.
// Every pixel enters the loop inside the ball, most to leave at once, so that loop's first turn
// takes the occlusion's look at the outer frame from `occluded` (its distance in `frame`) instead.
float Shadow(vec3 origin, vec3 direction, float reach, vec3 occluded, out float frame)
{
    // The lantern is small and near: its shadows are crisp, so the holes draw on what they fall on.
    float sharpness = 8.0 + 16.0 * lantern;
    float light = 1.0;
    float t = 0.03;
    bool done = false;
    for (int i = 0; i < 10; ++i)
    {
        vec3 p = origin + direction * t;
        float pillar = Pillars(p);
        float ball = length(p - sculptureCentre) - sculptureBall;
        light = min(light, sharpness * pillar / t);
        done = light < 0.01 || t > reach || p.y > solidTop;
        if (done || ball < 0.02)
            break;
        t += clamp(min(pillar, ball + 0.01), 0.05, 2.5);
    }
    frame = 1e4;
    for (int i = 0; i < 11; ++i)
    {
        bool shading = i > 0;
        vec3 p = shading ? origin + direction * t : occluded;
        float h = OuterFrame(p);
        frame = shading ? frame : h;
        light = shading ? min(light, sharpness * h / t) : light;
        t += shading ? clamp(h, 0.04, 0.6) : 0.0;
        vec3 fromCentre = p - sculptureCentre;
        bool leaving = dot(fromCentre, fromCentre) > sculptureBall * sculptureBall && dot(fromCentre, direction) > 0.0;
        done = done || (shading && (light < 0.01 || t > reach || leaving));
        if (done)
            break;
    }
    light = clamp(light, 0.0, 1.0);
    return light * light * (3.0 - 2.0 * light);
}

// The look at q, a third of a unit out along the normal, with the outer frame's distance from q
// already taken (see Shadow): how much of that stands inside something (the outer frame, a
// monolith or the floor; the inner parts are all but hidden in the frame).
float Occlusion(vec3 q, float frame)
{
    float shade = 0.9 * max(0.3 - min(min(frame, Pillars(q)), q.y - floorHeight), 0.0);
    // Deep contact darkness always, where a bar meets a bar or a monolith the floor; AoFactor
    // deepens it further.
    return clamp(1.0 - shade * (2.6 + 3.0 * aoDepth), 0.0, 1.0);
}

// ---------------------------------------------------------------- surfaces

struct Surface
{
    vec3 albedo;
    vec3 specular;   // reflectance at normal incidence
    float shininess;
    float rim;       // how much the low sun wraps around its silhouettes
    vec3 emission;
};

Surface Pick(Surface a, Surface b, bool useB)
{
    Surface s;
    s.albedo = useB ? b.albedo : a.albedo;
    s.specular = useB ? b.specular : a.specular;
    s.shininess = useB ? b.shininess : a.shininess;
    s.rim = useB ? b.rim : a.rim;
    s.emission = useB ? b.emission : a.emission;
    return s;
}

Surface SculptureSurface(vec3 p, float part, vec3 n, vec3 toEye)
{
    vec3 q = SculptureSpace(p);
    float facing = max(dot(n, toEye), 0.0);
    float slashGlow = 0.0;
    {
        float edge = abs(SlashField(q));
        slashGlow = Slashes * (2.2 * exp(-edge * 160.0) + 0.6 * exp(-edge * 40.0));
    }

    // Outer frame: dark polished metal, with a lit line inlaid along the middle of every face of
    // every bar; the walls of the cuts glow from inside.
    vec3 a = abs(q);
    float smallest = min(a.x, min(a.y, a.z));
    vec3 offCentre = abs(a - 0.98 - burst) + step(a, vec3(smallest + 1e-4)) * 9.0;
    float inlay = 1.0 - smoothstep(0.012, 0.022, min(offCentre.x, min(offCentre.y, offCentre.z)));
    Surface outer;
    outer.albedo = vec3(0.02);
    outer.specular = vec3(0.3, 0.29, 0.28);
    outer.shininess = 90.0;
    outer.rim = 0.35;
    outer.emission = mix(horizonColour * 3.0, accentColour, 0.35) * inlay * (0.5 + 0.8 * Slashes + 1.5 * lantern * kick) +
                     accentColour * slashGlow;

    // Inner frame: glazed ceramic tinted by the palette; the cuts glow through it too.
    Surface inner;
    inner.albedo = mix(vec3(0.55), accentColour, 0.3);
    inner.specular = vec3(0.05);
    inner.shininess = 150.0;
    inner.rim = 0.35;
    inner.emission = accentColour * slashGlow;

    Surface ring;
    ring.albedo = vec3(0.05);
    ring.specular = vec3(0.3);
    ring.shininess = 80.0;
    ring.rim = 0.35;
    ring.emission = accentColour * (0.8 + 1.2 * corePulse);

    // The core: hot at the centre, cooler where the surface turns away; white-gold as a lantern.
    Surface core;
    core.albedo = vec3(0.2);
    core.specular = vec3(0.04);
    core.shininess = 40.0;
    core.rim = 0.35;
    float bands = 0.8 + 0.2 * sin(q.y * 40.0 - Time * 3.0);
    vec3 rim = mix(accentColour, lanternColour, lantern) * (1.0 + 1.2 * corePulse) * bands;
    core.emission = mix(rim, vec3(2.5 + 2.0 * corePulse) + lanternColour * 2.0 * lantern, pow(facing, 3.0));

    Surface s = Pick(outer, inner, part > 0.5);
    s = Pick(s, ring, part > 1.5);
    return Pick(s, core, part > 2.5);
}

Surface PillarSurface(vec3 p)
{
    vec3 q = PillarSpace(p);
    float index = PillarIndex(p);
    Surface s;
    // Stacked blocks of dark stone, each a little different, with fine joints between them.
    float course = q.y / 0.9;
    float block = Hash(vec2(floor(course), index));
    float joint = smoothstep(0.0, 0.04, 0.5 - abs(fract(course) - 0.5));
    s.albedo = vec3(0.05, 0.046, 0.044) * (0.75 + 0.5 * block) * (0.35 + 0.65 * joint);
    s.specular = vec3(0.04);
    s.shininess = 24.0;
    s.rim = 0.2;
    // A lit seam down the face turned to the sculpture, with a slow pulse climbing it.
    float seam = (1.0 - smoothstep(0.018, 0.03, abs(q.x))) * step(q.z, -0.18);
    seam *= step(floorHeight + 0.3, q.y) * step(q.y, pillarTop - 0.22);
    float climb = 0.55 + 0.45 * sin(q.y * 1.3 - Time * 2.2 + index * 1.7);
    s.emission = accentColour * seam * climb * (0.7 + 1.6 * Slashes);
    return s;
}

Surface FloorSurface(vec3 p)
{
    Surface s;
    vec2 tile = floor(p.xz * 0.5);
    float shade = Hash(tile);
    s.albedo = vec3(0.07, 0.068, 0.066) * (0.7 + 0.6 * shade) * (1.0 + 1.0 * lantern);
    s.specular = vec3(0.06);
    s.shininess = 200.0;
    s.rim = 0.0;
    // Thin lit joints between the tiles, blurred with distance so they never shimmer.
    vec2 joint = abs(fract(p.xz * 0.5) - 0.5);
    vec2 width = fwidth(p.xz * 0.5) + 0.005;
    vec2 lines = 1.0 - smoothstep(vec2(0.0), width, 0.5 - joint);
    float line = max(lines.x, lines.y) * min(0.01 / (width.x + width.y), 1.0);
    s.emission = mix(accentColour, horizonColour, 0.4) * line * 0.25;
    return s;
}

// The look of the surface at p, of the part the march met there, or of the floor.
Surface SurfaceAt(vec3 p, float part, vec3 n, vec3 toEye, bool onFloor)
{
    Surface s = Pick(SculptureSurface(p, part, n, toEye), PillarSurface(p), part > 3.5);
    return Pick(s, FloorSurface(p), onFloor);
}

// The key light is a stage light aimed at the sculpture: full in a pool around it, a little
// spill beyond, so the floor towards the monoliths falls to black.
float KeyPool(vec3 p)
{
    vec3 fromCentre = p - sculptureCentre;
    vec3 across = fromCentre - keyDirection * dot(fromCentre, keyDirection);
    return 0.12 + 0.88 * exp(-dot(across, across) * 0.045);
}

// The lantern's light arriving at p, before its shadow: the core's colour over the square of the
// distance, with a throb on every beat.
vec3 LanternLight(vec3 p)
{
    vec3 toCore = sculptureCentre - p;
    return lanternColour * (10.0 + 8.0 * kick) * lantern / (0.3 + dot(toCore, toCore));
}

// Direct light, bounce, sky and core light on a surface, plus `world`, what its gloss mirrors.
vec3 Shade(Surface s, vec3 p, vec3 n, vec3 toEye, float occlusion, float shadow, vec3 world)
{
    float view = max(dot(n, toEye), 0.0);
    vec3 fresnel = s.specular + (1.0 - s.specular) * pow(1.0 - view, 5.0);
    float gloss = (s.shininess + 8.0) / 25.0;

    // The one shadowed light: the key light on stage, the core once it is a lantern.
    vec3 toCore = normalize(sculptureCentre - p);
    vec3 lightDirection = lantern > 0.5 ? toCore : keyDirection;
    vec3 lightColour = keyColour * KeyPool(p) * (1.0 - lantern) + LanternLight(p);
    float facing = max(dot(n, lightDirection), 0.0);
    vec3 halfway = normalize(lightDirection + toEye);
    float highlight = pow(max(dot(n, halfway), 0.0), s.shininess) * gloss;
    vec3 colour = (s.albedo + fresnel * highlight) * lightColour * facing * shadow;

    // The low sun behind: a rim around the silhouettes and a glint on what faces it.
    float sunFacing = max(dot(n, sunDirection), 0.0);
    float rim = pow(1.0 - view, 3.0) * max(dot(n, sunDirection) + 0.5, 0.0);
    vec3 sunHalf = normalize(sunDirection + toEye);
    float glint = pow(max(dot(n, sunHalf), 0.0), s.shininess) * gloss;
    // What lies in the key light's shadow loses most of its fill as well: the light is bright
    // and the shadows under it deep, not grey.
    float inShadow = mix(0.2, 1.0, shadow);
    colour += sunColour * (1.0 - 0.6 * lantern) * (s.albedo * sunFacing + fresnel * glint * sunFacing + rim * s.rim) * occlusion * inShadow;

    // Sky from above, the lit floor from below (fading as it sinks), both occluded.
    vec3 sky = mix(horizonColour * 0.3, zenithColour * 2.5 + horizonColour * 0.1, n.y * 0.5 + 0.5);
    float bounce = max(-n.y, 0.0) * exp(-0.5 * max(p.y - floorHeight, 0.0));
    colour += s.albedo * (sky * (0.4 - 0.28 * lantern) + keyColour * 0.12 * bounce) * occlusion * inShadow;

    // On stage the core lights its surroundings softly, unshadowed.
    float coreDistance2 = dot(sculptureCentre - p, sculptureCentre - p);
    float coreFacing = max(dot(n, toCore), 0.0);
    colour += s.albedo * accentColour * coreFacing * (1.0 + 1.8 * corePulse) * 1.6 * (1.0 - lantern) / (1.0 + coreDistance2);

    return colour + world * fresnel * occlusion + s.emission;
}

// The colour of a surface seen in the floor's mirror, lit as if it faced every light halfway:
// it shows blurred and dimmed there, and needs no normal, shadow, gloss or detail.
vec3 ShadeReflected(vec3 p, float part)
{
    // Each part by its average look: the mirror blurs away the detail anyway.
    vec3 light = keyColour * KeyPool(p) * (1.0 - lantern) * 0.5 + LanternLight(p) * 0.6 + sunColour * 0.1 + horizonColour * 0.3;
    vec3 outer = vec3(0.02) * light + (mix(horizonColour * 3.0, accentColour, 0.35) * 0.05 + accentColour * 0.25) * (0.2 + Slashes);
    vec3 inner = mix(vec3(0.55), accentColour, 0.3) * light + accentColour * 0.15 * Slashes;
    vec3 ring = vec3(0.05) * light + accentColour * (0.8 + 1.2 * corePulse);
    vec3 core = vec3(2.5 + 2.0 * corePulse) + lanternColour * 2.0 * lantern;
    vec3 pillar = vec3(0.08) * light + accentColour * 0.02 * (0.7 + 1.6 * Slashes);
    vec3 colour = part < 0.5 ? outer : (part < 1.5 ? inner : (part < 2.5 ? ring : core));
    return part > 3.5 ? pillar : colour;
}

// ---------------------------------------------------------------- the frame

void SetUp()
{
    spin = mat2(turns.x, -turns.y, turns.y, turns.x);
    tilt = mat2(turns.z, -turns.w, turns.w, turns.z);
    innerTurn = mat3(innerTurnX.xyz, innerTurnY.xyz, innerTurnZ.xyz);
    ringTurn = mat2(innerTurnX.w, -innerTurnY.w, innerTurnY.w, innerTurnX.w);
    twist = innerTurnZ.w;
    floorHeight = shape.x;
    coreRadius = shape.y;
    holeRadius = shape.w;
    burst = beat.x;
    lantern = beat.y;
    // The outer frame's corners reach 1.18 x sqrt(3); burst bars stand out to 1.74 across.
    sculptureBall = 2.1 + 0.65 * lantern;
    kick = beat.z;
    corePulse = beat.w;
    horizonColour = horizonGlow.rgb;
    vividness = horizonGlow.w;
    zenithColour = zenithGlow.rgb;
    toe = zenithGlow.w;
    accentColour = accent;
    sunColour = sunLight;
    keyColour = keyLight;
    lanternColour = lanternLight;
    aoDepth = AoFactor - 2.0 * floor(max(AoFactor + 0.5, 0.0) / 2.0);
}

// The stage: the sculpture in its ring of monoliths, in linear light.
vec3 Stage(vec3 origin, vec3 direction)
{

    // The floor is met exactly; the march only looks for what stands before it.
    float floorT = abs(direction.y) > 1e-5 ? (floorHeight - origin.y) / direction.y : -1.0;
    float limit = min(floorT > 0.0 ? min(floorT, farDistance) : farDistance, StageExit(origin, direction));
    float part;
    float gap;
    float t = March(origin, direction, limit, 0.002, part, gap);

    bool onSolid = t > 0.0;
    bool onFloor = !onSolid && floorT > 0.0;
    bool onSky = !onSolid && !onFloor;
    float distance = onSolid ? t : (onFloor ? floorT : farDistance * 4.0);
    vec3 position = origin + direction * min(distance, farDistance);

    // Each tile lies a little out of true, which breaks up the mirror image at the joints.
    vec2 tile = floor(position.xz * 0.5);
    vec3 tileNormal = normalize(vec3(Hash(tile + 3.1) - 0.5, 60.0, Hash(tile + 7.7) - 0.5));
    tileNormal = dot(tileNormal, direction) > 0.0 ? -tileNormal : tileNormal;
    // What the floor's gloss mirrors: the monoliths before the sculpture's ball, then, with the
    // solids' normal, the sculpture.
    vec3 floorLit = position + tileNormal * 0.01;
    vec3 imaged = reflect(direction, tileNormal);
    float imageLimit = onFloor && floorT < 45.0 ? min(30.0, StageExit(floorLit, imaged)) : 0.0;
    float imageAt;
    bool imageDone;
    float bounce = MirrorApproach(floorLit, imaged, imageLimit, imageAt, imageDone);
    float bouncePart;
    vec3 normal = NormalAndImage(position, gap, onSolid, floorLit, imaged, imageLimit, imageAt,
                                 onFloor && imageLimit > 0.0 && !imageDone, bounce, bouncePart);

    // One set of lights for whatever the ray met.
    normal = onFloor ? tileNormal : normal;
    normal = dot(normal, direction) > 0.0 ? -normal : normal;
    Surface s = SurfaceAt(position, part, normal, -direction, onFloor);
    vec3 lit = position + normal * 0.01;
    vec3 toCore = sculptureCentre - lit;
    float coreDistance = length(toCore);
    vec3 lightDirection = lantern > 0.5 ? toCore / coreDistance : keyDirection;
    // The lantern's light leaves its cage (the inner frame) whole: shadows are cast from there out.
    float reach = lantern > 0.5 ? coreDistance - 1.15 : StageExit(lit, lightDirection);
    vec3 occluded = position + normal * 0.3;
    float frame;
    float shadow = Shadow(lit, lightDirection, onSky ? 0.0 : reach, occluded, frame);
    shadow = dot(normal, lightDirection) > 0.0 ? shadow : 0.0;
    float occlusion = Occlusion(occluded, frame);

    // What the gloss mirrors: sky above the horizon, dark floor below; on the floor, the
    // sculpture and the monoliths too, fading with the distance the image travels.
    vec3 mirrored = reflect(direction, normal);
    // The floor runs out at the horizon and would meet the sky there in a step: a floor pixel
    // within a pixel of the horizon takes the sky's colour by how near it lies, a ramp wholly on
    // the floor's side, as the silhouettes' ramps lie outside them. Its gloss mirrors the sky
    // straight on, so one look at the sky serves both.
    float skyShare = onFloor ? clamp(1.0 - abs(direction.y) / pixelAngle, 0.0, 1.0) : 0.0;
    // Once the core alone lights the stage, the sky darkens around it too.
    vec3 sky = Background(onSky || skyShare > 0.0 ? direction : mirrored) * (1.0 - 0.45 * lantern);
    vec3 haze = Haze(direction);
    vec3 world = mix(haze * 0.15, sky, smoothstep(-0.2, 0.15, mirrored.y));
    bounce = onFloor ? bounce : -1.0;
    vec3 seen = ShadeReflected(lit + mirrored * max(bounce, 0.0), bouncePart);
    world = bounce > 0.0 ? mix(seen, world * 0.5, 1.0 - exp(-0.06 * bounce)) : world;

    vec3 colour = onSky ? sky : Shade(s, position, normal, -direction, occlusion, shadow, world);

    // The core's glow in the air, hidden when something solid stands in front of it.
    vec3 fromEye = sculptureCentre - origin;
    float along = dot(fromEye, direction);
    float miss = length(fromEye - direction * along);
    float visible = smoothstep(along - 1.0, along + 0.4, distance) * step(0.0, along);
    vec3 glowColour = mix(accentColour, lanternColour, lantern);
    colour += glowColour * (0.25 + 0.5 * corePulse + 0.6 * lantern) * visible * 0.3 / (1.0 + miss * miss * (6.0 + 10.0 * lantern));

    // Haze with distance, and mist that thickens towards and below the floor's resting height.
    float rise = abs(direction.y) > 1e-4 ? direction.y : 1e-4;
    float height = origin.y - mistLevel;
    const float falloff = 0.8;
    float mist = 0.02 * exp(-falloff * height) * (1.0 - exp(-falloff * rise * distance)) / (falloff * rise);
    float fog = onSky ? 0.0 : 1.0 - exp(-(0.005 * distance + max(mist, 0.0)));
    colour = mix(colour, haze, fog);
    edgeAlpha = onSolid ? 1.0 : EdgeShare();
    return mix(colour, sky, skyShare);
}

// ---------------------------------------------------------------- the salt flat (world 1)
// A white salt flat at dawn under a pale sky, wet in patches that mirror it, with a procession
// of stone gates walking towards the low sun; a ring hangs turning in the nearest gate. The sun
// stands in front, so the gates throw long shadows towards the eye and the light is in the air.

const vec3 dawnDirection = vec3(0.192, 0.136, -0.972);   // (0.2, 0.14, -1) normalised
const float gatePitch = 13.0;

float Gates(vec3 p)
{
    vec3 q = p - sculptureCentre;
    q.z -= gatePitch * floor(q.z / gatePitch + 0.5);
    q.x = abs(q.x);
    float reach = 0.5 * (3.6 - floorHeight);
    float legs = Box(q - vec3(3.0, floorHeight + reach, 0.0), vec3(0.3, reach, 0.3));
    float beam = Box(q - vec3(0.0, 3.45, 0.0), vec3(4.2, 0.22, 0.42));
    float tie = Box(q - vec3(0.0, 2.6, 0.0), vec3(3.2, 0.12, 0.2));
    return min(legs, min(beam, tie)) - 0.03;
}

// The ring that hangs in the gate nearest the centre, turned by the sculpture's spin and tilt.
float HangingRing(vec3 p)
{
    vec3 q = p - sculptureCentre - vec3(0.0, 1.0, 0.0);
    q.xz = spin * q.xz;
    q.yz = tilt * q.yz;
    return length(vec2(length(q.xy) - 1.5, q.z)) - 0.1 - 0.05 * RotationMix;
}

float SaltSolid(vec3 p)
{
    return min(Gates(p), HangingRing(p));
}

vec3 DawnSky(vec3 direction)
{
    float elevation = max(direction.y, 0.0);
    float sun = max(dot(direction, dawnDirection), 0.0);
    vec3 horizon = mix(vec3(0.34, 0.25, 0.16), horizonColour * 0.9 + 0.08, 0.3);
    vec3 zenith = vec3(0.05, 0.1, 0.24);
    vec3 colour = mix(horizon, zenith, pow(elevation, 0.5));
    colour += vec3(0.5, 0.36, 0.2) * (0.4 * pow(sun, 6.0) + 0.8 * pow(sun, 60.0));
    colour += vec3(6.0, 5.0, 3.6) * smoothstep(0.9996, 0.9998, sun);
    return mix(colour, SkyCube(direction), clamp(SkyboxMix, 0.0, 1.0));
}

vec3 SaltFlat(vec3 origin, vec3 direction)
{
    float floorT = direction.y < -1e-5 ? (floorHeight - origin.y) / direction.y : -1.0;
    float limit = floorT > 0.0 ? min(floorT, 90.0) : 90.0;
    float t = 0.0;
    float hit = -1.0;
    for (int i = 0; i < 56; ++i)
    {
        float d = SaltSolid(origin + direction * t);
        Passing(d - 0.002 * (1.0 + t), t);
        if (d < 0.002 * (1.0 + t) || t > limit)
        {
            hit = d < 0.002 * (1.0 + t) ? t : -1.0;
            break;
        }
        t += d;
    }
    bool onSolid = hit > 0.0;
    bool onFloor = !onSolid && floorT > 0.0 && floorT < 400.0;
    edgeAlpha = onSolid ? 1.0 : EdgeShare();
    if (!onSolid && !onFloor)
        return DawnSky(direction);

    float distance = onSolid ? hit : floorT;
    vec3 p = origin + direction * distance;
    vec3 n = vec3(0.0, 1.0, 0.0);
    if (onSolid)
    {
        const float e = 0.002;
        float d = SaltSolid(p);
        n = normalize(vec3(SaltSolid(p + vec3(e, 0.0, 0.0)), SaltSolid(p + vec3(0.0, e, 0.0)), SaltSolid(p + vec3(0.0, 0.0, e))) - d);
    }
    n = dot(n, direction) > 0.0 ? -n : n;

    // The long shadows towards the eye.
    float shadow = 1.0;
    float s = 0.05;
    vec3 lit = p + n * 0.01;
    for (int i = 0; i < 20; ++i)
    {
        float h = SaltSolid(lit + dawnDirection * s);
        shadow = min(shadow, 10.0 * h / s);
        s += clamp(h, 0.08, 3.0);
        if (shadow < 0.02 || s > 40.0)
            break;
    }
    shadow = clamp(shadow, 0.0, 1.0);

    // Salt crust: a net of low white ridges between dull plates, anti-aliased by their size on
    // screen; stone gates of warm sandstone, the ring of polished bronze.
    vec3 albedo = vec3(0.62, 0.52, 0.42);
    float wet = 0.0;
    if (onFloor)
    {
        vec2 c = p.xz * 0.45;
        vec3 lines = abs(fract(vec3(c.x, dot(c, vec2(0.5, 0.866)), dot(c, vec2(-0.5, 0.866)))) - 0.5);
        float ridge = min(lines.x, min(lines.y, lines.z));
        float width = fwidth(c.x) + fwidth(c.y) + 0.01;
        float crest = 1.0 - smoothstep(0.0, width * 1.5 + 0.03, 0.5 - ridge);
        crest *= min(0.05 / width, 1.0);
        albedo = vec3(0.7, 0.68, 0.66) * (0.85 + 0.15 * Hash(floor(c * 2.0))) + vec3(0.2) * crest;
        wet = smoothstep(0.1, 0.5, sin(p.x * 0.21 + sin(p.z * 0.13)) * sin(p.z * 0.17 + 1.3) + 0.15);
    }
    float metal = onSolid ? step(HangingRing(p), Gates(p)) : 0.0;
    albedo = mix(albedo, vec3(0.25, 0.18, 0.1), metal);

    vec3 sunColour = vec3(0.9, 0.68, 0.45);
    vec3 skyLight = mix(vec3(0.1, 0.13, 0.2), horizonColour * 0.6 + 0.05, 0.25);
    float occlusion = onSolid ? clamp(0.55 + 0.45 * n.y + 0.25 * (p.y - floorHeight), 0.3, 1.0) :
                                clamp(0.6 + 0.4 * Gates(p + vec3(0.0, 0.4, 0.0)), 0.0, 1.0);
    occlusion = mix(1.0, occlusion, clamp(aoDepth, 0.0, 1.0) * 0.6 + 0.4);
    float sunFacing = max(dot(n, dawnDirection), 0.0);
    float rim = pow(1.0 - max(dot(n, -direction), 0.0), 3.0) * max(dot(n, dawnDirection) + 0.6, 0.0);
    vec3 colour = albedo * (sunColour * sunFacing * shadow + skyLight * occlusion) + sunColour * rim * 0.25 * (1.0 - metal * 0.5);
    vec3 halfway = normalize(dawnDirection - direction);
    colour += sunColour * metal * pow(max(dot(n, halfway), 0.0), 40.0) * shadow;

    // The wet salt mirrors the sky and the gates standing in it.
    vec3 mirrored = reflect(direction, n);
    float fresnel = 0.04 + 0.96 * pow(1.0 - max(dot(n, -direction), 0.0), 5.0);
    vec3 image = DawnSky(mirrored);
    if (onFloor && wet > 0.01)
    {
        float m = 0.02;
        for (int i = 0; i < 24; ++i)
        {
            float d = Gates(lit + mirrored * m);
            if (d < 0.02 || m > 30.0)
                break;
            m += d;
        }
        image = m < 30.0 ? vec3(0.45, 0.36, 0.3) * skyLight * 1.2 : image;
    }
    colour = mix(colour, image * mix(0.35, 0.95, fresnel), wet * 0.85);
    colour += metal * image * fresnel;

    // Dawn haze: the air between eye and surface glows with the sky near the horizon.
    float haze = 1.0 - exp(-0.012 * distance);
    return mix(colour, DawnSky(normalize(vec3(direction.x, 0.02, direction.z))), haze);
}

// ---------------------------------------------------------------- the hall (world 2)
// An endless hall of twisted columns under a long skylight, the eye travelling down it as the
// sculpture's spin speeds up; tall windows in both walls pour the palette's light across a
// polished floor. Holes drill the columns with the cutouts, and rings of light climb them with
// the slashes.

const float hallHalfWidth = 7.5;
const float hallHeight = 8.0;
const float columnPitch = 5.0;

vec3 HallEye()
{
    vec3 fromCentre = eye - sculptureCentre;
    return vec3(clamp(fromCentre.x * 0.35, -2.2, 2.2), 2.0 + clamp(fromCentre.y * 0.4, -1.4, 2.5),
                fromCentre.z * 0.4 - 7.0 * RotationTime);
}

float Columns(vec3 p, out vec3 q)
{
    q = vec3(abs(p.x) - 3.8, p.y, p.z - columnPitch * floor(p.z / columnPitch + 0.5));
    // The twist: the same one-division rotation as the sculpture's.
    float h = 0.5 * q.y * twist * 0.6;
    float across = 1.0 / (1.0 + h * h);
    vec2 turn = vec2(1.0 - h * h, 2.0 * h) * across;
    vec3 r = vec3(turn.x * q.x - turn.y * q.z, q.y, turn.y * q.x + turn.x * q.z);
    float shaft = Box(r - vec3(0.0, 0.5 * hallHeight, 0.0), vec3(0.45, 0.5 * hallHeight, 0.45)) - 0.06;
    vec3 ends = vec3(q.x, abs(q.y - 0.5 * hallHeight) - 0.5 * hallHeight + 0.25, q.z);
    float block = Box(ends, vec3(0.7, 0.25, 0.7));
    vec3 cell = mod(r + 0.3, 0.6) - 0.3;
    float holes = min(length(cell.xy), length(cell.zy)) - 1.4 * holeRadius;
    q = r;
    return min(max(shaft, -holes), block) * 0.8;
}

float Columns(vec3 p)
{
    vec3 q;
    return Columns(p, q);
}

// Light arriving in the hall at p with normal n: the skylight above the middle, the windows in
// both walls (palette coloured), the glow of the hall's air.
vec3 HallLight(vec3 p, vec3 n, vec3 windowColour)
{
    vec3 toSky = normalize(vec3(-p.x, hallHeight - p.y, 0.0));
    // The skylight takes the sky's colour: violet once the nebula opens over it.
    vec3 skylight = mix(vec3(0.3, 0.29, 0.28), vec3(0.24, 0.18, 0.36), clamp(SkyboxMix, 0.0, 1.0));
    vec3 light = skylight * (0.2 + 0.8 * max(dot(n, toSky), 0.0)) * (0.5 + 0.5 * n.y);
    // Occlusion towards the floor and the walls' feet, as deep as AoFactor says.
    float corner = min(p.y + 0.5 * PlaneDistance, hallHalfWidth - abs(p.x));
    light *= 1.0 - 0.55 * clamp(aoDepth, 0.0, 1.0) * exp(-0.9 * max(corner, 0.0));
    float side = sign(p.x);
    light += windowColour * max(-n.x * side, 0.0) * 0.9 + windowColour * max(n.x * side, 0.0) * 0.25;
    return light;
}

vec3 Hall(vec3 direction)
{
    vec3 origin = HallEye();
    float floorLevel = -0.5 * PlaneDistance;
    vec3 windowColour = mix(horizonColour * 3.0 + 0.02, accentColour, 0.35) * 0.5;

    // Floor, ceiling and walls are met exactly; the march looks only for the columns.
    float up = direction.y > 1e-5 ? (hallHeight - origin.y) / direction.y : 1e4;
    float down = direction.y < -1e-5 ? (floorLevel - origin.y) / direction.y : 1e4;
    float side = abs(direction.x) > 1e-5 ? (hallHalfWidth * sign(direction.x) - origin.x) / direction.x : 1e4;
    float room = min(min(up, down), min(side, 120.0));
    float t = 0.0;
    bool onColumn = false;
    for (int i = 0; i < 48; ++i)
    {
        float d = Columns(origin + direction * t);
        onColumn = d < 0.002 * (1.0 + t);
        if (onColumn || t > room)
            break;
        t += d;
    }
    onColumn = onColumn && t < room;
    float distance = onColumn ? t : room;
    vec3 p = origin + direction * distance;
    bool onFloor = !onColumn && down <= min(up, side);
    bool onCeiling = !onColumn && up <= min(down, side);
    bool onWall = !onColumn && !onFloor && !onCeiling;

    vec3 colour;
    vec3 n;
    vec3 q;
    if (onColumn)
    {
        const float e = 0.002;
        float d = Columns(p, q);
        n = normalize(vec3(Columns(p + vec3(e, 0.0, 0.0)), Columns(p + vec3(0.0, e, 0.0)), Columns(p + vec3(0.0, 0.0, e))) - d);
        // Pale marble, the inner walls of the holes darker; rings of light climbing with the slashes.
        float ring = exp(-abs(fract(q.y * 0.5 - Time * 0.6) - 0.5) * 40.0) * Slashes;
        float base = 1.0 - 0.6 * exp(-1.2 * max(p.y - floorLevel, 0.0)) * clamp(aoDepth, 0.0, 1.0);
        colour = vec3(0.7, 0.66, 0.64) * HallLight(p, n, windowColour) * base + accentColour * ring * 2.5;
    }
    else if (onWall)
    {
        // Tall arched windows, one between every two columns, glowing with the palette.
        float along = fract(p.z / columnPitch) - 0.5;
        vec2 w = vec2(along * columnPitch, p.y - 4.0);
        float arch = w.y > 1.6 ? length(vec2(w.x, w.y - 1.6)) - 1.3 : max(abs(w.x) - 1.3, -w.y - 2.8);
        float pane = 1.0 - smoothstep(-0.03, 0.03, arch);
        vec3 wall = vec3(0.55, 0.5, 0.48) * HallLight(p, vec3(-sign(p.x), 0.0, 0.0), windowColour);
        colour = mix(wall, windowColour * 1.5 + Background(direction) * 1.2, pane);
    }
    else if (onCeiling)
    {
        // Coffers, and the skylight down the middle: the sky itself.
        float strip = 1.0 - smoothstep(1.4, 1.5, abs(p.x));
        vec2 coffer = abs(fract(p.xz / 2.5) - 0.5);
        float rib = smoothstep(0.38, 0.45, max(coffer.x, coffer.y));
        colour = mix(vec3(0.35, 0.33, 0.34) * (0.6 + 0.4 * rib) * HallLight(p, vec3(0.0, -1.0, 0.0), windowColour) * 0.7,
                     vec3(0.8, 0.78, 0.75) + Background(direction) * 1.5, strip);
    }
    else
    {
        // Polished stone in squares, mirroring the skylight and the windows; the columns' feet
        // darken it.
        vec2 tile = floor(p.xz / 1.25);
        float checker = mod(tile.x + tile.y, 2.0);
        vec3 stone = mix(vec3(0.55, 0.52, 0.5), vec3(0.3, 0.28, 0.3), checker);
        float foot = Columns(p + vec3(0.0, 0.3, 0.0));
        float occlusion = 1.0 - 0.6 * clamp(aoDepth, 0.0, 1.0) * (1.0 - smoothstep(0.0, 1.6, foot));
        vec3 mirrored = vec3(direction.x, -direction.y, direction.z);
        float toSky = (hallHeight - p.y) / max(mirrored.y, 1e-3);
        float skyX = p.x + mirrored.x * toSky;
        float shine = (1.0 - smoothstep(1.3, 1.6, abs(skyX))) * 1.2;
        float fresnel = 0.06 + 0.94 * pow(1.0 - abs(direction.y), 5.0);
        colour = stone * HallLight(p, vec3(0.0, 1.0, 0.0), windowColour) * occlusion * 0.8 +
                 (vec3(0.6) * shine + windowColour * 0.3) * mix(0.25, 1.0, fresnel) * occlusion;
    }

    // The air is full of the skylight's light.
    float glow = 1.0 - exp(-0.02 * distance);
    vec3 air = mix(vec3(0.22, 0.2, 0.21), windowColour, 0.5);
    return mix(colour, air, glow);
}

// ---------------------------------------------------------------- the sea (world 3)
// A still violet sea under the nebula at twilight; a ringed planet stands over the horizon and
// lays a path of light on the water; three slabs of black glass float upright in the sea and
// turn slowly, their seams glowing.

const vec3 planetCentre = vec3(-60.0, 26.0, -190.0);
const float planetRadius = 48.0;
const vec3 moonDirection = vec3(-0.44, 0.42, -0.79);

// Where a ray enters a box of half-size `size`, turned by `turn` about y at `centre`; the normal
// in n. -1 when it misses.
float BoxHit(vec3 origin, vec3 direction, vec3 centre, vec2 turn, vec3 size, out vec3 n)
{
    mat2 into = mat2(turn.x, -turn.y, turn.y, turn.x);
    vec3 o = origin - centre;
    o.xz = into * o.xz;
    vec3 d = direction;
    d.xz = into * d.xz;
    vec3 inverse = 1.0 / (d + 1e-6);
    vec3 t1 = (-size - o) * inverse;
    vec3 t2 = (size - o) * inverse;
    vec3 near = min(t1, t2);
    vec3 far = max(t1, t2);
    float entry = max(near.x, max(near.y, near.z));
    float exit = min(far.x, min(far.y, far.z));
    vec3 face = step(near.yzx, near) * step(near.zxy, near) * -sign(d);
    n = face;
    n.xz = face.xz * into;
    return exit > max(entry, 0.0) ? entry : -1.0;
}

float Slabs(vec3 origin, vec3 direction, out vec3 n, out vec3 local)
{
    float best = 1e4;
    n = vec3(0.0, 1.0, 0.0);
    local = vec3(0.0);
    for (int i = 0; i < 3; ++i)
    {
        float k = float(i);
        vec3 centre = sculptureCentre + vec3(7.0 * cos(k * 2.1 + 0.4), 0.6 + 0.4 * k, 7.0 * sin(k * 2.1 + 0.4) - 3.0);
        vec2 turn = Turn(RotationTime * (0.15 + 0.1 * k) + k * 1.9);
        vec3 normal;
        float t = BoxHit(origin, direction, centre, turn, vec3(0.9, 3.0, 0.18), normal);
        bool nearer = t > 0.0 && t < best;
        best = nearer ? t : best;
        n = nearer ? normal : n;
        local = nearer ? origin + direction * t - centre : local;
    }
    return best < 1e4 ? best : -1.0;
}

vec3 Heavens(vec3 direction)
{
    vec3 nebula = SkyCube(direction) * (1.2 + 0.8 * clamp(SkyboxMix, 0.0, 1.0));
    vec3 twilight = mix(horizonColour * 3.0 + vec3(0.35, 0.2, 0.35), vec3(0.12, 0.1, 0.25), pow(max(direction.y, 0.0), 0.6));
    vec3 colour = mix(twilight, twilight * 0.4 + nebula, smoothstep(0.0, 0.35, direction.y));
    // The planet: a lit crescent towards the hidden sun, its night side a dark disc, a thin ring.
    float b = dot(planetCentre, direction);
    float c = dot(planetCentre, planetCentre) - planetRadius * planetRadius;
    float h = b * b - c;
    if (h > 0.0)
    {
        vec3 surface = normalize(direction * (b - sqrt(h)) - planetCentre);
        float day = max(dot(surface, normalize(vec3(0.8, 0.3, 0.6))), 0.0);
        float bands = 0.85 + 0.15 * sin(surface.y * 30.0 + surface.x * 4.0);
        colour = mix(colour * 0.25, vec3(1.4, 1.1, 1.3) * bands * (accentColour * 0.5 + 0.6), day);
    }
    float ringPlane = -dot(planetCentre, vec3(0.18, 0.97, 0.1)) / dot(direction, vec3(0.18, 0.97, 0.1));
    float ringR = length(direction * ringPlane - planetCentre) / planetRadius;
    float ring = ringPlane > 0.0 ? smoothstep(1.5, 1.55, ringR) * (1.0 - smoothstep(2.2, 2.3, ringR)) : 0.0;
    ring *= h > 0.0 && b - sqrt(h) < ringPlane ? 0.0 : 1.0;
    colour += vec3(0.9, 0.8, 0.9) * ring * 0.5;
    return colour;
}

// The butterfly: a blue swallowtail flies in close past the eye and away among the slabs while
// ButterflyFade (its own track) holds it in the scene. Its wings are thrown down on every beat of
// the music and rise between; it stands in the scene's depth (a slab in front hides it), the moon
// throws its shadow on the water and the glass behind it, and the sea mirrors it. Its path and
// wingbeat depend on Time alone and are worked out once a pixel, a few dozen operations.

vec3 butterflyAt;       // the middle of its body
vec3 butterflyAhead;    // along the body, head first
vec3 butterflyLeft;     // along the left wing, from the body out
vec3 butterflyRight;

void SetUpButterfly()
{
    // One curve through the breakdown: in from beside the eye, past the nearest slab, away.
    float u = clamp((Time - 41.6) / 6.4, 0.0, 1.0);
    float v = 1.0 - u;
    const vec3 from = vec3(-4.3, 0.2, -2.2);
    const vec3 bendNear = vec3(-1.5, 0.5, -3.0);
    const vec3 bendFar = vec3(5.0, 0.8, -6.0);
    const vec3 to = vec3(16.0, 2.6, -12.0);
    butterflyAt = v * v * v * from + 3.0 * v * v * u * bendNear + 3.0 * v * u * u * bendFar + u * u * u * to;
    vec3 heading = v * v * (bendNear - from) + 2.0 * v * u * (bendFar - bendNear) + u * u * (to - bendFar);
    // Thrown down on the beat (the vertex shader's phase of it), rising until the next; the body
    // lifts with each stroke.
    float stroke = exp(-shape.z * 7.0);
    float flap = 1.15 - 1.3 * stroke;
    butterflyAt.y += 0.05 * (1.0 - stroke);
    butterflyAhead = normalize(normalize(heading) + vec3(0.0, 0.3, 0.0));
    vec3 side = normalize(cross(vec3(0.0, 1.0, 0.0), butterflyAhead));
    vec3 up = cross(butterflyAhead, side);
    butterflyLeft = cos(flap) * side + sin(flap) * up;
    butterflyRight = sin(flap) * up - cos(flap) * side;
}

// One wing's look at q (x along the body, head first; y out along the wing, in units of about a
// wingspan's half): colour and coverage, its outline softened over `soft`.
vec4 Wing(vec2 q, float soft)
{
    vec2 f = mat2(0.94, -0.34, 0.34, 0.94) * (q - vec2(0.1, 0.36));
    float fore = length(f / vec2(0.19, 0.38)) - 1.0;
    float hind = length((q - vec2(-0.14, 0.22)) / vec2(0.19, 0.24)) - 1.0;
    float tail = length((q - vec2(-0.36, 0.2)) / vec2(0.12, 0.035)) - 1.0;
    float body = length((q - vec2(-0.03, 0.0)) / vec2(0.28, 0.035)) - 1.0;
    float shape = min(min(fore, hind), min(tail, body));
    float cover = (1.0 - smoothstep(-soft, soft, shape)) * step(0.0, q.y);

    // Deep blue at the body to bright blue out, black veins running out from the body, a black
    // border with white spots, an orange eye on the hind wing; the body black.
    float fromBody = length(q);
    vec3 colour = mix(vec3(0.01, 0.04, 0.3), vec3(0.15, 0.6, 1.0), smoothstep(0.05, 0.55, fromBody));
    float angle = q.y / (abs(q.x + 0.05) + q.y + 0.05);
    float vein = 1.0 - smoothstep(0.02, 0.05, abs(fract(angle * 7.0 * sign(q.x + 0.05)) - 0.5) * (0.5 + fromBody));
    colour *= 1.0 - 0.8 * vein * smoothstep(0.08, 0.2, fromBody);
    float border = smoothstep(-0.28, -0.18, min(fore, hind));
    vec2 spot = fract(q * 13.0) - 0.5;
    float spots = (1.0 - smoothstep(0.14, 0.2, length(spot))) * smoothstep(-0.2, -0.12, min(fore, hind)) *
                  (1.0 - smoothstep(-0.06, -0.02, min(fore, hind)));
    colour = mix(colour, vec3(0.01), border);
    colour = mix(colour, vec3(0.9, 0.92, 1.0), spots);
    float eyeSpot = length(q - vec2(-0.22, 0.3));
    colour = mix(colour, vec3(1.0, 0.45, 0.05), 1.0 - smoothstep(0.03, 0.045, eyeSpot));
    colour = mix(colour, vec3(0.015), 1.0 - smoothstep(-0.1, 0.0, body));
    return vec4(colour, cover);
}

// Where a ray first meets a wing (or -1), the wing's look there and its normal.
float Butterfly(vec3 origin, vec3 direction, out vec4 look, out vec3 normal)
{
    const float size = 0.8;
    float best = -1.0;
    look = vec4(0.0);
    normal = vec3(0.0, 1.0, 0.0);
    for (int i = 0; i < 2; ++i)
    {
        vec3 span = i == 0 ? butterflyLeft : butterflyRight;
        vec3 n = normalize(cross(butterflyAhead, span));
        float facing = dot(direction, n);
        float t = dot(butterflyAt - origin, n) / (abs(facing) > 1e-5 ? facing : 1e-5);
        vec3 local = origin + direction * t - butterflyAt;
        vec2 q = vec2(dot(local, butterflyAhead), dot(local, span)) / size;
        // About a pixel of the enlarged picture at that distance, wider where the wing is seen edge on.
        float soft = 0.0025 * max(t, 0.0) / (size * max(abs(facing), 0.15));
        vec4 wing = Wing(q, soft + 0.004);
        wing.a *= step(0.0, t);
        bool nearer = wing.a > 0.01 && (best < 0.0 || t < best);
        best = nearer ? t : best;
        look = nearer ? wing : look;
        normal = nearer ? n : normal;
    }
    look.a *= clamp(ButterflyFade, 0.0, 1.0);
    return best;
}

// The wings seen by the light at night: thin, so lit through from either side.
vec3 ButterflyLit(vec4 look, vec3 n, vec3 ambient)
{
    float moon = abs(dot(n, moonDirection));
    return look.rgb * (ambient * 0.9 + vec3(1.1, 0.95, 1.15) * (0.35 + 0.9 * moon)) + look.rgb * 0.3;
}

// How much of the moon's light the wings keep from p.
float ButterflyShadow(vec3 p)
{
    vec4 look;
    vec3 n;
    float hit = Butterfly(p, moonDirection, look, n);
    return hit > 0.0 ? look.a : 0.0;
}

// The sea's own surfaces and sky, and how far the ray went to meet them.
vec3 SeaScene(vec3 origin, vec3 direction, out float reach)
{
    float waterLevel = -1.2;
    vec3 n;
    vec3 local;
    float slab = Slabs(origin, direction, n, local);
    float waterT = direction.y < -1e-5 ? (waterLevel - origin.y) / direction.y : -1.0;
    bool onSlab = slab > 0.0 && (waterT < 0.0 || slab < waterT);
    bool onWater = !onSlab && waterT > 0.0;
    reach = onSlab ? slab : (onWater ? waterT : 1e5);
    if (!onSlab && !onWater)
        return Heavens(direction);

    vec3 moonColour = vec3(1.1, 0.95, 1.15);
    vec3 ambient = horizonColour * 2.0 + vec3(0.2, 0.16, 0.3);
    vec3 colour;
    if (onSlab)
    {
        // Black glass mirroring the sky, a seam of light around every face.
        vec3 mirrored = reflect(direction, n);
        float fresnel = 0.05 + 0.95 * pow(1.0 - max(dot(n, -direction), 0.0), 5.0);
        vec3 a = abs(local) / vec3(0.9, 3.0, 0.18);
        float edge = max(smoothstep(0.9, 0.97, a.x), smoothstep(0.96, 0.99, a.y));
        float seam = edge * (0.6 + 0.4 * sin(local.y * 2.0 - Time * 1.5));
        float shade = 1.0 - 0.8 * ButterflyShadow(origin + direction * slab + n * 0.01);
        colour = vec3(0.06, 0.05, 0.08) * (ambient + moonColour * max(dot(n, moonDirection), 0.0) * shade) +
                 Heavens(mirrored) * mix(0.15, 1.0, fresnel) + accentColour * seam * (0.8 + 1.5 * Slashes);
        float fog = 1.0 - exp(-0.01 * slab);
        return mix(colour, Heavens(normalize(vec3(direction.x, 0.03, direction.z))), fog);
    }
    vec3 p = origin + direction * waterT;
    // Long low swells and a finer chop, fading with distance so the far sea lies still.
    float fade = exp(-0.03 * waterT);
    vec2 w = p.xz;
    vec2 slope = vec2(cos(w.x * 0.7 + w.y * 0.3 + Time * 0.9), cos(w.y * 1.1 - w.x * 0.4 + Time * 1.3)) * 0.06 +
                 vec2(cos(w.x * 3.1 - Time * 2.1), cos(w.y * 2.7 + w.x * 1.3 + Time * 1.7)) * 0.025;
    n = normalize(vec3(-slope.x * fade, 1.0, -slope.y * fade));
    vec3 mirrored = reflect(direction, n);
    mirrored.y = abs(mirrored.y);
    float fresnel = 0.04 + 0.96 * pow(1.0 - max(dot(n, -direction), 0.0), 5.0);
    vec3 image = Heavens(mirrored);
    vec3 sn;
    vec3 sl;
    float slabImage = Slabs(p, mirrored, sn, sl);
    image = slabImage > 0.0 ? vec3(0.08, 0.06, 0.1) + accentColour * 0.15 : image;
    vec4 wingImage;
    vec3 wingNormal;
    float wing = Butterfly(p, mirrored, wingImage, wingNormal);
    bool wingSeen = wing > 0.0 && (slabImage < 0.0 || wing < slabImage);
    image = mix(image, ButterflyLit(wingImage, wingNormal, ambient), wingSeen ? wingImage.a : 0.0);
    float glitter = pow(max(dot(mirrored, normalize(planetCentre)), 0.0), 300.0) * 6.0;
    vec3 deep = vec3(0.1, 0.08, 0.16) + ambient * 0.15;
    // The wings' shadow falls on the water as the moon throws it: a dimmer patch, no glitter.
    float shade = 1.0 - 0.75 * ButterflyShadow(p);
    colour = (mix(deep, image, mix(0.35, 1.0, fresnel)) + moonColour * glitter) * shade;
    float fog = 1.0 - exp(-0.012 * waterT);
    return mix(colour, Heavens(normalize(vec3(direction.x, 0.02, direction.z))), fog);
}

vec3 Sea(vec3 direction)
{
    vec3 origin = eye;
    origin.y = max(origin.y, -0.6);   // the eye stays over the water
    float reach;
    vec3 colour = SeaScene(origin, direction, reach);
    vec4 look;
    vec3 n;
    float wing = Butterfly(origin, direction, look, n);
    vec3 ambient = horizonColour * 2.0 + vec3(0.2, 0.16, 0.3);
    bool seen = wing > 0.0 && wing < reach;
    return mix(colour, ButterflyLit(look, n, ambient), seen ? look.a : 0.0);
}

// ---------------------------------------------------------------- the frame

void main()
{
    SetUp();
    vec3 direction = normalize(ray);

    // The world: the demo builds one program per world with WORLD defined, so that a software
    // rasteriser (which runs both sides of a branch) draws only that one; without WORLD the
    // shader picks it from AoFactor's range itself, the same way, at the cost of all four.
#ifdef WORLD
    const int world = WORLD;
#else
    int world = AoFactor < 1.5 ? 0 : (AoFactor < 3.5 ? 1 : (AoFactor < 5.5 ? 2 : 3));
#endif
    vec3 colour;
    if (world == 0)
        colour = Stage(eye, direction) * stageGain;
    else if (world == 1)
        colour = SaltFlat(eye, direction);
    else if (world == 2)
        colour = Hall(direction);
    else
    {
        SetUpButterfly();
        colour = Sea(direction);
    }

    // A faint breath of the stage light keeps stills alive.
    colour *= 0.97 + 0.03 * sin(Time * 2.1);
    colour = max(mix(vec3(dot(colour, vec3(0.2126, 0.7152, 0.0722))), colour, vividness), 0.0);
    vec3 mapped = pow(1.0 - exp(-max(colour, 0.0) * exposure), vec3(1.0 / 2.2));
    // A toe, as film has: what is nearly black goes black, and the light keeps its place.
    mapped = mapped * mapped / (mapped + toe) * (1.0 + toe);
    // The stage's light is contrasty: an S-curve that opens the lights and closes the shadows.
    mapped = world == 0 ? mix(mapped, smoothstep(0.1, 0.9, mapped), 0.85) : mapped;
    mapped += (Hash(gl_FragCoord.xy + fract(Time) * 17.0) - 0.5) / 255.0;
    // The copy reads the alpha and leaves 0 in its place for the overlays.
    gl_FragColor = vec4(mapped, edgeAlpha);
}
