#include "tripbook/TripBook.h"

#include "tripbook/TripBookColumns.h"
#include "tripbook/TripCount.h"
#include "records/Refuelling.h"
#include "xls/Workbook.h"
#include "tripbook/BookError.h"

#include <array>
#include <memory>
#include <optional>
#include <utility>

namespace jizdomat {

namespace {

constexpr int kFirstRowColour = 31;  // CCCCFF
constexpr int kLastRowColour = 30;   // 0066CC
constexpr int kRefuelColour = 29;    // FF8080
constexpr int kSolidPattern = 1;
constexpr int kThinHorizontalCrosshatch = 15;

// H and J stand under the headers of G and I, which span the pair.
constexpr std::array<std::pair<int, const char*>, 16> kHeader{{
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
    {kPurpose, "Účel jízdy"},
    {kKind, "Druh jízdy"},
    {kDriver, "Řidič"},
}};

void WriteHeader(Sheet& sheet)
{
    for (const auto& [column, text] : kHeader) {
        sheet.WriteText(0, column, text);
    }
}

// A book of the program's own prints on A4 landscape, one page wide, the
// header row on every page, numbered pages, each column wide enough for its
// dates, times and places.
PrintSetup TripBookPrintSetup()
{
    PrintSetup setup;
    setup.bLandscape = true;
    setup.bOnePageWide = true;
    setup.bCentred = true;
    setup.strFooter = u"Strana &P z &N";
    setup.nTitleRows = 1;
    // In characters, A to S: dates and times whole, places and purposes wide.
    constexpr std::uint16_t kCharacters[] = {14, 12, 28, 15, 13, 28, 8, 8, 10, 10, 10, 10, 8, 20, 20, 24, 10, 8, 16};
    for (const std::uint16_t characters : kCharacters)
        setup.columnWidths.push_back(static_cast<std::uint16_t>(characters * 256 + 182));  // with the cell's padding
    return setup;
}

Sheet* NewTripSheet(Workbook& book, bool newBook)
{
    Sheet* sheet = book.InsertSheet(0, "Jizdomat", newBook ? TripBookPrintSetup() : PrintSetup());
    if (sheet != nullptr) {
        WriteHeader(*sheet);
    }
    return sheet;
}

Format* Fill(Workbook& book, int pattern, int colour)
{
    Format* format = book.AddFormat();
    format->SetFillPattern(pattern);
    format->SetPatternColor(colour);
    return format;
}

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
        sheet.WriteNumber(row, kOdometerDeparture, 0);
        sheet.WriteNumber(row, kOdometerArrival, trip.dDistanceGps > 0 ? trip.dDistanceGps : 0);
    }
}

// The book's last trip row and the run's first trip are neighbours too (the
// run leaves out the trips the book already holds, and fuel is often bought
// between two Loads): a refuelling between them goes into R of that row, the
// only cell of it that changes. A row without a record file (N) is no trip
// row (a foreign book's totals); an R the row already holds stays as it is.
void MarkRefuellingAboveTheRun(Sheet& sheet, int firstRow, const TripRecord& first, const Format* refuelFill)
{
    const int above = firstRow - 1;
    if (above < 0 || sheet.ReadText(above, kRecordFile).empty() || sheet.NumberAt(above, kRefuelledAmount) ||
        !sheet.ReadText(above, kRefuelledAmount).empty())
        return;
    const std::optional<double> fuelArrival = sheet.NumberAt(above, kFuelArrival);
    if (!fuelArrival)
        return;
    if (const std::optional<double> amount = RefuelledBefore(first, *fuelArrival)) {
        sheet.WriteNumber(above, kRefuelledAmount, *amount);
        sheet.SetCellFormat(above, kRefuelledAmount, refuelFill);
    }
}

// P, Q and S only where something is known: a row of nothing known keeps them empty.
void WritePurposeKindAndDriver(Sheet& sheet, int row, const TripRecord& trip)
{
    if (!trip.strPurpose.empty()) {
        sheet.WriteText(row, kPurpose, trip.strPurpose);
    }
    if (trip.kind != TripKind::None) {
        sheet.WriteText(row, kKind, TripKindText(trip.kind));
    }
    if (!trip.strDriver.empty()) {
        sheet.WriteText(row, kDriver, trip.strDriver);
    }
}

// The run's rows below the book's last one: the first and last with their
// fills, refuelling marks, and the odometer carried on.
void AppendTrips(const TripList& trips, Workbook& book, Sheet& sheet, int row)
{
    const Format* firstRowFill = Fill(book, kSolidPattern, kFirstRowColour);
    const Format* lastRowFill = Fill(book, kSolidPattern, kLastRowColour);
    const Format* refuelFill = Fill(book, kThinHorizontalCrosshatch, kRefuelColour);
    MarkRefuellingAboveTheRun(sheet, row, trips.front(), refuelFill);

    for (std::size_t i = 0; i < trips.size(); ++i, ++row) {
        const TripRecord& trip = trips[i];
        sheet.WriteText(row, kDepartureDate, trip.strDepartureDate);
        sheet.WriteText(row, kDepartureTime, trip.strDepartureTime);
        sheet.WriteText(row, kDeparturePlace, trip.strDeparturePlace);
        sheet.WriteText(row, kArrivalDate, trip.strArrivalDate);
        sheet.WriteText(row, kArrivalTime, trip.strArrivalTime);
        sheet.WriteText(row, kArrivalPlace, trip.strArrivalPlace);
        sheet.WriteNumber(row, kFuelDeparture, trip.dFuelDeparture);
        sheet.WriteNumber(row, kFuelArrival, trip.dFuelArrival);
        sheet.WriteNumber(row, kDistanceOdometer, trip.dDistanceOdometer);
        sheet.WriteNumber(row, kDistanceGps, trip.dDistanceGps);
        sheet.WriteNumber(row, kMaxSpeed, trip.dMaxSpeed);
        sheet.WriteText(row, kRecordFile, trip.strRecordFile);
        sheet.WriteText(row, kFolder, trip.strFolder);
        if (trip.bRefuelled) {
            sheet.WriteNumber(row, kRefuelledAmount, trip.dRefuelledAmount);
            sheet.SetCellFormat(row, kRefuelledAmount, refuelFill);
        }
        WriteOdometer(sheet, row, trip);
        WritePurposeKindAndDriver(sheet, row, trip);
        if (i == 0) {
            FillDepartureToArrival(sheet, row, firstRowFill);
        }
        if (i + 1 == trips.size()) {
            FillDepartureToArrival(sheet, row, lastRowFill);
        }
    }
}

}  // namespace

OpenedTripBook OpenTripBook(const std::string& workbookPath, std::size_t tripCount)
{
    if (workbookPath.empty()) {
        throw BookError("Není zvolen sešit knihy jízd: vyberte sešit (.xls), do kterého se mají jízdy zapsat.");
    }

    OpenedTripBook opened{Workbook::Create(), nullptr, 0};
    std::unique_ptr<Workbook>& book = opened.book;
    Sheet* sheet = nullptr;
    try {
        if (!book->Load(workbookPath)) {
            book = Workbook::Create();
            NewTripSheet(*book, true);
        }
        sheet = book->GetSheet(0);
    } catch (const WorkbookError& error) {
        throw BookErrorFor(error);
    }
    if (sheet == nullptr) {
        sheet = NewTripSheet(*book, false);
    }
    if (sheet == nullptr) {
        throw BookError("Do sešitu \"" + workbookPath + "\" nelze zapsat: jeho první list není list s buňkami.");
    }

    const int row = sheet->FirstFreeRow();
    if (static_cast<std::size_t>(Sheet::kRowCount - row) < tripCount) {
        throw BookError("Do sešitu \"" + workbookPath + "\" se nevejde " + TripCount(tripCount) +
                        ": první list má nejvýše " + std::to_string(Sheet::kRowCount) + " řádků. Zvolte nový sešit.");
    }
    opened.sheet = sheet;
    opened.row = row;
    return opened;
}

void WriteTripBook(const TripList& trips, const std::string& workbookPath, const std::function<void()>& checkpoint,
                   const std::vector<CellChange>& cells)
{
    WriteTripBook(trips, OpenTripBook(workbookPath, trips.size()), BookPlace{workbookPath, workbookPath}, checkpoint,
                  cells);
}

void WriteTripBook(const TripList& trips, OpenedTripBook opened, const BookPlace& place,
                   const std::function<void()>& checkpoint, const std::vector<CellChange>& cells)
{
    auto& [book, sheet, row] = opened;
    for (const CellChange& cell : cells)
        sheet->WriteText(cell.row, cell.column, cell.text);
    if (!trips.empty())
        AppendTrips(trips, *book, *sheet, row);
    try {
        Workbook::SaveAndClose(std::move(book), place.target.string(), checkpoint);
    } catch (const WorkbookError& error) {
        throw BookErrorFor(error, place.path);
    }
}

}  // namespace jizdomat
