// The work the workbook benchmark times, in a process of its own so that its
// peak memory is its own:
//   bench_workbook_append make BOOK ROWS    a trip book of ROWS rows (header included)
//   bench_workbook_append append BOOK TRIPS load BOOK, append TRIPS trips, save
//   bench_workbook_append booked BOOK TRIPS load BOOK and leave out of TRIPS trips
//                                            those it holds, as a Load does (the
//                                            first TRIPS trips of a made book: all)
#include "tripbook/BookedTrips.h"
#include "tripbook/TripBook.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

jizdomat::TripList MakeTrips(int count, int first)
{
    jizdomat::TripList trips;
    for (int i = 0; i < count; ++i) {
        const int n = first + i;
        jizdomat::TripRecord trip;
        trip.strDepartureDate = std::to_string(1 + n % 28) + "-" + std::to_string(1 + n / 28 % 12) + "-2026";
        trip.strDepartureTime = "07:" + std::to_string(10 + n % 50) + ":00";
        trip.strArrivalDate = trip.strDepartureDate;
        trip.strArrivalTime = "08:" + std::to_string(10 + n % 50) + ":30";
        trip.strDeparturePlace =
            "Údolní " + std::to_string(n % 400) + ", Brno-střed, Brno, Jihomoravský kraj, 602 00, Česko";
        trip.strArrivalPlace = "Žitná " + std::to_string(n % 300) + ", Nové Město, Praha, 120 00, Česko";
        trip.strFolder = "/home/ridic/zaznamy/2026";
        trip.strRecordFile = trip.strFolder + "/jizda-" + std::to_string(n) + ".clb";
        trip.dFuelDeparture = 40 + n % 7;
        trip.dFuelArrival = 35 + n % 5;
        trip.dOdometerDeparture = n % 3 == 0 ? 0 : 10000 + n * 12.5;
        trip.dOdometerArrival = n % 3 == 0 ? 0 : 10000 + n * 12.5 + 11.25;
        trip.dDistanceGps = 11.1 + n % 9;
        trip.dDistanceOdometer = 11.25;
        trip.dMaxSpeed = 90 + n % 40;
        trips.push_back(trip);
    }
    return trips;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s make|append|booked BOOK COUNT\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const int count = std::atoi(argv[3]);
    try {
        if (mode == "booked") {
            jizdomat::TripList trips = MakeTrips(count, 0);
            const jizdomat::OpenedTripBook opened = jizdomat::OpenTripBook(argv[2], trips.size());
            std::printf("%zu booked\n", jizdomat::LeaveOutBookedTrips(trips, *opened.sheet, argv[2]));
            return 0;
        }
        // A new book's header takes the first row.
        jizdomat::TripList trips = MakeTrips(mode == "make" ? count - 1 : count, mode == "make" ? 0 : 1000000);
        jizdomat::WriteTripBook(trips, argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
