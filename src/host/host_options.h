#pragma once
// Command line of r5-host.
#include <optional>
#include <string>
#include <vector>

namespace r5::host {

struct HostOptions {
    std::string library;  // default: ../lib/libr5rastreabilidade.so next to the program
    std::string settings;
    std::optional<double> company;
    bool modeless = false;
    bool check = false;
    bool help = false;
    // --pdf: the report to this file, without a window; `reportOptions` holds the
    // name=value lines that R5_ExportPdf reads.
    std::string pdf;
    std::string reportOptions;
    // --xlsx, --csv: the report's rows to a spreadsheet, with the options of --pdf.
    std::string xlsx;
    std::string csv;
};

// Parses the arguments after the program name; fails with std::invalid_argument.
HostOptions parseHostOptions(const std::vector<std::string>& args);
std::string hostUsage();

}  // namespace r5::host
