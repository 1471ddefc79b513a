// One blur pass over a 128 x 128 image: the 5 x 5 binomial kernel (1 4 6 4 1 along each axis)
// whose taps lie Delta x 1.5 source pixels apart, so Delta 1 spreads wide and 0.25 smooths.
// Each outer pair of weights (1 and 4) is one bilinear tap at their weighted middle, 1.2 steps
// out: nine taps instead of twenty-five, the same spread.
#version 120

uniform sampler2D Tex;
uniform float Delta;

varying vec2 texCoord;

void main()
{
    float spacing = Delta * 1.5 / 128.0 * 1.2;
    vec2 x = vec2(spacing, 0.0);
    vec2 y = vec2(0.0, spacing);
    // Weights per axis: 5, 6, 5 of 16.
    vec4 row = 5.0 * texture2D(Tex, texCoord - y - x) + 6.0 * texture2D(Tex, texCoord - y) + 5.0 * texture2D(Tex, texCoord - y + x);
    vec4 sum = 5.0 * row;
    row = 5.0 * texture2D(Tex, texCoord - x) + 6.0 * texture2D(Tex, texCoord) + 5.0 * texture2D(Tex, texCoord + x);
    sum += 6.0 * row;
    row = 5.0 * texture2D(Tex, texCoord + y - x) + 6.0 * texture2D(Tex, texCoord + y) + 5.0 * texture2D(Tex, texCoord + y + x);
    sum += 5.0 * row;
    gl_FragColor = sum / 256.0;
}
