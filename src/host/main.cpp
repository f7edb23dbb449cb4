// r5-host: loads libr5rastreabilidade.so and calls its exports in the host's order:
// DBSyncXE, optionally SetEmpresa, the report (or the connection check), LibExit.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "host/host_options.h"
#include "host/loaded_library.h"

namespace {

using r5::host::HostError;
using r5::host::HostOptions;
using Library = r5::host::LoadedLibrary;

std::string defaultLibraryPath() {
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    return (exe.parent_path() / ".." / "lib" / "libr5rastreabilidade.so")
        .lexically_normal()
        .string();
}

// Settings are a few short lines: a larger file is not one (or is a device such as /dev/zero).
constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

std::string readSettings(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw HostError("cannot read the settings file " + path);
    std::string text(kMaxSettingsBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) throw HostError("cannot read the settings file " + path);
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxSettingsBytes)
        throw HostError("the settings file " + path + " is larger than 64 KiB");
    return text;
}

// The report to a PDF file, with the pages produced so far shown on long work.
void exportPdf(Library& lib, const HostOptions& options) {
    const auto progress = [](int pages, void*) {
        if (pages % 100 == 0) std::cerr << "r5-host: " << pages << " pages" << std::endl;
    };
    const int pages =
        lib.exportPdf(options.reportOptions.c_str(), options.pdf.c_str(), progress, nullptr);
    if (pages < 0) lib.check("R5_ExportPdf");
    std::cout << pages << (pages == 1 ? " page" : " pages") << " written to "
              << std::filesystem::absolute(options.pdf).string() << std::endl;
}

// The report's rows to a spreadsheet, with the rows written so far shown on long work.
void exportRows(Library& lib, const HostOptions& options) {
    const bool xlsx = !options.xlsx.empty();
    const std::string& path = xlsx ? options.xlsx : options.csv;
    constexpr int kRowsBetweenLines = 5000;
    int shown = 0;
    const auto progress = [](int done, int, void* context) {
        int& last = *static_cast<int*>(context);
        if (done / kRowsBetweenLines > last / kRowsBetweenLines) {
            std::cerr << "r5-host: " << done << " rows" << std::endl;
            last = done;
        }
        return 1;
    };
    const int rows = lib.exportRows(options.reportOptions.c_str(), path.c_str(),
                                    xlsx ? R5_SHEET_XLSX : R5_SHEET_CSV, progress, &shown);
    if (rows < 0) lib.check("R5_ExportRows");
    std::cout << rows << (rows == 1 ? " row" : " rows") << " written to "
              << std::filesystem::absolute(path).string() << std::endl;
}

// Calls LibExit when the session with the library ends, also after a failure.
void runSession(Library& lib, const HostOptions& options, const std::string& settings) {
    lib.sync(nullptr, nullptr, settings.c_str());
    lib.check("DBSyncXE");
    if (options.company) {
        lib.setEmpresa(*options.company);
        lib.check("SetEmpresa");
    }
    if (options.check) {
        char buffer[512];
        if (lib.checkConnection(buffer, sizeof buffer) != 0) lib.check("R5_CheckConnection");
        std::cout << buffer << std::endl;
        return;
    }
    if (!options.pdf.empty()) return exportPdf(lib, options);
    if (!options.xlsx.empty() || !options.csv.empty()) return exportRows(lib, options);
    lib.report(nullptr, options.modeless ? 0 : 1);
    lib.check("Ex_F_RRastreabilidadeAbateAnaliticoV6");
    // This host has no event loop of its own: a modeless window lives until the user closes it.
    if (options.modeless) {
        lib.runEventLoop();
        lib.check("R5_RunEventLoop");
    }
}

int run(const HostOptions& options) {
    // The connection check and the files show no window and must work without a display.
    if (options.check || !options.pdf.empty() || !options.xlsx.empty() || !options.csv.empty())
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string settings = readSettings(options.settings);
    Library lib(options.library.empty() ? defaultLibraryPath() : options.library);
    lib.check("loading");
    try {
        runSession(lib, options, settings);
    } catch (...) {
        lib.libExit();
        throw;
    }
    lib.libExit();
    lib.check("LibExit");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    HostOptions options;
    try {
        options = r5::host::parseHostOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "r5-host: " << e.what() << "\n" << r5::host::hostUsage();
        return 2;
    }
    if (options.help) {
        std::cout << r5::host::hostUsage();
        return 0;
    }
    try {
        return run(options);
    } catch (const std::exception& e) {
        std::cerr << "r5-host: " << e.what() << std::endl;
        return 1;
    }
}
