#pragma once
// What the world renderer draws in a frame, handed over by the game: the view, the sky's hour, the
// lamps, and every drawn thing as a model of the mesh library, a height field or a mesh the game
// made itself, each with its world matrix, colour and surface. The renderer knows nothing else of
// the game: whoever fills the list (the app's extraction) decides what is seen.
//
// Meshes the game makes (ground from a height field, a road) are known by an id and a version: the
// renderer keeps its copy on the GPU while both stay the same and remakes it when the version moves,
// so a steady frame sends no geometry. An id not in a frame's list lets its copy go.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"
#include "render/mat4.h"
#include "render/mesh_library.h"

namespace render {

// How a thing is coloured: the colour (alpha below 1 is drawn see-through), the surface shaded over
// it, and the offset that scrolls the surface's pattern (a moving road).
struct Look {
    eng::Color colour = eng::Color::white();
    Surface surface = Surface::Plain;
    float offsetX = 0, offsetY = 0;
};

// One model of the mesh library. `world` places the model's unit box: the object's position and
// rotation, scaled to the size it is drawn at.
struct ModelDraw {
    int model = 0;  // ModelIndex of the mesh name
    Mat4 world;
    Look look;
};

// Ground shaped by a height field (see BuildTerrain), in the field's own metres placed by `world`.
// `heights` is read only when the renderer has no mesh of this id and version yet.
struct TerrainDraw {
    uint64_t id = 0;
    uint64_t version = 0;
    eng::Vector3 size;
    int samples = 2;
    const std::vector<float>* heights = nullptr;
    eng::Vector3 centre;
    Mat4 world;
    Look look;
};

// A mesh the game made, in its own metres placed by `world`. `data` is read only when the renderer
// has no mesh of this id and version yet; the maker keeps it as long as it draws it.
struct MeshDraw {
    uint64_t id = 0;
    uint64_t version = 0;
    std::shared_ptr<const MeshData> data;
    Mat4 world;
    Look look;
};

// A small square that faces the camera (dust, sparks, spray), lit by itself.
struct Particle {
    eng::Vector3 position;
    float size = 0.2f;  // metres across
    eng::Color colour = eng::Color::white();
};

// A light along `direction` from `position`: a cone that is full inside `innerCos` of its axis and
// fades out to `outerCos`, shining only at night.
struct Lamp {
    eng::Vector3 position, direction = eng::Vector3::forward();
    eng::Color colour{1.0f, 0.92f, 0.75f, 1};
    float intensity = 1;
    float innerCos = 0.93f, outerCos = 0.75f;
};

struct View {
    bool has = false;  // false: nothing to look from; the ground colour fills the picture
    eng::Vector3 eye;
    eng::Quaternion rotation;
    float fieldOfView = 60;  // vertical, degrees
};

struct DrawList;
// What the list shows, as a number: two lists with the same digest draw the same picture (game time
// is left out, so still water does not count as a change).
uint64_t Digest(const DrawList& list);

struct DrawList {
    View view;
    float hours = 12;                             // the sky's clock
    float lightLevel = 1;                         // 0 at night .. 1 by day
    float seconds = 0;                            // game time, for surfaces that move (water)
    eng::Color ground{0.42f, 0.557f, 0.306f, 1};  // what shows with no view
    std::vector<ModelDraw> models;
    std::vector<TerrainDraw> terrains;
    std::vector<MeshDraw> meshes;
    std::vector<Particle> particles;
    std::vector<Lamp> lamps;

    // Empties the list and keeps its room, so a steady frame allocates nothing.
    void Clear() {
        view = {};
        models.clear();
        terrains.clear();
        meshes.clear();
        particles.clear();
        lamps.clear();
    }
};

}  // namespace render
