// DrvDocumentEvent: what melvui does at fixed points of a print job's life
// in the application's process. The event is the escape's low 16 bits (the
// spooled flag above them is ignored). Creating the device context (1, 2),
// the document's start (5) and a page's start (6) run the export frame;
// the document's start also hands the graphics driver the job texts and,
// for a printer that authenticates, probes the job-control companion. The
// end of the document's start (13) answers success and does nothing. Every
// other event is unsupported. No failure reaches the caller: a handled
// event answers DOCUMENTEVENT_SUCCESS whatever its steps found.
#pragma once

#include "plat/driverui.h"

int UiDocumentEvent(HANDLE printer, HDC dc, int escape, ULONG inputSize, PVOID input, ULONG outputSize,
                    PVOID output);
