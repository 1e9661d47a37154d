#pragma once

#include "pos/services/transport/shared_functions.h"
#include "services/client/brevant_service.h"

#include <QUrl>
#include <chrono>
#include <memory>

namespace TestSupport {

// A back-office client of the demo back end, which runs inside the test's
// own process: on a loaded machine a reply can take longer than the back
// office's 30 s. These tests check what the demo answers, not the client's
// time limits, so the limits stay above any wait of the test itself.
inline std::shared_ptr<BrevantService> demoService(const QUrl &url)
{
    auto service = BrevantService::create({.api = url.toString()});
    service->setTimeLimits({.standard = std::chrono::minutes(5), .supplierImport = std::chrono::minutes(5)});
    return service;
}

// The same for every point-of-sale request of the test program.
inline void raisePosTimeLimits()
{
    SharedFunctions::setLeastTimeLimit(std::chrono::minutes(5));
}

} // namespace TestSupport
