// The window "Souhrn": the trip book's totals for a month or a whole year
// (the same sums as `jizdomat report`), under them the report's own lines of
// the rates used and their sources and each month's formula, or for a company
// car the private km and their share per month and for the period, the
// odometer's gaps and the rows left out of the sums as unreadable, a bar per
// month of business and private km for the chosen year, the driver and the
// vehicle kept in the profile, and "Uložit PDF…" for the printable trip book.
// It reads the book and never changes it; the sums are the trip book's report.
//
// The book is read once, off the GUI thread, and read again when it changes
// on disk while the window is open (a Load, a spreadsheet saving it); the
// periods, the totals and the bars always come from one reading. A book that
// cannot be read, or holds no trip, is said in the window itself. The book's
// path is bytes, as the file system has it: it need not be UTF-8.
#pragma once

#include <QDialog>
#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QString>
#include <QWidget>
#include <array>
#include <string>
#include <sys/stat.h>

#include "tripbook/TripBookReport.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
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

// Which file a reading of the book saw: a book replaced or saved since differs.
struct BookStamp {
    bool bExists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long nModifiedNs = 0;

    bool operator==(const BookStamp&) const = default;
};

// One reading of the book: its report of every month, or why there is none.
struct BookReading {
    BookStamp stamp;
    TripBookReport report;
    std::string strError;  // empty when the book was read
};

class CSummaryDlg : public QDialog {
    Q_OBJECT

public:
    CSummaryDlg(DesktopServices& desktop, QString application, std::string bookPath, QWidget* parent = nullptr);
    // Waits for a reading still under way.
    ~CSummaryDlg() override;

    // True from the start of a reading of the book until the window shows it.
    bool IsReading() const { return m_bReading; }

    QComboBox* m_comboPeriod = nullptr;  // the months of the book, and "celý rok YYYY" for each year
    QTableWidget* m_tableTotals = nullptr;
    QPlainTextEdit* m_textNotes = nullptr;  // the report's lines under its table (ReportNotes.h)
    QLineEdit* m_editDriver = nullptr;
    QLineEdit* m_editVehicle = nullptr;
    CMonthBars* m_bars = nullptr;
    QLabel* m_labelState = nullptr;  // shown instead of the totals: reading, or why there are none
    QPushButton* m_buttonSavePdf = nullptr;

public slots:
    void OnPeriodChanged();
    void OnSavePdf();
    // The driver and vehicle are stored when the window ends, edited or not.
    void done(int result) override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void ReadBook();
    void OnBookRead();
    void OnBookMaybeChanged();
    void ShowReading(BookReading reading);
    ReportPeriod ChosenPeriod() const;
    void ShowTotals(const TripBookReport& chosen);
    void ShowYear(int year);
    void StoreHeading();

    DesktopServices& m_desktop;
    QString m_strApplication;
    std::string m_strBook;
    std::string m_strBookFolder;  // absolute, bytes like the book's path
    ReimbursementRates m_rates;
    QFileSystemWatcher m_watcher;
    QFutureWatcher<BookReading> m_reading;
    BookStamp m_shownStamp;   // the book the window shows
    TripBookReport m_whole;   // every month of the book
    TripBookReport m_chosen;  // the chosen period
    QStackedWidget* m_stack = nullptr;
    bool m_bReading = false;
};

}  // namespace jizdomat
