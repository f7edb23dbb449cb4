// The C boundary: every export runs its work under runExport, so that failures
// become R5_LastError() instead of exceptions.
#include <cstring>

#include "library/last_error.h"
#include "library/library_calls.h"
#include "library/library_runtime.h"
#include "library/report_export.h"
#include "r5rastreabilidade.h"

// Gives the exports default visibility, so dlsym finds them even when the library is built with
// hidden visibility.
#define R5_EXPORT __attribute__((visibility("default")))

using namespace r5::library;

namespace {

// Start-up at load.
__attribute__((constructor)) void startAtLoad() {
    // Runs when the library is loaded, before any export is called. runExport records a failure
    // here instead of letting it escape the loader.
    runExport([] { LibraryRuntime::instance().start(); });
}

}  // namespace

extern "C" {

R5_EXPORT void DBSyncXE(void*, void*, const char* settings) {
    runExport([settings] {
        ExclusiveCall::refuseIfRunning("DBSyncXE");
        // A null settings pointer is passed on as empty text.
        synchronizeConnection(QByteArray(settings ? settings : ""));
    });
}

R5_EXPORT void SetEmpresa(double codigo_empresa) {
    runExport([codigo_empresa] {
        ExclusiveCall::refuseIfRunning("SetEmpresa");
        setCompany(codigo_empresa);
    });
}

R5_EXPORT void Ex_F_RRastreabilidadeAbateAnaliticoV6(void*, int modal) {
    runExport([modal] {
        ExclusiveCall::refuseIfRunning("Ex_F_RRastreabilidadeAbateAnaliticoV6");
        // Only the low byte of modal counts: 256 gives a modeless window, while 1 or 0x101 gives a
        // modal one.
        showReport((modal & 0xFF) != 0);
    });
}

R5_EXPORT void LibExit(void) {
    runExport([] {
        ExclusiveCall::refuseIfRunning("LibExit");
        LibraryRuntime::instance().release();
    });
}

R5_EXPORT int R5_Failed(void) { return lastCallFailed() ? 1 : 0; }

R5_EXPORT const char* R5_LastError(void) { return lastErrorText(); }

R5_EXPORT int R5_CheckConnection(char* buffer, int size) {
    // Stays -1 unless the work runs to its end, so a failed check returns -1 and leaves its
    // message for R5_LastError.
    int result = -1;
    runExport([&] {
        ExclusiveCall::refuseIfRunning("R5_CheckConnection");
        const QByteArray text = checkConnection().toUtf8();
        if (buffer && size > 0) {
            // Copies at most size - 1 bytes and always terminates the text: a 600-byte text in a
            // 512-byte buffer keeps 511 bytes, which may split a UTF-8 character.
            const int n = std::min<int>(text.size(), size - 1);
            std::memcpy(buffer, text.constData(), n);
            buffer[n] = '\0';
        }
        result = 0;
    });
    return result;
}

R5_EXPORT void R5_RunEventLoop(void) {
    runExport([] {
        ExclusiveCall::refuseIfRunning("R5_RunEventLoop");
        runUntilWindowsClosed();
    });
}

}  // extern "C"
