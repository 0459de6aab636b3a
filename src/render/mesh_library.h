#pragma once
// The shapes the world is made of, each in a unit cube (-0.5 .. 0.5 on every axis) so a
// renderer's size scales it, and the models a draw list names ("box", "wheel" ...) built from
// those shapes. Pure geometry: no GL here, so the tables can be checked anywhere.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/vector3.h"

namespace render {

enum class Shape : uint8_t {
    Box,
    Cylinder,
    Cone,
    Sphere,
    Wedge,
    Arrow,
    Ring,
    Plane,
    Capsule,
    Quad,
    Terrain,
    Count
};
constexpr int kShapeCount = static_cast<int>(Shape::Count);

struct MeshVertex {
    float px, py, pz;
    float nx, ny, nz;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
};

// The geometry of one shape. A terrain patch is a flat grid of kTerrainCells² cells whose heights
// the renderer sets per patch.
MeshData BuildShape(Shape shape);
constexpr int kTerrainCells = 16;

// A height field as ground: `samples` x `samples` heights row by row (rows along z from -size.z/2,
// each from -size.x/2 across), in metres of the field's own space, offset by `centre`; missing
// samples are 0. Cells split from (i, j) to (i+1, j+1) as the physics splits them. Fields finer
// than 256 samples a side are drawn from every few samples.
MeshData BuildTerrain(const eng::Vector3& size, int samples, const std::vector<float>& heights,
                      const eng::Vector3& centre);

// How a surface is shaded over its colour. Materials name theirs ("asphalt"); Glow is lit by
// itself and a little see-through (effects).
enum class Surface : uint8_t {
    Plain,
    Asphalt,
    Grass,
    Gravel,
    Water,
    Wood,
    Metal,
    Stripes,
    Checker,
    Glass,
    Glow
};
constexpr int kSurfaceCount = 11;
// False for a name no surface has.
bool SurfaceNamed(std::string_view name, Surface& out);
std::string_view SurfaceName(Surface surface);

// One part of a model, in metres of the model's reference size (the size scene data gives it).
struct Part {
    Shape shape = Shape::Box;
    eng::Vector3 centre;
    eng::Vector3 size = eng::Vector3::one();
    eng::Vector3 euler;  // degrees, applied to the shape before it is placed
    // Parts take the renderer's material colour times `shade`, unless they have a colour of their own.
    float shade = 1;
    bool ownColour = false;
    eng::Color colour = eng::Color::white();
    Surface surface = Surface::Plain;  // for own-colour parts
    bool emissive = false;             // lamps: not lit, not fogged as much
};

struct Model {
    eng::Vector3 referenceSize = eng::Vector3::one();
    std::vector<Part> parts;
};

// Where a model is in the table, -1 for a name no model has; ModelAt of any other number is the box.
int ModelIndex(std::string_view meshName);
const Model& ModelAt(int index);
std::vector<std::string> ModelNames();

}  // namespace render
