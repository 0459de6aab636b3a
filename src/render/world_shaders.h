/*
 * Holds the shader text for four vertex and fragment pairs: the shadow pass writes depth as seen
 * from the light, the world pass shades instanced shapes and looks that depth up, the sky pass
 * colours a view ray for each pixel, and the compose pass copies a finished picture onto the
 * target. The shadow depth has to be drawn before the world pass samples it, and with the same
 * light matrix. Within a pair the vertex outputs and fragment inputs match by name and type, so a
 * change to one side needs the other. Each text starts with its #version directive straight after
 * the opening bracket, because GLSL ES accepts nothing, not even a blank line, before it.
 */
#pragma once
// GLSL ES 3.0 sources of the world: the lit surfaces, their shadow depth and the sky.
namespace render::shaders {

// Locations 2 to 7 take one instance's matrix columns, colour and params, in the order of
// WorldRenderer::Instance. Dividing each column by its squared length gives the inverse transpose
// without a matrix inverse: a column stretched to length 2 becomes length 0.5, so normals stay
// perpendicular on stretched shapes. This holds only while the columns are perpendicular, so not
// for sheared matrices. The 1e-4 floor avoids dividing by zero on a flattened shape. vObj is the
// position times the scale, which keeps patterns at world size however far a shape is stretched.
inline const char* kWorldVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aM0;
layout(location = 3) in vec4 aM1;
layout(location = 4) in vec4 aM2;
layout(location = 5) in vec4 aM3;
layout(location = 6) in vec4 aColour;
layout(location = 7) in vec4 aParams;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vObj;
out vec3 vObjNormal;
out vec3 vSize;
out vec4 vColour;
flat out vec4 vParams;
out vec4 vLight;
void main() {
    mat4 m = mat4(aM0, aM1, aM2, aM3);
    vec4 world = m * vec4(aPos, 1.0);
    vec3 scale = max(vec3(length(aM0.xyz), length(aM1.xyz), length(aM2.xyz)), vec3(1e-4));
    mat3 normalMatrix = mat3(aM0.xyz / (scale.x * scale.x), aM1.xyz / (scale.y * scale.y), aM2.xyz / (scale.z * scale.z));
    vWorld = world.xyz;
    vNormal = normalize(normalMatrix * aNormal);
    vObj = aPos * scale;
    vObjNormal = aNormal;
    vSize = scale;
    vColour = aColour;
    vParams = aParams;
    vLight = uLightViewProj * world;
    gl_Position = uViewProj * world;
}
)";

// vParams.x picks the surface pattern, and a number without a branch keeps the plain colour. On
// asphalt, centre dashes run 3 units on and 3 off, and with a half width of 5 the edge line lies
// between 4.35 and 4.6 from the middle. Points outside the shadow map count as lit, and the bias
// keeps a face from shadowing itself. uLampCount must not exceed 4, the size of the lamp arrays,
// and each uLampCone needs x below y for smoothstep. Lamp light falls to about 0.45 at distance
// 10. Emissive surfaces skip sun, shadow and lamps and take half the fog.
inline const char* kWorldFragment = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorld;
in vec3 vNormal;
in vec3 vObj;
in vec3 vObjNormal;
in vec3 vSize;
in vec4 vColour;
flat in vec4 vParams;
in vec4 vLight;
uniform vec3 uEye;
uniform vec3 uToSun;
uniform vec3 uSun;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uFog;
uniform float uFogDensity;
uniform float uTime;
uniform sampler2DShadow uShadow;
uniform int uShadowTaps;
uniform float uShadowTexel;
uniform vec3 uLampPos[4];
uniform vec3 uLampDir[4];
uniform vec3 uLampColour[4];
uniform vec2 uLampCone[4];
uniform int uLampCount;
uniform float uLamps;
out vec4 outColour;

// Value noise and its three-octave sum, baked once into a tiling texture (see BakeNoise): one
// lookup a pixel where computing them cost a dozen sines.
uniform sampler2D uNoise;
uniform float uNoisePeriod;
float noise(vec2 p) { return texture(uNoise, p / uNoisePeriod).g; }
float fbm(vec2 p) { return texture(uNoise, p / uNoisePeriod).r; }

// Two coordinates on the face: the top for upward faces, else the side it faces.
vec2 faceUv() {
    vec3 n = abs(vObjNormal);
    if (n.y >= n.x && n.y >= n.z) return vObj.xz;
    if (n.x >= n.z) return vObj.zy;
    return vObj.xy;
}

float shadowAt() {
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float bias = 0.0015;
    if (uShadowTaps < 4) return texture(uShadow, vec3(p.xy, p.z - bias));
    vec2 texel = vec2(uShadowTexel);
    float s = 0.0;
    s += texture(uShadow, vec3(p.xy + texel * vec2(-0.7, -0.7), p.z - bias));
    s += texture(uShadow, vec3(p.xy + texel * vec2(0.7, -0.7), p.z - bias));
    s += texture(uShadow, vec3(p.xy + texel * vec2(-0.7, 0.7), p.z - bias));
    s += texture(uShadow, vec3(p.xy + texel * vec2(0.7, 0.7), p.z - bias));
    return s * 0.25;
}

void main() {
    int surface = int(vParams.x + 0.5);
    vec3 base = vColour.rgb;
    vec2 offset = vParams.zw;
    float shine = 0.0;
    bool top = vObjNormal.y > 0.5;
    if (surface == 1) {
        // Asphalt: grain, and on the top lane markings along the longer side.
        bool alongX = vSize.x > vSize.z;
        float along = (alongX ? vObj.x : vObj.z) + (alongX ? offset.x : offset.y) * 10.0;
        float across = alongX ? vObj.z : vObj.x;
        float half_ = 0.5 * (alongX ? vSize.z : vSize.x);
        base *= 0.85 + 0.3 * fbm(vWorld.xz * 3.0);
        if (top && half_ > 2.0) {
            float dash = step(fract(along / 6.0), 0.5) * step(abs(across), 0.12);
            float edge = step(half_ - 0.65, abs(across)) * step(abs(across), half_ - 0.4);
            base = mix(base, vec3(0.95, 0.85, 0.35), dash);
            base = mix(base, vec3(0.92), edge);
        }
    } else if (surface == 2) {
        float n = fbm(vWorld.xz * 0.35);
        base *= 0.75 + 0.45 * n;
        base *= 0.9 + 0.15 * noise(vWorld.xz * 6.0);
    } else if (surface == 3) {
        vec2 uv = faceUv();
        base *= 0.78 + 0.3 * fbm(uv * 2.5) + 0.12 * (noise(uv * 9.0) - 0.5);
    } else if (surface == 4) {
        vec2 uv = vWorld.xz + offset * 10.0;
        float w = sin(uv.x * 1.7 + uTime * 1.3) * sin(uv.y * 1.3 + uTime * 0.9);
        base *= 0.8 + 0.25 * w + 0.25 * step(0.82, fract(uv.y * 0.25 + 0.3 * noise(uv)));
        shine = 1.0;
    } else if (surface == 5) {
        vec2 uv = faceUv();
        bool longX = vSize.x >= vSize.y && vSize.x >= vSize.z;
        float g = longX ? uv.y : uv.x;
        float grain = sin(g * 18.0 + 6.0 * noise(uv * vec2(0.6, 3.0)));
        float seam = step(0.94, fract(g / 0.4));
        base *= (0.85 + 0.12 * grain) * (1.0 - 0.35 * seam);
    } else if (surface == 6) {
        vec2 uv = faceUv();
        base *= 0.88 + 0.1 * noise(vec2(uv.x * 2.0, uv.y * 60.0)) + 0.08 * step(0.96, fract(uv.y / 0.6));
        shine = 0.6;
    } else if (surface == 7) {
        vec2 uv = faceUv();
        float s = step(0.5, fract((uv.x + uv.y) / 0.8));
        base = mix(base, vec3(0.1), s * 0.85);
    } else if (surface == 8) {
        vec2 uv = faceUv();
        float c = mod(floor(uv.x / 1.0) + floor(uv.y / 1.0), 2.0);
        base = mix(base, vec3(0.12), c * 0.8);
    } else if (surface == 9) {
        shine = 1.5;
    }

    vec3 n = normalize(vNormal);
    vec3 toEye = normalize(uEye - vWorld);
    float dist = length(uEye - vWorld);
    vec3 colour;
    if (vParams.y > 0.5) {
        colour = base * (0.6 + 0.8 * uLamps * float(uLampCount > 0)) + vec3(0.15);
    } else {
        float sunLight = max(dot(n, uToSun), 0.0) * shadowAt();
        vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
        vec3 light = ambient + uSun * sunLight;
        vec3 specular = vec3(0.0);
        if (shine > 0.0) {
            vec3 h = normalize(uToSun + toEye);
            specular = uSun * shine * 0.5 * pow(max(dot(n, h), 0.0), 48.0) * step(0.0, dot(n, uToSun));
        }
        for (int i = 0; i < uLampCount; ++i) {
            vec3 l = uLampPos[i] - vWorld;
            float d = length(l);
            l /= max(d, 1e-3);
            float cone = smoothstep(uLampCone[i].x, uLampCone[i].y, dot(-l, uLampDir[i]));
            float fall = 1.0 / (1.0 + 0.012 * d * d);
            light += uLampColour[i] * (uLamps * 3.4 * cone * fall * max(dot(n, l), 0.0));
        }
        colour = base * light + specular;
    }
    float fog = 1.0 - exp(-pow(dist * uFogDensity, 1.5));
    colour = mix(colour, uFog, clamp(fog, 0.0, 1.0) * (vParams.y > 0.5 ? 0.5 : 1.0));
    outColour = vec4(colour, vColour.a);
}
)";

// The attribute locations repeat those of kWorldVertex, so the same vertex and instance buffers
// feed both passes; renumbering one means renumbering the other. uViewProj takes the light's
// matrix here, the one the world pass receives as uLightViewProj, or shadows would land away from
// what casts them.
inline const char* kShadowVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 aM0;
layout(location = 3) in vec4 aM1;
layout(location = 4) in vec4 aM2;
layout(location = 5) in vec4 aM3;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (mat4(aM0, aM1, aM2, aM3) * vec4(aPos, 1.0)); }
)";

// The colour is a placeholder: the depth the shadow lookup needs is written by the rasteriser.
// Nothing is discarded and alpha is not read, so whatever is drawn in this pass casts a full
// shadow, however transparent its colour.
inline const char* kShadowFragment = R"(#version 300 es
precision mediump float;
out vec4 outColour;
void main() { outColour = vec4(1.0); }
)";

// One triangle covers the screen, its corners picked by gl_VertexID, so the draw needs three
// vertices and no vertex buffer. Two corners reach out to 3 so that the long edge passes through
// the screen corner (1, 1). Depth comes out as exactly 1, the far plane, so against a depth buffer
// cleared to 1 a strict less-than test would reject the sky.
inline const char* kSkyVertex = R"(#version 300 es
const vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
out vec2 vNdc;
void main() {
    vNdc = corners[gl_VertexID];
    gl_Position = vec4(vNdc, 1.0, 1.0);
}
)";

// Unprojecting the pixel on the near and far planes and subtracting gives the view ray, so the eye
// position is not needed. The power of 0.6 lifts the zenith colour early: at up = 0.25 the mix is
// already about 0.44. Below the horizon the colour reaches 0.8 of the horizon's at up = -0.25. The
// power of 900 draws a small disc and the power of 12 a wide glow, and both vanish when uToSun
// points below the horizon.
inline const char* kSkyFragment = R"(#version 300 es
precision highp float;
in vec2 vNdc;
uniform mat4 uInverseViewProj;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uToSun;
uniform vec3 uSun;
out vec4 outColour;
void main() {
    vec4 nearP = uInverseViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 farP = uInverseViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(farP.xyz / farP.w - nearP.xyz / nearP.w);
    float up = dir.y;
    vec3 sky = mix(uHorizon, uZenith, pow(clamp(up, 0.0, 1.0), 0.6));
    sky = mix(sky, uHorizon * 0.8, clamp(-up * 4.0, 0.0, 1.0));
    float sun = max(dot(dir, uToSun), 0.0);
    sky += uSun * (pow(sun, 900.0) * 3.0 + pow(sun, 12.0) * 0.15) * step(0.0, uToSun.y);
    outColour = vec4(sky, 1.0);
}
)";

// The world drawn smaller, stretched over the whole target.
inline const char* kComposeVertex = R"(#version 300 es
const vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
out vec2 vUv;
void main() {
    vUv = corners[gl_VertexID] * 0.5 + 0.5;
    gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0);
}
)";

// Alpha is forced to 1 because the world pass writes each surface's own alpha, and blended shapes
// could otherwise leave the target partly transparent. How smooth the stretched picture looks
// depends on the filter set on the uPicture texture.
inline const char* kComposeFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uPicture;
out vec4 outColour;
void main() { outColour = vec4(texture(uPicture, vUv).rgb, 1.0); }
)";

}  // namespace render::shaders
