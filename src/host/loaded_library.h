#pragma once
// libr5rastreabilidade.so loaded with dlopen, and its exports: the host's view of the
// library, shared by r5-host and the tests that load the library as a host does.
#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "r5rastreabilidade.h"

namespace r5::host {

// Loading the library, a missing export, or a failed call of the library.
class HostError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class LoadedLibrary {
  public:
    explicit LoadedLibrary(const std::string& path)
        : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_) throw HostError(std::string("cannot load the library: ") + dlerror());
        sync = symbol<decltype(&DBSyncXE)>("DBSyncXE");
        setEmpresa = symbol<decltype(&SetEmpresa)>("SetEmpresa");
        report = symbol<decltype(&Ex_F_RRastreabilidadeAbateAnaliticoV6)>(
            "Ex_F_RRastreabilidadeAbateAnaliticoV6");
        libExit = symbol<decltype(&LibExit)>("LibExit");
        failed = symbol<decltype(&R5_Failed)>("R5_Failed");
        lastError = symbol<decltype(&R5_LastError)>("R5_LastError");
        checkConnection = symbol<decltype(&R5_CheckConnection)>("R5_CheckConnection");
        exportPdf = symbol<decltype(&R5_ExportPdf)>("R5_ExportPdf");
        exportRows = symbol<decltype(&R5_ExportRows)>("R5_ExportRows");
        runEventLoop = symbol<decltype(&R5_RunEventLoop)>("R5_RunEventLoop");
    }
    ~LoadedLibrary() { dlclose(handle_); }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    // Throws the library's failure of the last call, naming the call.
    void check(const char* call) const {
        if (failed()) throw HostError(std::string(call) + ": " + lastError());
    }

    decltype(&DBSyncXE) sync;
    decltype(&SetEmpresa) setEmpresa;
    decltype(&Ex_F_RRastreabilidadeAbateAnaliticoV6) report;
    decltype(&LibExit) libExit;
    decltype(&R5_Failed) failed;
    decltype(&R5_LastError) lastError;
    decltype(&R5_CheckConnection) checkConnection;
    decltype(&R5_ExportPdf) exportPdf;
    decltype(&R5_ExportRows) exportRows;
    decltype(&R5_RunEventLoop) runEventLoop;

  private:
    template <class F>
    F symbol(const char* name) const {
        void* p = dlsym(handle_, name);
        if (!p) throw HostError(std::string("the library does not export ") + name);
        return reinterpret_cast<F>(p);
    }
    void* handle_;
};

}  // namespace r5::host
