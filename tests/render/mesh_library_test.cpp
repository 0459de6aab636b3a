// The world's shapes and models: every shape fills its unit cube with sound triangles and unit
// normals, every model stays inside the box its renderer's size gives it, and the names scene data
// may use are the ones drawn.
#include "render/mesh_library.h"

#include "platform/math/quaternion.h"
#include "platform/media/material.h"
#include "platform/media/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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
        for (uint32_t i : m.indices)
            ASSERT_LT(i, m.vertices.size());
    }
}

TEST(MeshLibrary, ModelsStayInsideTheirRenderersBox) {
    for (const std::string& name : render::ModelNames()) {
        SCOPED_TRACE(name);
        const render::Model& model = render::ModelAt(render::ModelIndex(name));
        ASSERT_FALSE(model.parts.empty());
        const eng::Vector3 half = model.referenceSize * 0.5f;
        for (const render::Part& part : model.parts) {
            // The corners of the part's box, turned and placed as the model places them.
            const eng::Quaternion turn = eng::Quaternion::Euler(part.euler);
            for (float x : {-0.5f, 0.5f})
                for (float y : {-0.5f, 0.5f})
                    for (float z : {-0.5f, 0.5f}) {
                        const eng::Vector3 c = part.centre + turn * eng::Vector3::Scale({x, y, z}, part.size);
                        // A little overhang is allowed (a hub cap), never half a model.
                        const float slack = 0.15f;
                        EXPECT_LE(std::fabs(c.x), half.x + slack) << c.ToString();
                        EXPECT_LE(std::fabs(c.y), half.y + slack) << c.ToString();
                        EXPECT_LE(std::fabs(c.z), half.z + slack) << c.ToString();
                    }
        }
    }
    EXPECT_EQ(render::ModelIndex("no such mesh"), -1);
    EXPECT_EQ(render::ModelIndex("truck"), -1);  // the trucks are prefabs of shapes now
}

// Scene data may name exactly the meshes and surfaces the renderer draws: a name the platform
// accepts on load and the renderer does not know would draw as something else.
TEST(MeshLibrary, EveryNameSceneDataMayUseIsDrawn) {
    std::vector<std::string> models = render::ModelNames();
    std::sort(models.begin(), models.end());
    std::vector<std::string> meshes = eng::MeshNames();
    std::sort(meshes.begin(), meshes.end());
    EXPECT_EQ(models, meshes);

    ASSERT_EQ(eng::SurfaceNames().size(), static_cast<size_t>(render::kSurfaceCount));
    for (const std::string& name : eng::SurfaceNames()) {
        render::Surface s{};
        ASSERT_TRUE(render::SurfaceNamed(name, s)) << name;
        EXPECT_EQ(render::SurfaceName(s), name);
    }
    render::Surface s = render::Surface::Water;
    EXPECT_FALSE(render::SurfaceNamed("asphalt ", s));
    EXPECT_EQ(s, render::Surface::Water);
}

}  // namespace
