/*
 * Keeps one surfaceless EGL context for the whole process, together with a shared set of draw
 * counts. The first UseHeadlessContext call creates the context and stores either success or the
 * reason for failure. Later calls repeat that answer and, on success, bind the context again if
 * another one is current.
 */
#include "render/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "render/gl.h"

namespace render {

namespace {

struct Headless {
    bool tried = false;
    bool ok = false;
    std::string error;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

Headless& State() {
    static Headless h;
    return h;
}

bool& Pretending() {
    static bool pretend = false;
    return pretend;
}

// Ends the display connection and returns false, so Create can leave any step with one return
// statement.
bool Fail(Headless& h, std::string why) {
    h.error = "no OpenGL ES 3 for pictures: " + std::move(why);
    if (h.display != EGL_NO_DISPLAY) eglTerminate(h.display);
    h.display = EGL_NO_DISPLAY;
    return false;
}

bool Create(Headless& h) {
    // The platform call is an extension, so it is looked up at run time; a null pointer leaves
    // display at EGL_NO_DISPLAY, which the next test catches.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay)
        h.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (h.display == EGL_NO_DISPLAY) return Fail(h, "EGL has no surfaceless platform");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(h.display, &major, &minor)) return Fail(h, "eglInitialize failed");
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return Fail(h, "EGL cannot bind OpenGL ES");
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    // Surfaceless contexts may come without any config; then none is passed.
    if (!eglChooseConfig(h.display, configAttribs, &config, 1, &found) || found == 0) config = nullptr;
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    h.context = eglCreateContext(h.display, config, EGL_NO_CONTEXT, contextAttribs);
    if (h.context == EGL_NO_CONTEXT) return Fail(h, "EGL cannot make an OpenGL ES 3 context");
    if (!eglMakeCurrent(h.display, EGL_NO_SURFACE, EGL_NO_SURFACE, h.context))
        return Fail(h, "the context cannot be made current without a surface");
    return true;
}

}  // namespace

void PretendNoHeadlessContext(bool pretend) {
    Pretending() = pretend;
}

bool UseHeadlessContext(std::string& error) {
    // Tested before State is touched, so switching the pretence off brings the stored answer back.
    if (Pretending()) {
        error = "no OpenGL ES 3 for pictures: switched off";
        return false;
    }
    Headless& h = State();
    if (!h.tried) {
        // Set before Create runs, so a failed attempt counts too and is not repeated.
        h.tried = true;
        h.ok = Create(h);
    } else if (h.ok && eglGetCurrentContext() != h.context) {
        // Other code may have made its own context current on this thread since the last call.
        eglMakeCurrent(h.display, EGL_NO_SURFACE, EGL_NO_SURFACE, h.context);
    }
    if (!h.ok) error = h.error;
    return h.ok;
}

DrawStats& Stats() {
    static DrawStats stats;
    return stats;
}

}  // namespace render
