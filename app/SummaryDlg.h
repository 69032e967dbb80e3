// The window "Souhrn": the trip book's totals for a month or a whole year
// (the same sums as `jizdomat report`), a bar per month of business and
// private km for the chosen year, the driver and the vehicle kept in the
// profile, and "Uložit PDF…" for the printable trip book. It reads the book
// and never changes it; the sums are outputs' TripBookReport.
#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>
#include <array>
#include <string>

#include "tripbook/TripBookReport.h"

class QComboBox;
class QLineEdit;
class QTableWidget;

namespace jizdomat {

class DesktopServices;

// Two bars per month, business and private km, for the twelve months of a year.
class CMonthBars : public QWidget {
    Q_OBJECT

public:
    explicit CMonthBars(QWidget* parent = nullptr);
    struct MonthKm {
        double dBusiness = 0.0;
        double dPrivate = 0.0;
    };
    void SetYear(int year, const std::array<MonthKm, 12>& months);
    const std::array<MonthKm, 12>& Months() const { return m_months; }
    int Year() const { return m_nYear; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_nYear = 0;
    std::array<MonthKm, 12> m_months{};
};

class CSummaryDlg : public QDialog {
    Q_OBJECT

public:
    CSummaryDlg(DesktopServices& desktop, QString application, std::string bookPath, QWidget* parent = nullptr);

    QComboBox* m_comboPeriod = nullptr;  // the months of the book, and "celý rok YYYY" for each year
    QTableWidget* m_tableTotals = nullptr;
    QLineEdit* m_editDriver = nullptr;
    QLineEdit* m_editVehicle = nullptr;
    CMonthBars* m_bars = nullptr;

public slots:
    void OnPeriodChanged();
    void OnSavePdf();

private:
    ReportPeriod ChosenPeriod() const;
    void ShowTotals(const ReportSums& sums);
    void ShowYear(int year);

    DesktopServices& m_desktop;
    QString m_strApplication;
    std::string m_strBook;
    ReimbursementRates m_rates;
    TripBookReport m_all;     // every month of the book
    TripBookReport m_chosen;  // the chosen period
    bool m_bReadable = false;
};

}  // namespace jizdomat
