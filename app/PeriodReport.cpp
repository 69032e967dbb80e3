#include "app/PeriodReport.h"

#include <algorithm>

#include "tripbook/ExactMoney.h"

namespace jizdomat {

namespace {

void AddKinds(KindSums& sums, const KindSums& more)
{
    sums.Add(TripKind::Business, KmTenthsOf(more.dBusiness));
    sums.Add(TripKind::Private, KmTenthsOf(more.dPrivate));
    sums.Add(TripKind::None, KmTenthsOf(more.dUnclassified));
}

}  // namespace

TripBookReport ReportOfPeriod(const TripBookReport& whole, const ReportPeriod& period)
{
    TripBookReport part;
    part.period = period;
    part.use = whole.use;
    part.fuel = whole.fuel;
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
        for (const std::string& driver : month.drivers)
            if (std::find(total.drivers.begin(), total.drivers.end(), driver) == total.drivers.end())
                total.drivers.push_back(driver);
        total.gaps.insert(total.gaps.end(), month.gaps.begin(), month.gaps.end());
        total.dKmUnrecorded = KmOf(KmTenthsOf(total.dKmUnrecorded) + KmTenthsOf(month.dKmUnrecorded));
        if (month.reimbursement)
            AddReimbursement(total.reimbursement, *month.reimbursement);
    }
    return part;
}

}  // namespace jizdomat
