/*
 * Gives each trip a purpose and a kind by trying the sources in a fixed order until one answers,
 * and notes which one did. Trips are taken in list order and each is added to the caller's history
 * before the next is classified, so an earlier trip can decide a later one. The trips' positions,
 * place texts and departure texts must be filled in beforehand, since the rules compare nothing
 * else.
 */
#include "loadrun/TripClassification.h"

#include "loadrun/DepartureMoment.h"

namespace jizdomat {

namespace {

TripClassSources Classify(TripRecord& trip, const ClassificationRules& rules, const BookHistory& history,
                          const std::optional<DepartureMoment>& departed)
{
    TripClassSources sources;
    const NamedPlace* from = NamedPlaceAt(rules.namedPlaces, trip.dDepartureLat, trip.dDepartureLon);
    const NamedPlace* to = NamedPlaceAt(rules.namedPlaces, trip.dArrivalLat, trip.dArrivalLon);
    // A departure that does not parse has no seconds, so the history is asked with kAnyMoment, the
    // value ClassifyTrips also files such a trip under.
    const std::int64_t before = departed ? departed->Seconds() : BookHistory::kAnyMoment;

    trip.strPurpose.clear();
    // A named place without a purpose does not end the search: the history is still asked.
    if (to != nullptr && !to->strPurpose.empty()) {
        trip.strPurpose = to->strPurpose;
        sources.purpose = ClassSource::NamedPlace;
    } else if (const std::optional<std::string> purpose =
                   history.PurposeOf(trip.strDeparturePlace, trip.strArrivalPlace, before)) {
        trip.strPurpose = *purpose;
        sources.purpose = ClassSource::Book;
    }

    trip.kind = TripKind::None;
    // Declared before the chain so that its third condition can assign and test it at once.
    std::optional<TripKind> kind;
    if (to != nullptr && to->kind != TripKind::None) {
        trip.kind = to->kind;
        sources.kind = ClassSource::NamedPlace;
    } else if (from != nullptr && from->kind != TripKind::None) {
        trip.kind = from->kind;
        sources.kind = ClassSource::NamedPlace;
    } else if ((kind = history.KindOf(trip.strDeparturePlace, trip.strArrivalPlace, before))) {
        trip.kind = *kind;
        sources.kind = ClassSource::Book;
    } else if (rules.workHours && departed) {
        // Only the departure counts: with "Po-Pá 7:00-16:00" a trip leaving on an ordinary Monday
        // at 15:55 (minute 955) is business however late it arrives. This branch always gives a
        // kind, so the default is reached only without working hours or without a readable
        // departure.
        trip.kind = WithinWorkHours(*rules.workHours, departed->day, departed->Minute()) ? TripKind::Business
                                                                                         : TripKind::Private;
        sources.kind = ClassSource::WorkHours;
    } else if (rules.defaultKind != TripKind::None) {
        trip.kind = rules.defaultKind;
        sources.kind = ClassSource::Default;
    }
    return sources;
}

}  // namespace

std::string_view ClassSourceName(ClassSource source)
{
    switch (source) {
    case ClassSource::NamedPlace:
        return "named-place";
    case ClassSource::Book:
        return "book";
    case ClassSource::WorkHours:
        return "work-hours";
    case ClassSource::Default:
        return "default";
    case ClassSource::None:
        break;
    }
    return "";
}

std::vector<TripClassSources> ClassifyTrips(TripList& trips, const ClassificationRules& rules, BookHistory& history)
{
    std::vector<TripClassSources> sources;
    sources.reserve(trips.size());
    for (TripRecord& trip : trips) {
        const std::optional<DepartureMoment> departed =
            DepartureFromTexts(trip.strDepartureDate, trip.strDepartureTime);
        sources.push_back(Classify(trip, rules, history, departed));
        // Added after Classify, so that a trip cannot serve as its own precedent.
        history.Add(departed ? departed->Seconds() : BookHistory::kAnyMoment, trip.strDeparturePlace,
                    trip.strArrivalPlace, trip.strPurpose, trip.kind);
    }
    return sources;
}

}  // namespace jizdomat
