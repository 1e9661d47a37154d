/*
 * Opens the camera module once and keeps the result, even a null one.
 */
#include "platform/camera_engine.h"

#include "support/module_loader.h"

CameraEngine *CameraEngine::instance()
{
    static CameraEngine *const engine =
        ModuleLoader::entry<CameraEngine>(QStringLiteral("brevant_camera"), "brevantCameraEngine");
    return engine;
}
