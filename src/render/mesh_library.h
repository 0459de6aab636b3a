#pragma once
// The shapes the world is made of, each in a unit cube (-0.5 .. 0.5 on every axis) so a
// renderer's size scales it, and the models scene data names ("truck", "trailer", "tower" ...)
// built from those shapes. Pure geometry: no GL here, so the tables can be checked anywhere.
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
    std::vector<uint16_t> indices;
};

// The geometry of one shape. A terrain patch is a flat grid of kTerrainCells² cells whose heights
// the renderer sets per patch.
MeshData BuildShape(Shape shape);
constexpr int kTerrainCells = 16;

// Procedural surfaces, picked by material name or the material's texture name.
enum class Surface : uint8_t { Plain, Asphalt, Grass, Gravel, Water, Wood, Metal, Stripes, Checker, Glass };
Surface SurfaceFor(std::string_view materialName, std::string_view textureName);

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

// The model a mesh name draws; unknown names draw as a box.
const Model& ModelFor(std::string_view meshName);

}  // namespace render
