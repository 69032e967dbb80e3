// What the modules' C entry points share.
#pragma once

#include <QString>
#include <exception>

#include "cli/CommandLine.h"

namespace jizdomat::cli {

// No exception crosses a C entry point: what a command did not foresee ends it
// with a message and status 1.
template <typename Run>
int WithoutEscapingExceptions(const QString& name, Run run) noexcept
{
    try {
        return run();
    } catch (const std::exception& e) {
        PrintError(QString("jizdomat %1: %2").arg(name, QString::fromUtf8(e.what())));
    } catch (...) {
        PrintError(QString("jizdomat %1: unexpected failure").arg(name));
    }
    return kExitFailed;
}

}  // namespace jizdomat::cli
