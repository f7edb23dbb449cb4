#pragma once
// The demo data set of a Brazilian beef plant, made from a seed and a size: the same
// seed, size and dates always give the same rows.
//
// Reference data: four companies (1: half-carcass bands and emission date, logo with the
// 8-byte header; 2: no bands, no emission date, logo without header; 3: no parameter row,
// no logo; 4: bands, not visible to the demo user), production lines (active and inactive,
// slaughter 'M' and boning 'D', with and without their own SIF), destinations (kind 'P' and
// others, with and without priority, active and inactive), disqualification reasons
// (including 'I#D.I.A.' and 'S#D.I.A.') and which destinations each one disqualifies.
// Per day: lots of 16 to 90 head (fewer only when the day has fewer animals), each with its
// purchase order (about 6% without cattle receipt, some with two), animals with ear tag and
// SISBOV numbers as text with leading zeros, identification documents (about 7% missing,
// some numbers with leading zeros), age brackets (some missing), sexes, pen and final
// destinations, and anomaly histories per band.
#include <QDate>
#include <QString>
#include <cstdint>

namespace r5::edb {

class AdminConnection;

struct DemoOptions {
    int animalsPerDay = 1200;
    int days = 3;
    QDate lastDay = QDate::currentDate();
    std::uint64_t seed = 1;
    bool oneLine = false;  // every lot on line 101 of company 1 (bands): for benchmarks
};

struct DemoResult {
    std::int64_t defaultCompany = 1;
    std::int64_t animals = 0;
};

DemoResult generateDemoData(AdminConnection& admin, const QString& demoUser,
                            const DemoOptions& options);

// A company logo in BMP format, optionally preceded by the 8-byte header
// (count 1, type 0x0100, length of the rest; little-endian).
QByteArray makeLogoBitmap(int company, bool withHeader);

}  // namespace r5::edb
