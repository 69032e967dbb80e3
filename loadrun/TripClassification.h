// Where a new trip's purpose (column P) and kind (column Q) come from, each
// from the first source that gives it:
// - purpose: the arrival's named place; the book's history (BookHistory.h);
//   else none. Why one left a place says nothing of why one went on.
// - kind: the arrival's named place; the departure's; the book's history; the
//   working hours (business within them, private outside); the profile's
//   `DefaultTripKind`.
// Each trip joins the history once classified, so a run's trips learn from
// those before them.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "loadrun/BookHistory.h"
#include "loadrun/WorkHours.h"
#include "places/NamedPlaces.h"
#include "records/TripRecord.h"

namespace jizdomat {

enum class ClassSource { None, NamedPlace, Book, WorkHours, Default };

// "named-place", "book", "work-hours", "default"; "" for None.
std::string_view ClassSourceName(ClassSource source);

struct TripClassSources {
    ClassSource purpose = ClassSource::None;
    ClassSource kind = ClassSource::None;
};

struct ClassificationRules {
    std::vector<NamedPlace> namedPlaces;
    std::optional<WorkHours> workHours;  // none: the rule gives nothing
    TripKind defaultKind = TripKind::None;
};

// Sets every trip's strPurpose and kind (what no source gives is left empty),
// and gives the sources, one per trip in its order.
std::vector<TripClassSources> ClassifyTrips(TripList& trips, const ClassificationRules& rules, BookHistory& history);

}  // namespace jizdomat
