/*
 * Turns a list of trips into spreadsheet rows. WriteTripBook marks refuelling, has OpenTripBook
 * load or create the workbook and find the first free row, writes the completed places into their
 * cells, then adds one row per trip. Edits stay in the workbook in memory until the single save at
 * the end, so an error before it costs the user nothing on disk. Rows must go in from top to
 * bottom, because a trip without an odometer reading continues from the cell written for the row
 * above.
 */
#include "outputs/TripBook.h"

#include "outputs/Refuelling.h"
#include "outputs/TripBookColumns.h"
#include "outputs/TripCount.h"
#include "outputs/Workbook.h"
#include "records/RunError.h"

#include <array>
#include <memory>
#include <utility>

namespace jizdomat {

namespace {

constexpr int kFirstRowColour = 31;  // CCCCFF
constexpr int kLastRowColour = 30;   // 0066CC
constexpr int kRefuelColour = 29;    // FF8080
constexpr int kSolidPattern = 1;
constexpr int kThinHorizontalCrosshatch = 15;

// H and J stand under the headers of G and I, which span the pair.
constexpr std::array<std::pair<int, const char*>, 13> kHeader{{
    {kDepartureDate, "Datum odjezdu"},
    {kDepartureTime, "Čas odjezdu"},
    {kDeparturePlace, "Místo odjezdu"},
    {kArrivalDate, "Datum příjezdu"},
    {kArrivalTime, "Čas příjezdu"},
    {kArrivalPlace, "Místo příjezdu"},
    {kFuelDeparture, "Stavy paliva"},
    {kOdometerDeparture, "Stavy tachometru"},
    {kDistanceOdometer, "Vzdálenost dle tachometru"},
    {kDistanceGps, "Vzdálenost dle GPS"},
    {kMaxSpeed, "Maximimální rychlost"},
    {kRecordFile, "Soubor záznamu"},
    {kFolder, "Adresář"},
}};

void WriteHeader(Sheet& sheet)
{
    for (const auto& [column, text] : kHeader) {
        sheet.WriteText(0, column, text);
    }
}

// Gives null when the workbook inserts no sheet; OpenTripBook turns that into a RunError, so a new
// caller has to check the result as well.
Sheet* NewTripSheet(Workbook& book)
{
    Sheet* sheet = book.InsertSheet(0, "Jizdomat");
    if (sheet != nullptr) {
        WriteHeader(*sheet);
    }
    return sheet;
}

// Adds a new format to the workbook on each call, which is why WriteTripBook makes its three fills
// once, before the loop, and shares them among the rows.
Format* Fill(Workbook& book, int pattern, int colour)
{
    Format* format = book.AddFormat();
    format->SetFillPattern(pattern);
    format->SetPatternColor(colour);
    return format;
}

// Walks the column numbers, so the columns from departure date to arrival place have to stay one
// unbroken run; another column put between them would be coloured too.
void FillDepartureToArrival(Sheet& sheet, int row, const Format* format)
{
    for (int column = kDepartureDate; column <= kArrivalPlace; ++column) {
        sheet.SetCellFormat(row, column, format);
    }
}

// I and J: the trip's own readings, or the odometer of the row above carried on
// by the GPS distance.
void WriteOdometer(Sheet& sheet, int row, const TripRecord& trip)
{
    // A departure reading of 0 counts as no reading. If the row above ends at 1200 and the GPS
    // distance is 35, this row then gets 1200 and 1235.
    if (trip.dOdometerDeparture > 0) {
        sheet.WriteNumber(row, kOdometerDeparture, trip.dOdometerDeparture);
        sheet.WriteNumber(row, kOdometerArrival, trip.dOdometerArrival);
    } else if (row > 1) {
        const double above = sheet.ReadNumber(row - 1, kOdometerArrival);
        if (trip.dDistanceGps > 0) {
            sheet.WriteNumber(row, kOdometerDeparture, above);
            sheet.WriteNumber(row, kOdometerArrival, above + trip.dDistanceGps);
        }
    } else {
        // Row 1 has only the header above it, so there is no reading to continue: a GPS distance
        // of 35 gives 0 and 35.
        sheet.WriteNumber(row, kOdometerDeparture, 0);
        sheet.WriteNumber(row, kOdometerArrival, trip.dDistanceGps > 0 ? trip.dDistanceGps : 0);
    }
}

}  // namespace

OpenedTripBook OpenTripBook(const std::string& workbookPath, std::size_t tripCount)
{
    if (workbookPath.empty()) {
        throw RunError("Není zvolen sešit knihy jízd: vyberte sešit (.xls), do kterého se mají jízdy zapsat.");
    }

    OpenedTripBook opened{Workbook::Create(), nullptr, 0};
    // A reference into the result, so a workbook created after a failed load is the one returned.
    std::unique_ptr<Workbook>& book = opened.book;
    if (!book->Load(workbookPath)) {
        book = Workbook::Create();
        NewTripSheet(*book);
    }
    Sheet* sheet = book->GetSheet(0);
    if (sheet == nullptr) {
        sheet = NewTripSheet(*book);
    }
    if (sheet == nullptr) {
        throw RunError("Do sešitu \"" + workbookPath + "\" nelze zapsat: jeho první list není list s buňkami.");
    }

    const int row = sheet->FirstFreeRow();
    // Checked before any cell is written: with 10 rows left, 10 trips fit and 11 throw.
    if (static_cast<std::size_t>(Sheet::kRowCount - row) < tripCount) {
        throw RunError("Do sešitu \"" + workbookPath + "\" se nevejde " + TripCount(tripCount) +
                       ": první list má nejvýše " + std::to_string(Sheet::kRowCount) + " řádků. Zvolte nový sešit.");
    }
    opened.sheet = sheet;
    opened.row = row;
    return opened;
}

void WriteTripBook(TripList& trips, const std::string& workbookPath, const std::function<void()>& checkpoint,
                   const std::vector<CompletedPlace>& completedPlaces)
{
    MarkRefuelling(trips);
    // The sheet is a plain pointer obtained from the book, so the book has to be kept until the
    // save.
    auto [book, sheet, row] = OpenTripBook(workbookPath, trips.size());
    for (const CompletedPlace& place : completedPlaces) {
        sheet->WriteText(place.row, place.column, place.text);
    }
    // Without trips the save still runs, to store the completed places, but no fills are added.
    if (trips.empty()) {
        book->Save(workbookPath, checkpoint);
        return;
    }
    const Format* firstRowFill = Fill(*book, kSolidPattern, kFirstRowColour);
    const Format* lastRowFill = Fill(*book, kSolidPattern, kLastRowColour);
    const Format* refuelFill = Fill(*book, kThinHorizontalCrosshatch, kRefuelColour);

    for (std::size_t i = 0; i < trips.size(); ++i, ++row) {
        const TripRecord& trip = trips[i];
        sheet->WriteText(row, kDepartureDate, trip.strDepartureDate);
        sheet->WriteText(row, kDepartureTime, trip.strDepartureTime);
        sheet->WriteText(row, kDeparturePlace, trip.strDeparturePlace);
        sheet->WriteText(row, kArrivalDate, trip.strArrivalDate);
        sheet->WriteText(row, kArrivalTime, trip.strArrivalTime);
        sheet->WriteText(row, kArrivalPlace, trip.strArrivalPlace);
        sheet->WriteNumber(row, kFuelDeparture, trip.dFuelDeparture);
        sheet->WriteNumber(row, kFuelArrival, trip.dFuelArrival);
        sheet->WriteNumber(row, kDistanceOdometer, trip.dDistanceOdometer);
        sheet->WriteNumber(row, kDistanceGps, trip.dDistanceGps);
        sheet->WriteNumber(row, kMaxSpeed, trip.dMaxSpeed);
        sheet->WriteText(row, kRecordFile, trip.strRecordFile);
        sheet->WriteText(row, kFolder, trip.strFolder);
        if (trip.bRefuelled) {
            sheet->WriteNumber(row, kRefuelledAmount, trip.dRefuelledAmount);
            sheet->SetCellFormat(row, kRefuelledAmount, refuelFill);
        }
        WriteOdometer(*sheet, row, trip);
        if (i == 0) {
            FillDepartureToArrival(*sheet, row, firstRowFill);
        }
        // A run of one trip enters both blocks; this fill is set second, so the row ends with the
        // last-row colour.
        if (i + 1 == trips.size()) {
            FillDepartureToArrival(*sheet, row, lastRowFill);
        }
    }
    book->Save(workbookPath, checkpoint);
}

}  // namespace jizdomat
