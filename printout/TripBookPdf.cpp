#include "printout/TripBookPdf.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <system_error>

#include "safereplace/SafeReplace.h"
#include "tripbook/BookCalendar.h"
#include "words/SaveWords.h"
#include "printout/ReportNumbers.h"
#include "printout/PdfError.h"

namespace jizdomat {

namespace {

// Page coordinates in points (the writer's resolution is 72 dpi): A4 less the margins.
constexpr int kResolution = 72;
constexpr qreal kMarginMm = 15;
constexpr qreal kLine = 11;                  // a table line
constexpr qreal kTotalsHeight = 13 * kLine;  // totals, reimbursement and signature

struct Column {
    const char* title;
    qreal width;
    bool rightAligned;
};
// Date, time, from, to, purpose, kind, odometer, km: 523 points, A4's width less 2 × 15 mm.
constexpr Column kColumns[] = {
    {"Datum", 50, false},      {"Čas", 38, false},  {"Odkud", 110, false},   {"Kam", 110, false},
    {"Účel jízdy", 85, false}, {"Druh", 42, false}, {"Tachometr", 54, true}, {"km", 34, true},
};

QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

std::string OrDash(const std::string& text)
{
    return text.empty() ? "–" : text;
}

// Draws one summary page after another, a new page when the next block no
// longer fits.
class PdfPages {
public:
    PdfPages(QPdfWriter& writer, const ReportHeading& heading, const ReimbursementRates& rates)
        : m_writer(writer), m_painter(&writer), m_heading(heading), m_rates(rates)
    {
        m_height = m_painter.viewport().height();
        m_width = m_painter.viewport().width();
    }

    void Month(const ReportSums& month)
    {
        if (m_started)
            m_writer.newPage();
        m_started = true;
        Head(month, false);
        for (const ReportTrip& trip : month.trips) {
            if (m_y + kLine > m_height) {
                m_writer.newPage();
                Head(month, true);
            }
            TripLine(trip);
        }
        if (m_y + kTotalsHeight > m_height) {
            m_writer.newPage();
            Head(month, true);
        }
        Totals(month, "Souhrn měsíce");
    }

    // The period's total on a page of its own when the summary spans several months.
    void Total(const TripBookReport& report)
    {
        m_writer.newPage();
        m_y = 0;
        SetFont(13, true);
        Line(0, "Kniha jízd – souhrn za období");
        SetFont(9, false);
        Line(0, "Vozidlo: " + OrDash(m_heading.strVehicle) + "    Řidič: " + OrDash(m_heading.strDriver));
        Line(0, "Období: " + CzechMonth(report.months.front().nYear, report.months.front().nMonth) + " – " +
                    CzechMonth(report.months.back().nYear, report.months.back().nMonth));
        m_y += kLine;
        Totals(report.total, "Souhrn období");
    }

    // A period without trips still gives a page that says so.
    void NoTrips()
    {
        SetFont(13, true);
        Line(0, "Kniha jízd");
        SetFont(9, false);
        Line(0, "Vozidlo: " + OrDash(m_heading.strVehicle) + "    Řidič: " + OrDash(m_heading.strDriver));
        Line(0, "V knize jízd nejsou za toto období žádné jízdy.");
    }

    bool End() { return m_painter.end(); }

private:
    void SetFont(qreal points, bool bold)
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(points);
        font.setBold(bold);
        m_painter.setFont(font);
    }

    void Line(qreal x, const std::string& text)
    {
        const qreal height = QFontMetricsF(m_painter.font()).height();
        m_painter.drawText(QRectF(x, m_y, m_width - x, height), Qt::AlignLeft | Qt::AlignVCenter, Text(text));
        m_y += height + 2;
    }

    void Head(const ReportSums& month, bool continued)
    {
        m_y = 0;
        SetFont(13, true);
        Line(0, "Kniha jízd – " + CzechMonth(month.nYear, month.nMonth) + (continued ? " (pokračování)" : ""));
        SetFont(9, false);
        Line(0, "Vozidlo: " + OrDash(m_heading.strVehicle) + "    Řidič: " + OrDash(m_heading.strDriver));
        char period[64];
        std::snprintf(period, sizeof period, "Období: 1. %d. %d – %d. %d. %d", month.nMonth, month.nYear,
                      DaysInMonth(month.nYear, month.nMonth), month.nMonth, month.nYear);
        Line(0, period);
        m_y += 4;
        SetFont(7, true);
        qreal x = 0;
        for (const Column& column : kColumns) {
            Cell(x, column, column.title);
            x += column.width;
        }
        m_y += kLine;
        m_painter.drawLine(QPointF(0, m_y - 1), QPointF(m_width, m_y - 1));
        SetFont(7, false);
    }

    void Cell(qreal x, const Column& column, const std::string& text)
    {
        const QRectF box(x + 1, m_y, column.width - 3, kLine);
        const QString shown = QFontMetricsF(m_painter.font()).elidedText(Text(text), Qt::ElideRight, box.width());
        m_painter.drawText(box, (column.rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, shown);
    }

    void TripLine(const ReportTrip& trip)
    {
        const std::string odometer = trip.odometerStart || trip.odometerEnd
                                         ? DecimalComma(trip.odometerStart, 0) + "–" + DecimalComma(trip.odometerEnd, 0)
                                         : "";
        const std::string cells[] = {trip.strDate,    trip.strTime,
                                     trip.strFrom,    trip.strTo,
                                     trip.strPurpose, TripKindText(trip.kind),
                                     odometer,        DecimalComma(trip.dKm, 1)};
        qreal x = 0;
        for (std::size_t i = 0; i < std::size(kColumns); ++i) {
            Cell(x, kColumns[i], cells[i]);
            x += kColumns[i].width;
        }
        m_y += kLine;
    }

    void Totals(const ReportSums& sums, const std::string& title)
    {
        m_painter.drawLine(QPointF(0, m_y + 2), QPointF(m_width, m_y + 2));
        m_y += 6;
        SetFont(9, true);
        Line(0, title);
        SetFont(8, false);
        Line(0, "Počet jízd: " + std::to_string(sums.nTrips));
        Line(0, "Služební km: " + DecimalComma(sums.km.dBusiness, 1) + "    Soukromé km: " +
                    DecimalComma(sums.km.dPrivate, 1) + "    Nezařazené km: " + DecimalComma(sums.km.dUnclassified, 1) +
                    "    Celkem km: " + DecimalComma(sums.km.Sum(), 1));
        Line(0, "Stav tachometru na začátku: " + DecimalComma(sums.odometerStart, 1) + "    na konci: " +
                    DecimalComma(sums.odometerEnd, 1) + "    Natankováno: " + DecimalComma(sums.dFuelAdded, 2));
        if (sums.reimbursement) {
            const Reimbursement& money = *sums.reimbursement;
            Line(0, "Náhrada za km: " + DecimalComma(sums.km.dBusiness, 1) + " km × " +
                        DecimalComma(*m_rates.kmRate, 2) + " Kč/km = " + DecimalComma(money.dKm, 2) + " Kč");
            if (money.fuel)
                Line(0, "Náhrada za palivo: " + DecimalComma(sums.km.dBusiness, 1) + " km × " +
                            DecimalComma(*m_rates.fuelConsumption, 2) + " l/100 km × " +
                            DecimalComma(*m_rates.fuelPrice, 2) + " Kč/l = " + DecimalComma(*money.fuel, 2) + " Kč");
            SetFont(8, true);
            Line(0, "Náhrada celkem: " + DecimalComma(money.dTotal, 2) + " Kč");
            SetFont(8, false);
        }
        m_y += 3 * kLine;
        Line(0, "Datum: ____________________        Podpis řidiče: ______________________________");
    }

    QPdfWriter& m_writer;
    QPainter m_painter;
    const ReportHeading& m_heading;
    const ReimbursementRates& m_rates;
    qreal m_width = 0;
    qreal m_height = 0;
    qreal m_y = 0;
    bool m_started = false;
};

QByteArray RenderPdf(const TripBookReport& report, const ReportHeading& heading, const ReimbursementRates& rates)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));
    writer.setTitle(QStringLiteral("Kniha jízd"));
    writer.setCreator(QStringLiteral("JizdomatMini"));
    PdfPages pages(writer, heading, rates);
    for (const ReportSums& month : report.months)
        pages.Month(month);
    if (report.months.size() > 1)
        pages.Total(report);
    if (report.months.empty())
        pages.NoTrips();
    if (!pages.End())
        throw PdfError("Kniha jízd nejde vykreslit do PDF.");
    return bytes;
}

// A file a PDF may replace: one that starts as a PDF (an empty one holds nothing to lose).
bool IsPdfDocument(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    char head[5] = {};
    in.read(head, 5);
    return in.gcount() == 0 || (in.gcount() == 5 && std::string(head, 5) == "%PDF-");
}

// The PDF's message for a save that failed or refused its file.
PdfError PdfSaveError(const std::string& pdfPath, const SaveError& error)
{
    return PdfError("PDF nelze zapsat do \"" + pdfPath + "\": " + SaveFailureWords(error) + ".");
}

void CheckPdfOutput(const std::string& pdfPath, const std::string& bookPath)
{
    std::filesystem::path target;
    try {
        target = FinalTarget(pdfPath);
    } catch (const SaveError& error) {
        throw PdfSaveError(pdfPath, error);
    }
    const std::string refused = "PDF nelze zapsat do \"" + pdfPath + "\": ";
    struct stat info { };
    if (stat(target.c_str(), &info) != 0)
        return;
    if (const std::optional<NonFile> kind = NonFileKind(target))
        throw PdfError(refused + "je to " + NonFileNoun(*kind) + ", ne soubor PDF.");
    struct stat book { };
    if (stat(bookPath.c_str(), &book) == 0 && info.st_dev == book.st_dev && info.st_ino == book.st_ino)
        throw PdfError(refused + "je to sama kniha jízd.");
    if (!IsPdfDocument(target))
        throw PdfError(refused + "soubor tam už je a není to PDF; zvolte jiný název.");
}

}  // namespace

void WriteTripBookPdf(const std::string& pdfPath, const TripBookReport& report, const ReportHeading& heading,
                      const ReimbursementRates& rates)
{
    CheckPdfOutput(pdfPath, heading.strBook);
    const QByteArray pdf = RenderPdf(report, heading, rates);
    try {
        ReplaceFileSafely(pdfPath, [&](std::FILE* file) {
            if (std::fwrite(pdf.constData(), 1, static_cast<std::size_t>(pdf.size()), file) !=
                static_cast<std::size_t>(pdf.size()))
                throw std::system_error(errno, std::generic_category(), "write");
        });
    } catch (const SaveError& error) {
        throw PdfSaveError(pdfPath, error);
    } catch (const std::system_error& error) {
        throw PdfError("PDF nelze zapsat do \"" + pdfPath + "\": " + error.code().message() + ".");
    }
}

}  // namespace jizdomat
