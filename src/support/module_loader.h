#pragma once

#include <QString>

// Opens a module of the program (a shared library built beside it that
// brings in a large Qt library only some screens use) and gives the engine
// its entry point returns. Modules are looked for beside the program, then
// in the folder the build put them in (tests run from other folders).
class ModuleLoader {
public:
    // Null, with a warning, when the module or its entry point is missing.
    // The module stays loaded for the rest of the run.
    static void *entryPoint(const QString &name, const char *symbol);
    // Whether the module is loaded already (opened, or linked in by a test),
    // without loading it.
    static bool isLoaded(const QString &name);

    // The engine an entry point `Interface *symbol()` returns.
    template<typename Interface> static Interface *entry(const QString &name, const char *symbol)
    {
        using Entry = Interface *(*)();
        auto function = reinterpret_cast<Entry>(entryPoint(name, symbol));
        return function ? function() : nullptr;
    }
};
