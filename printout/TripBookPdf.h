// The printable trip book that an auditor signs: an A4 landscape PDF with, for
// each month of a summary, its trips (every text whole, wrapped within its
// cell), under them the month's totals, rates, odometer gaps and the lines to
// sign; a year, or a period of several months, ends with a table of its
// months and the period's totals. Every page
// names the vehicle, the company, the period and "Strana X z Y".
//
// Written like the route: into a new file beside the path, renamed into place
// whole. The path must be a PDF or no file; the trip book itself, a record
// file or anything else already there is refused and left as it was.
// Needs a QGuiApplication (fonts).
#pragma once

#include <string>

#include "tripbook/TripBookReport.h"

namespace jizdomat {

struct ReportHeading {
    std::string strVehicle;  // empty: not set
    std::string strDriver;   // the profile's, for trips whose S is empty
    std::string strBook;     // the trip book's path
    std::string strCompany;
    std::string strCompanyId;  // IČO
};

// Throws PdfError naming the PDF when it cannot be written or is refused.
void WriteTripBookPdf(const std::string& pdfPath, const TripBookReport& report, const ReportHeading& heading);

}  // namespace jizdomat
