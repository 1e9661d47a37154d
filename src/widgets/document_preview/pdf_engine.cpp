/*
 * Looks up the engine once and keeps the answer, even a null one.
 */
#include "widgets/document_preview/pdf_engine.h"

#include "support/module_loader.h"

PdfEngine *PdfEngine::instance()
{
    static PdfEngine *const engine = ModuleLoader::entry<PdfEngine>(QStringLiteral("brevant_pdf"), "brevantPdfEngine");
    return engine;
}
