#pragma once
// The road's surface as geometry: a cross-section swept along the level's centre line. The
// centre line is the curve the level file carries (its points already follow the rounded
// corners and the eased heights); between two points the road runs straight, so the sweep's
// joins are the points themselves and neighbouring stretches share their edges exactly.
//
// The cross-section, from the centre out to each side: the centre line (dashed), the lane, the
// solid edge line, a strip of asphalt, then the edge: a raised kerb and pavement, or a flat
// shoulder or verge, and a skirt that reaches down into the ground so the road never floats. On
// a bridge the edge is a deck strip and a parapet, and the deck has a face and an underside.
// Every strip of paint is part of the surface itself (no decal lies on the asphalt), so nothing
// fights in the depth buffer, and the dashes follow the curve because they are cut at distances
// along it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/vector3.h"

namespace road {

struct Shape {
    std::vector<eng::Vector3> points;  // the centre line at the surface, start to finish
    std::vector<float> banks;          // degrees per point, + lowers the right side; empty: level
    float width = 14;                  // the carriageway, edge to edge
    float shoulder = 1;                // the kerb's pavement, the shoulder or the verge, each side
    float kerbHeight = 0;              // > 0: a raised kerb at each edge of the carriageway
    std::vector<float> bridges;        // pairs of distances along the road: [from, to] of each bridge
    float runOut = 0;                  // metres of level road added straight on at both ends
};

// What each part of the surface is drawn in.
struct Materials {
    std::string road = "asphalt", line = "road_line", edge = "grass", bridge = "concrete";
};

// One material's triangles over one stretch of the road.
struct Mesh {
    std::string material;
    std::vector<eng::Vector3> positions, normals;
    std::vector<uint16_t> indices;
};

// A cross-section as it was swept: where it sits and how it leans.
struct Section {
    float s = 0;           // metres along the road, measured in the ground plane
    eng::Vector3 centre;   // on the surface
    eng::Vector3 forward;  // along the road, in the ground plane
    eng::Vector3 lateral;  // to the right, tilted by the bank
    eng::Vector3 up;       // the surface's up, tilted by the bank
    bool bridge = false;
};

struct Geometry {
    std::vector<Mesh> meshes;
    // The surface a truck drives on and hits: carriageway, edges, kerbs and parapets.
    std::vector<eng::Vector3> collisionVertices;
    std::vector<int> collisionTriangles;
    std::vector<Section> sections;
    float length = 0;

    // Height of the carriageway's plane `offset` metres right of the centre at distance s.
    float SurfaceAt(float s, float offset) const;
    // The section nearest before s (its centre, axes), interpolated to s.
    Section At(float s) const;
    // Distance along and offset right of the centre line for a world point, by the nearest
    // stretch of the centre line seen from above; `distance` gets the plan distance to it.
    void Project(float x, float z, float& s, float& offset, float* distance = nullptr) const;
    bool OnBridge(float s) const;
    std::vector<float> bridges;
};

// Sizes of the painted lines, in metres.
constexpr float kCentreLineHalf = 0.09f;
constexpr float kEdgeLineInset = 0.25f, kEdgeLineWidth = 0.2f;
constexpr float kDashLength = 3.0f, kDashPeriod = 9.0f;
constexpr float kParapetHeight = 0.9f, kParapetWidth = 0.3f, kDeckStrip = 0.3f, kDeckDepth = 0.9f;
constexpr float kSkirtDepth = 0.6f;
// A stretch of road drawn as one mesh per material. The renderer draws every mesh it is given
// (it leaves nothing out by view), so stretches are long: a level's road is one draw per material,
// split further only where a mesh would pass 16-bit indices.
constexpr float kStretchLength = 400.0f;

Geometry Build(const Shape& shape, const Materials& materials);

}  // namespace road
