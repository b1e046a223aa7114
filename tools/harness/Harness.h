// What a picture of the harness works with: the running program, the
// camera, and the copy of the design it may load.
#pragma once

#include <filesystem>

class Camera;
class CMainFrame;
class CTessaroApp;
class CTessaroView;

struct Harness {
    CTessaroApp& app;
    CMainFrame& frame;
    CTessaroView& view;
    Camera& camera;
    // The harness's copy of --design (empty without one).
    std::filesystem::path design;
};
