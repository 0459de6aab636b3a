/*
 * Folds a draw list into one 64-bit FNV-1a number, so two frames can be compared without keeping
 * the older list. Digest walks the list in a fixed order, and the Add overloads break each struct
 * down to scalars whose bytes are mixed in one by one. Order counts: the same models listed the
 * other way round give another number.
 */
#include "render/draw_list.h"

#include <cstring>

namespace render {

namespace {

class Fnv {
  public:
    // Mixes the raw bytes of v, so it suits scalars; a struct passed whole would bring its padding
    // along.
    template <class T>
    void Add(const T& v) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T));
        for (unsigned char b : bytes)
            h_ = (h_ ^ b) * 1099511628211ull;
    }
    void Add(const Mat4& m) {
        for (float f : m.m)
            Add(f);
    }
    void Add(const Look& l) {
        Add(l.colour.r), Add(l.colour.g), Add(l.colour.b), Add(l.colour.a);
        Add(static_cast<int>(l.surface)), Add(l.offsetX), Add(l.offsetY);
    }
    void Add(const eng::Vector3& v) { Add(v.x), Add(v.y), Add(v.z); }
    void Add(const eng::Color& c) { Add(c.r), Add(c.g), Add(c.b), Add(c.a); }
    uint64_t value() const { return h_; }

  private:
    uint64_t h_ = 14695981039346656037ull;
};

}  // namespace

uint64_t Digest(const DrawList& list) {
    Fnv f;
    f.Add(list.view.has);
    f.Add(list.view.eye);
    f.Add(list.view.rotation.x), f.Add(list.view.rotation.y), f.Add(list.view.rotation.z),
        f.Add(list.view.rotation.w);
    f.Add(list.view.fieldOfView);
    f.Add(list.hours), f.Add(list.lightLevel), f.Add(list.ground);
    // The count goes in ahead of the items, so the hash marks where each list ends.
    f.Add(list.models.size());
    for (const ModelDraw& d : list.models)
        f.Add(d.model), f.Add(d.world), f.Add(d.look);
    f.Add(list.terrains.size());
    for (const TerrainDraw& t : list.terrains)
        f.Add(t.id), f.Add(t.version), f.Add(t.world), f.Add(t.look);
    f.Add(list.meshes.size());
    for (const MeshDraw& m : list.meshes)
        f.Add(m.id), f.Add(m.version), f.Add(m.world), f.Add(m.look);
    f.Add(list.particles.size());
    for (const Particle& p : list.particles)
        f.Add(p.position), f.Add(p.size), f.Add(p.colour);
    f.Add(list.lamps.size());
    for (const Lamp& l : list.lamps)
        f.Add(l.position), f.Add(l.direction), f.Add(l.colour), f.Add(l.intensity);
    return f.value();
}

}  // namespace render
