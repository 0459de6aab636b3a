// The world's shapes and models: every shape fills its unit cube with sound triangles and unit
// normals, every model stays inside the box its renderer's size gives it, and materials pick the
// surfaces their names promise.
#include "render/mesh_library.h"

#include "platform/math/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using render::Shape;
using render::Surface;

TEST(MeshLibrary, EveryShapeFillsItsUnitCube) {
    for (int s = 0; s < render::kShapeCount; ++s) {
        SCOPED_TRACE("shape " + std::to_string(s));
        const render::MeshData m = render::BuildShape(static_cast<Shape>(s));
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        float lo[3] = {1, 1, 1}, hi[3] = {-1, -1, -1};
        for (const auto& v : m.vertices) {
            const float p[3] = {v.px, v.py, v.pz};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
            EXPECT_NEAR(std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz), 1.0f, 1e-3f);
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(lo[k], -0.5f - 1e-4f);
            EXPECT_LE(hi[k], 0.5f + 1e-4f);
        }
        // Flat shapes are flat in one axis; the others reach the faces of the cube.
        EXPECT_NEAR(hi[0] - lo[0], 1.0f, 0.02f);
        for (uint16_t i : m.indices)
            ASSERT_LT(i, m.vertices.size());
    }
}

TEST(MeshLibrary, ModelsStayInsideTheirRenderersBox) {
    for (const char* name : {"truck",  "tractor", "trailer",  "container", "flatbed", "tanker", "lowboy",
                             "logger", "logs",    "rock",     "tower",     "blades",  "crane",  "loader",
                             "hammer", "flag",    "confetti", "box",       "ring",    "arrow"}) {
        SCOPED_TRACE(name);
        const render::Model& model = render::ModelFor(name);
        ASSERT_FALSE(model.parts.empty());
        const eng::Vector3 half = model.referenceSize * 0.5f;
        for (const render::Part& part : model.parts) {
            // The corners of the part's box, turned and placed as the model places them.
            const eng::Quaternion turn = eng::Quaternion::Euler(part.euler);
            for (float x : {-0.5f, 0.5f})
                for (float y : {-0.5f, 0.5f})
                    for (float z : {-0.5f, 0.5f}) {
                        const eng::Vector3 c = part.centre + turn * eng::Vector3::Scale({x, y, z}, part.size);
                        // A little overhang is allowed (a mirror, a hub cap), never half a truck.
                        const float slack = 0.15f;
                        EXPECT_LE(std::fabs(c.x), half.x + slack) << c.ToString();
                        EXPECT_LE(std::fabs(c.y), half.y + slack) << c.ToString();
                        EXPECT_LE(std::fabs(c.z), half.z + slack) << c.ToString();
                    }
        }
    }
    // Names nobody knows draw as a box rather than nothing.
    EXPECT_EQ(&render::ModelFor("no such mesh"), &render::ModelFor("box"));
}

TEST(MeshLibrary, TrucksStandOnWheels) {
    const render::Model& truck = render::ModelFor("truck");
    int wheels = 0;
    for (const render::Part& p : truck.parts)
        if (p.shape == Shape::Cylinder && p.ownColour && p.colour.r < 0.1f) {
            ++wheels;
            // A wheel touches the bottom of the truck's box.
            EXPECT_NEAR(p.centre.y - p.size.x * 0.5f, -truck.referenceSize.y * 0.5f, 0.05f);
        }
    EXPECT_GE(wheels, 4);
}

TEST(MeshLibrary, MaterialsPickTheirSurfaces) {
    struct Case {
        const char* material;
        const char* texture;
        Surface surface;
    };
    for (const Case& c :
         {Case{"asphalt", "", Surface::Asphalt}, Case{"ground", "", Surface::Grass},
          Case{"rock", "", Surface::Gravel}, Case{"water", "", Surface::Water},
          Case{"crate", "", Surface::Wood}, Case{"trailer_3", "", Surface::Metal},
          Case{"hazard", "", Surface::Stripes}, Case{"finish", "", Surface::Checker},
          Case{"truck_rover", "", Surface::Plain}, Case{"white", "gravel_01", Surface::Gravel}}) {
        EXPECT_EQ(render::SurfaceFor(c.material, c.texture), c.surface) << c.material << " / " << c.texture;
    }
}

}  // namespace
