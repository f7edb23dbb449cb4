/*
 * Parses r5-host's command line against one table of option specs, each with a value name (or none
 * for a flag), help text and a function that writes into HostOptions. parseHostOptions matches
 * each argument exactly to a spec, takes the next argument as its value when one is needed,
 * applies the specs in order, then checks how the options combine. hostUsage renders the same
 * table as the usage text. Report options build up as name=value lines in reportOptions.
 */
#include "host/host_options.h"

#include <cmath>
#include <functional>
#include <stdexcept>

namespace r5::host {

namespace {

struct OptionSpec {
    const char* name;
    const char* valueName;  // nullptr: a flag
    const char* help;
    std::function<void(HostOptions&, const std::string&)> apply;
};

// Accepts only text that std::stod reads to its end: "12" gives 12, while "12x" (2 of 3 characters
// used) is rejected, as are "" and "abc", where stod throws and used is set to 0.
double parseCompany(const std::string& text) {
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size())
        throw std::invalid_argument("--company needs a number: " + text);
    // Whole codes up to 2^53 - 1 are exact in a double; beyond is no company code.
    if (!std::isfinite(value) || std::abs(value) > 9007199254740991.0)
        throw std::invalid_argument("--company out of range: " + text);
    return value;
}

// An option of the --pdf report, passed on as a name=value line.
std::function<void(HostOptions&, const std::string&)> reportOption(const char* name) {
    return [name](HostOptions& o, const std::string& v) {
        if (v.find_first_of("\r\n") != std::string::npos)
            throw std::invalid_argument(std::string("invalid value for ") + name);
        o.reportOptions += std::string(name) + "=" + v + "\n";
    };
}

// Sets the output path member chosen by the member pointer. An empty name is refused, because the
// count of outputs later tests for non-empty paths.
std::function<void(HostOptions&, const std::string&)> outputFile(std::string HostOptions::*file,
                                                                 const char* name) {
    return [file, name](HostOptions& o, const std::string& v) {
        if (v.empty()) throw std::invalid_argument(std::string(name) + " needs a file name");
        o.*file = v;
    };
}

const std::vector<OptionSpec>& optionTable() {
    // Built once, on first use; the usage text lists the options in this order.
    static const std::vector<OptionSpec> table = {
        {"--library", "PATH",
         "the library to load (default ../lib/libr5rastreabilidade.so next to r5-host)",
         [](HostOptions& o, const std::string& v) { o.library = v; }},
        {"--settings", "FILE", "connection settings, name=value lines (required)",
         [](HostOptions& o, const std::string& v) { o.settings = v; }},
        {"--company", "N", "call SetEmpresa(N) after connecting",
         [](HostOptions& o, const std::string& v) { o.company = parseCompany(v); }},
        {"--modeless", nullptr, "open the report window modeless (default modal)",
         [](HostOptions& o, const std::string&) { o.modeless = true; }},
        {"--check", nullptr,
         "connect, print the server's date and time and the session's company, exit",
         [](HostOptions& o, const std::string&) { o.check = true; }},
        {"--pdf", "OUT.pdf",
         "write the report to a PDF file without a window (needs --date, --line)",
         [](HostOptions& o, const std::string& v) {
             if (v.empty()) throw std::invalid_argument("--pdf needs a file name");
             o.pdf = v;
         }},
        {"--xlsx", "OUT.xlsx", "write the report's rows to an XLSX workbook (options as --pdf)",
         outputFile(&HostOptions::xlsx, "--xlsx")},
        {"--csv", "OUT.csv", "write the report's rows to a CSV file, \";\" between fields",
         outputFile(&HostOptions::csv, "--csv")},
        {"--date", "YYYY-MM-DD", "slaughter date of the report (--pdf)", reportOption("DATE")},
        {"--line", "ID", "production line of the report (--pdf)", reportOption("LINE")},
        {"--lot", "ID", "one slaughter lot (--pdf; default all)", reportOption("LOT")},
        {"--destinations", "CODE,CODE", "only these destinations (--pdf; default all)",
         reportOption("DESTINATIONS")},
        {"--situation", "0|1|2", "Conforme, Nao Conforme, all (--pdf; default 2)",
         reportOption("SITUATION")},
        {"--no-age-summary", nullptr, "leave out the summary by age bracket (--pdf)",
         [](HostOptions& o, const std::string&) { o.reportOptions += "AGE SUMMARY=0\n"; }},
        {"--help", nullptr, "this text", [](HostOptions& o, const std::string&) { o.help = true; }},
    };
    return table;
}

}  // namespace

HostOptions parseHostOptions(const std::vector<std::string>& args) {
    HostOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const OptionSpec* option = nullptr;
        for (const auto& candidate : optionTable())
            if (args[i] == candidate.name) option = &candidate;
        if (!option) throw std::invalid_argument("unknown argument: " + args[i]);
        std::string value;
        if (option->valueName) {
            if (i + 1 >= args.size())
                throw std::invalid_argument(std::string(option->name) + " needs a value");
            // The next argument is taken as it is, even when it starts with "--": "--pdf --date"
            // makes "--date" the file name.
            value = args[++i];
        }
        // Options apply in the order given, so a repeated --settings or --company keeps its last
        // value.
        option->apply(options, value);
    }
    // With --help, no settings file is needed, so main can print the usage.
    if (!options.help && options.settings.empty())
        throw std::invalid_argument("--settings FILE is required");
    // Each non-empty path adds 1, since a bool converts to 0 or 1: "--pdf a --csv b" gives 2 and
    // is refused.
    const int outputs = !options.pdf.empty() + !options.xlsx.empty() + !options.csv.empty();
    if (outputs > 1) throw std::invalid_argument("--pdf, --xlsx and --csv exclude each other");
    if (!options.reportOptions.empty() && outputs == 0)
        throw std::invalid_argument(
            "the report options (--date, --line, ...) need --pdf, --xlsx or --csv");
    if (outputs > 0 && options.check)
        throw std::invalid_argument("--check and --pdf, --xlsx or --csv exclude each other");
    return options;
}

std::string hostUsage() {
    std::string text = "usage: r5-host --settings FILE [options]\n";
    for (const auto& option : optionTable()) {
        std::string left = std::string("  ") + option.name +
                           (option.valueName ? std::string(" ") + option.valueName : "");
        // Pads the option column to 22 characters, or to two spaces past a longer entry: "
        // --library PATH" has 16 characters and is padded to 22, so the help texts line up.
        left.resize(std::max<std::size_t>(left.size() + 2, 22), ' ');
        text += left + option.help + "\n";
    }
    return text;
}

}  // namespace r5::host
