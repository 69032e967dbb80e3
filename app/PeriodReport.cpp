#include "app/PeriodReport.h"

namespace jizdomat {

namespace {

void AddKinds(KindSums& sums, const KindSums& more)
{
    sums.dBusiness += more.dBusiness;
    sums.dPrivate += more.dPrivate;
    sums.dUnclassified += more.dUnclassified;
}

}  // namespace

TripBookReport ReportOfPeriod(const TripBookReport& whole, const ReportPeriod& period, const ReimbursementRates& rates)
{
    TripBookReport part;
    part.unreadableRows = whole.unreadableRows;
    ReportSums& total = part.total;
    for (const ReportSums& month : whole.months) {
        if (!period.Holds(month.nYear, month.nMonth))
            continue;
        part.months.push_back(month);
        total.nTrips += month.nTrips;
        AddKinds(total.km, month.km);
        AddKinds(total.kmGps, month.kmGps);
        if (!total.odometerStart)
            total.odometerStart = month.odometerStart;
        if (month.odometerEnd)
            total.odometerEnd = month.odometerEnd;
        total.dFuelAdded += month.dFuelAdded;
    }
    total.reimbursement = Reimburse(total.km.dBusiness, rates);
    return part;
}

}  // namespace jizdomat
