// The printable trip book for the accountant: an A4 PDF with, for each month
// of a summary, a page (or more) headed by the vehicle, the driver and the
// period, the month's trips, its totals and reimbursement, and a line for the
// signature.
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
    std::string strDriver;
    std::string strBook;  // the trip book's path
};

// Throws PdfError naming the PDF when it cannot be written or is refused.
void WriteTripBookPdf(const std::string& pdfPath, const TripBookReport& report, const ReportHeading& heading,
                      const ReimbursementRates& rates);

}  // namespace jizdomat
