#include "printout/TripBookPdf.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

#include "safereplace/SafeReplace.h"
#include "tripbook/BookCalendar.h"
#include "words/SaveWords.h"
#include "printout/ReportNotes.h"
#include "printout/ReportNumbers.h"
#include "printout/PdfError.h"

namespace jizdomat {

namespace {

// Page coordinates in points (the writer's resolution is 72 dpi): A4 landscape less the margins.
constexpr int kResolution = 72;
constexpr qreal kMarginMm = 12;
constexpr qreal kPad = 1.5;      // inside a cell
constexpr qreal kFooter = 14;    // "Strana X z Y" below the body
constexpr qreal kTableFont = 7;  // points
constexpr qreal kTextFont = 8;

struct Column {
    const char* title;
    qreal weight;  // share of the page's width
    bool rightAligned;
};
enum TripColumn { kDate, kDeparture, kArrival, kFrom, kTo, kPurpose, kKind, kOdoFrom, kOdoTo, kKm, kFuel, kDriverCol };
constexpr Column kTripColumns[] = {
    {"Datum", 48, false},        {"Odjezd", 40, false},      {"Příjezd", 40, false},  {"Odkud", 105, false},
    {"Kam", 105, false},         {"Účel jízdy", 140, false}, {"Druh", 42, false},     {"Tach. odjezd", 50, true},
    {"Tach. příjezd", 50, true}, {"km", 34, true},           {"Tankováno", 46, true}, {"Řidič", 70, false},
};
constexpr Column kMonthColumns[] = {
    {"Měsíc", 70, false},       {"Jízd", 34, true},          {"Služební km", 60, true},
    {"Soukromé km", 60, true},  {"Nezařazené km", 60, true}, {"Celkem km", 60, true},
    {"Nezapsáno km", 60, true}, {"Natankováno", 60, true},   {"Náhrada Kč / podíl soukromých km", 110, true},
};

// A text as one printed line: newlines, tabs and other control characters are spaces.
QString Printable(const std::string& utf8)
{
    QString text = QString::fromStdString(utf8);
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return text;
}

// "02-03-2026" as a Czech reader writes it, "2. 3. 2026".
std::string CzechDate(const std::string& date)
{
    const std::optional<std::chrono::year_month_day> day = DateFromText(date);
    if (!day)
        return date;
    return std::to_string(static_cast<unsigned>(day->day())) + ". " +
           std::to_string(static_cast<unsigned>(day->month())) + ". " + std::to_string(static_cast<int>(day->year()));
}

// "Období: 1. 3. 2026 – 31. 5. 2026": from the first day of one month to the last of another.
std::string PeriodText(int firstYear, int firstMonth, int lastYear, int lastMonth)
{
    return "Období: 1. " + std::to_string(firstMonth) + ". " + std::to_string(firstYear) + " – " +
           std::to_string(DaysInMonth(lastYear, lastMonth)) + ". " + std::to_string(lastMonth) + ". " +
           std::to_string(lastYear);
}

std::string Optional(const std::optional<double>& value, int decimals)
{
    return value ? DecimalComma(*value, decimals) : "";
}

// How many names the month's drivers come to: a column of drivers only for more than one.
int DriverCount(const ReportSums& month, const std::string& profileDriver)
{
    const std::vector<std::string> names = DriverNames(month, profileDriver);
    return static_cast<int>(
        std::count_if(names.begin(), names.end(), [](const std::string& name) { return !name.empty(); }));
}

// The table rows' cells as wrapped lines, in the order the rows are laid out.
struct WrappedRows {
    std::vector<std::vector<std::vector<QString>>> lines;
    std::size_t next = 0;
};

// The page's lines and tables, laid out twice: first only measured, to count
// the pages for "Strana X z Y", then painted.
class PdfPages {
public:
    PdfPages(QPdfWriter& writer, QPainter* painter, const ReportHeading& heading, int pageCount, WrappedRows& rows)
        : m_writer(writer), m_painter(painter), m_heading(heading), m_pageCount(pageCount), m_rows(rows)
    {
        const QRect page = writer.pageLayout().paintRectPixels(kResolution);
        m_width = page.width();
        m_bottom = page.height() - kFooter;
    }

    int Pages() const { return m_page; }

    void Month(const TripBookReport& report, const ReportSums& month)
    {
        m_title = "Kniha jízd – " + CzechMonth(month.nYear, month.nMonth);
        m_period = PeriodText(month.nYear, month.nMonth, month.nYear, month.nMonth);
        m_drivers = DriversText(month, m_heading.strDriver);
        m_columns.assign(std::begin(kTripColumns), std::end(kTripColumns));
        if (DriverCount(month, m_heading.strDriver) < 2)
            m_columns.pop_back();
        NewPage(false);
        for (const ReportTrip& trip : month.trips)
            Row(TripCells(trip), false);
        Rule();
        Block(MonthLines(report, month));
    }

    // A year or a period of several months: a table of its months and the period's totals.
    void Total(const TripBookReport& report)
    {
        const ReportSums& first = report.months.front();
        const ReportSums& last = report.months.back();
        const int year = report.period.nYear;
        m_title = "Kniha jízd – souhrn za období";
        m_period = report.period.span == ReportPeriod::Span::Year
                       ? PeriodText(year, 1, year, 12)
                       : PeriodText(first.nYear, first.nMonth, last.nYear, last.nMonth);
        m_drivers = DriversText(report.total, m_heading.strDriver);
        m_columns.assign(std::begin(kMonthColumns), std::end(kMonthColumns));
        NewPage(false);
        for (const ReportSums& month : report.months)
            Row(MonthCells(report, CzechMonth(month.nYear, month.nMonth), month), false);
        Row(MonthCells(report, "Celkem", report.total), true);
        Rule();
        std::vector<std::pair<std::string, bool>> lines;
        if (report.total.reimbursement) {
            const Reimbursement& money = *report.total.reimbursement;
            lines.push_back({"Náhrada za km: " + DecimalComma(money.dKm, 2) + " Kč" +
                                 (money.fuel ? "    za palivo: " + DecimalComma(*money.fuel, 2) + " Kč" : ""),
                             false});
            lines.push_back({"Náhrada celkem: " + DecimalComma(money.dTotal, 2) + " Kč (součet měsíců)", true});
        }
        if (report.use == VehicleUse::CompanyCar)
            lines.push_back({PrivateShareText(report.total), true});
        Signatures(lines);
        Block(lines);
    }

    // A period without trips still gives a page that says so.
    void NoTrips(const TripBookReport& report)
    {
        const ReportPeriod& period = report.period;
        m_title = "Kniha jízd";
        m_period = period.span == ReportPeriod::Span::Month
                       ? PeriodText(period.nYear, period.nMonth, period.nYear, period.nMonth)
                   : period.span == ReportPeriod::Span::Year ? PeriodText(period.nYear, 1, period.nYear, 12)
                                                             : "";
        m_drivers = OrDash(m_heading.strDriver);
        m_columns.clear();
        NewPage(false);
        std::vector<std::pair<std::string, bool>> lines = {{"V knize jízd nejsou za toto období žádné jízdy.", false}};
        Unreadable(report, lines, [](const UnreadableRow&) { return true; });
        Block(lines);
    }

private:
    QFont Font(qreal points, bool bold) const
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(points);
        font.setBold(bold);
        return font;
    }

    // The lines `text` takes within `width` in `font`: at word boundaries, or
    // anywhere in a word longer than the width.
    std::vector<QString> Wrapped(const QString& text, const QFont& font, qreal width) const
    {
        // Most cells (dates, times, numbers, kinds) fit their column: no layout for them.
        if (QFontMetricsF(font, &m_writer).horizontalAdvance(text) <= width)
            return {text.trimmed()};
        std::vector<QString> lines;
        QTextLayout layout(text, font, &m_writer);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines.push_back(text.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        if (lines.empty())
            lines.emplace_back();
        return lines;
    }

    void Text(qreal x, qreal y, qreal width, qreal height, const QFont& font, const QString& text, bool right)
    {
        if (m_painter == nullptr)
            return;
        m_painter->setFont(font);
        m_painter->drawText(QRectF(x, y, width, height), (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                            text);
    }

    void Rule()
    {
        if (m_painter != nullptr)
            m_painter->drawLine(QPointF(0, m_y), QPointF(m_width, m_y));
        m_y += 2;
    }

    qreal ColumnWidth(std::size_t i) const
    {
        qreal weights = 0;
        for (const Column& column : m_columns)
            weights += column.weight;
        return m_width * m_columns[i].weight / weights;
    }

    // A row of the table, each cell wrapped. A row that no longer fits goes to
    // the next page; one taller than a page goes on over as many pages as it
    // takes, the column header above each part: nothing falls off the paper.
    void Row(const std::vector<std::string>& cells, bool bold)
    {
        const QFont font = Font(kTableFont, bold);
        const qreal lineHeight = QFontMetricsF(font, &m_writer).height();
        // Wrapped once, while the pages are counted; painted from that.
        if (m_painter == nullptr) {
            std::vector<std::vector<QString>> cellLines;
            for (std::size_t i = 0; i < m_columns.size(); ++i)
                cellLines.push_back(
                    Wrapped(Printable(i < cells.size() ? cells[i] : ""), font, ColumnWidth(i) - 2 * kPad));
            m_rows.lines.push_back(std::move(cellLines));
        }
        // A copy: while the pages are counted, a new page's header row is added to the rows.
        const std::vector<std::vector<QString>> wrapped = m_rows.lines.at(m_rows.next++);
        std::size_t lines = 1;
        for (const std::vector<QString>& cell : wrapped)
            lines = std::max(lines, cell.size());
        // A row that a page of its own would hold is never split; a taller one starts where it is.
        const qreal height = static_cast<qreal>(lines) * lineHeight + 2 * kPad;
        if (m_y + height > m_bottom && height <= m_bottom - m_tableTop)
            NewPage(true);
        for (std::size_t from = 0; from < lines;) {
            // At least a line on each page, however little is left of it.
            const auto room = static_cast<std::size_t>(std::max(1.0, (m_bottom - m_y - 2 * kPad) / lineHeight));
            const std::size_t to = std::min(lines, from + room);
            qreal x = 0;
            for (std::size_t i = 0; i < m_columns.size(); ++i) {
                const qreal width = ColumnWidth(i);
                for (std::size_t line = from; line < std::min(to, wrapped[i].size()); ++line)
                    Text(x + kPad, m_y + kPad + static_cast<qreal>(line - from) * lineHeight, width - 2 * kPad,
                         lineHeight, font, wrapped[i][line], m_columns[i].rightAligned);
                x += width;
            }
            m_y += static_cast<qreal>(to - from) * lineHeight + 2 * kPad;
            from = to;
            if (from < lines)
                NewPage(true);
        }
    }

    // Lines of text across the page; the whole block on one page where it fits one.
    void Block(const std::vector<std::pair<std::string, bool>>& lines)
    {
        std::vector<std::pair<QString, QFont>> shown;
        qreal height = 0;
        for (const auto& [text, bold] : lines) {
            const QFont font = Font(kTextFont, bold);
            for (const QString& line : Wrapped(Printable(text), font, m_width)) {
                shown.emplace_back(line, font);
                height += QFontMetricsF(font, &m_writer).height() + 1;
            }
        }
        if (m_y + height > m_bottom)
            NewPage(true);
        for (const auto& [line, font] : shown) {
            const qreal lineHeight = QFontMetricsF(font, &m_writer).height();
            if (m_y + lineHeight > m_bottom)
                NewPage(true);
            Text(0, m_y, m_width, lineHeight, font, line, false);
            m_y += lineHeight + 1;
        }
    }

    // The heading of every page, its footer, and the table's column titles.
    void NewPage(bool continued)
    {
        if (m_page > 0 && m_painter != nullptr)
            m_writer.newPage();
        ++m_page;
        m_y = 0;
        const QFont title = Font(12, true);
        const qreal titleHeight = QFontMetricsF(title, &m_writer).height();
        Text(0, m_y, m_width, titleHeight, title, Printable(m_title + (continued ? " (pokračování)" : "")), false);
        m_y += titleHeight + 2;
        const QFont text = Font(kTextFont, false);
        const qreal height = QFontMetricsF(text, &m_writer).height();
        std::string company = m_heading.strCompany;
        if (!m_heading.strCompanyId.empty())
            company += (company.empty() ? "IČO " : ", IČO ") + m_heading.strCompanyId;
        for (const std::string& line : {"Vozidlo: " + OrDash(m_heading.strVehicle) + "    Firma: " + OrDash(company),
                                        "Řidič: " + m_drivers + (m_period.empty() ? "" : "    " + m_period)}) {
            // A month of many drivers, a long company name: whole, on further lines.
            for (const QString& part : Wrapped(Printable(line), text, m_width)) {
                Text(0, m_y, m_width, height, text, part, false);
                m_y += height + 1;
            }
        }
        const QFont footer = Font(kTableFont, false);
        Text(0, m_bottom + 4, m_width, kFooter - 4, footer,
             QStringLiteral("Strana %1 z %2").arg(m_page).arg(m_pageCount), true);
        m_y += 4;
        if (!m_columns.empty()) {
            std::vector<std::string> titles;
            for (const Column& column : m_columns)
                titles.emplace_back(column.title);
            Row(titles, true);
            Rule();
        }
        m_tableTop = m_y;
    }

    std::vector<std::string> TripCells(const ReportTrip& trip) const
    {
        std::vector<std::string> cells = {CzechDate(trip.strDate),
                                          trip.strTime,
                                          trip.strArrivalTime,
                                          trip.strFrom,
                                          trip.strTo,
                                          trip.strPurpose,
                                          TripKindText(trip.kind),
                                          Optional(trip.odometerStart, 1),
                                          Optional(trip.odometerEnd, 1),
                                          DecimalComma(trip.dKm, 1),
                                          trip.dFuelAdded != 0 ? DecimalComma(trip.dFuelAdded, 2) : ""};
        if (m_columns.size() > kDriverCol)
            cells.push_back(trip.strDriver.empty() ? m_heading.strDriver : trip.strDriver);
        return cells;
    }

    static std::vector<std::string> MonthCells(const TripBookReport& report, const std::string& name,
                                               const ReportSums& sums)
    {
        std::string money;
        if (report.use == VehicleUse::CompanyCar) {
            const std::optional<double> share = PrivateSharePercent(sums.km);
            money = share ? DecimalComma(*share, 1) + " %" : "";
        } else if (sums.reimbursement) {
            money = DecimalComma(sums.reimbursement->dTotal, 2);
        }
        return {name,
                std::to_string(sums.nTrips),
                DecimalComma(sums.km.dBusiness, 1),
                DecimalComma(sums.km.dPrivate, 1),
                DecimalComma(sums.km.dUnclassified, 1),
                DecimalComma(sums.km.Sum(), 1),
                DecimalComma(sums.dKmUnrecorded, 1),
                DecimalComma(sums.dFuelAdded, 2),
                money};
    }

    std::vector<std::pair<std::string, bool>> MonthLines(const TripBookReport& report, const ReportSums& month) const
    {
        std::vector<std::pair<std::string, bool>> lines;
        lines.push_back({"Souhrn měsíce", true});
        // The private share beside the private km; a company car's stands out below.
        const bool companyCar = report.use == VehicleUse::CompanyCar;
        lines.push_back(
            {"Počet jízd: " + std::to_string(month.nTrips) + "    Služební km: " + DecimalComma(month.km.dBusiness, 1) +
                 "    " +
                 (companyCar ? "Soukromé km: " + DecimalComma(month.km.dPrivate, 1) : PrivateShareText(month)) +
                 "    Nezařazené km: " + DecimalComma(month.km.dUnclassified, 1) +
                 "    Celkem km: " + DecimalComma(month.km.Sum(), 1),
             false});
        lines.push_back({"Stav tachometru na začátku: " + DecimalComma(month.odometerStart, 1) +
                             "    na konci: " + DecimalComma(month.odometerEnd, 1) +
                             "    Natankováno: " + DecimalComma(month.dFuelAdded, 2) + " " + FuelUnit(report.fuel),
                         false});
        if (companyCar) {
            lines.push_back({PrivateShareText(month), true});
        } else {
            if (month.rates)
                lines.push_back({"Sazby: " + YearRatesText(*month.rates), false});
            if (month.reimbursement) {
                lines.push_back({"Náhrada za km: " + KmFormula(month), false});
                if (month.reimbursement->fuel)
                    lines.push_back({"Náhrada za palivo: " + FuelFormula(month), false});
                lines.push_back({"Náhrada celkem: " + DecimalComma(month.reimbursement->dTotal, 2) + " Kč", true});
            }
        }
        if (!month.gaps.empty()) {
            lines.push_back(
                {"Mezery v tachometru (nezapsáno celkem " + DecimalComma(month.dKmUnrecorded, 1) + " km):", true});
            for (const OdometerGap& gap : month.gaps)
                lines.push_back({"mezi řádky " + std::to_string(gap.nAfterRow) + " a " +
                                     std::to_string(gap.nBeforeRow) + ": " + GapText(gap),
                                 false});
        }
        // A row dated in the month under it; the rest, undated or of another
        // period, under the last month: on paper, never dropped.
        const bool last = &month == &report.months.back();
        Unreadable(report, lines, [&](const UnreadableRow& row) {
            return (row.nYear == month.nYear && row.nMonth == month.nMonth) ||
                   (last && !std::any_of(report.months.begin(), report.months.end(), [&](const ReportSums& m) {
                        return row.nYear == m.nYear && row.nMonth == m.nMonth;
                    }));
        });
        Signatures(lines);
        return lines;
    }

    // The unreadable rows that `here` takes, by row number and why.
    template <typename Here>
    static void Unreadable(const TripBookReport& report, std::vector<std::pair<std::string, bool>>& lines, Here here)
    {
        std::vector<std::pair<std::string, bool>> rows;
        for (const UnreadableRow& row : report.unreadableRows)
            if (here(row))
                rows.push_back({UnreadableRowText(row), false});
        if (rows.empty())
            return;
        lines.push_back({kUnreadableRowsTitle, true});
        lines.insert(lines.end(), rows.begin(), rows.end());
    }

    static void Signatures(std::vector<std::pair<std::string, bool>>& lines)
    {
        lines.push_back({"", false});
        lines.push_back({"", false});
        lines.push_back({"Podpis řidiče: ______________________________        Schválil: "
                         "______________________________        Datum: ________________",
                         false});
    }

    QPdfWriter& m_writer;
    QPainter* m_painter;  // none while the pages are counted
    const ReportHeading& m_heading;
    int m_pageCount;
    WrappedRows& m_rows;
    std::vector<Column> m_columns;
    std::string m_title;
    std::string m_period;
    std::string m_drivers;
    qreal m_width = 0;
    qreal m_bottom = 0;
    qreal m_y = 0;
    qreal m_tableTop = 0;  // where the page's first row goes, under its header
    int m_page = 0;
};

// Lays the report out on `writer`'s pages; without a painter only counts them.
int LayOut(QPdfWriter& writer, QPainter* painter, const TripBookReport& report, const ReportHeading& heading,
           int pageCount, WrappedRows& rows)
{
    rows.next = 0;
    PdfPages pages(writer, painter, heading, pageCount, rows);
    for (const ReportSums& month : report.months)
        pages.Month(report, month);
    if (report.months.size() > 1 || (!report.months.empty() && report.period.span == ReportPeriod::Span::Year))
        pages.Total(report);
    if (report.months.empty())
        pages.NoTrips(report);
    return pages.Pages();
}

QByteArray RenderPdf(const TripBookReport& report, const ReportHeading& heading)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));
    writer.setTitle(QStringLiteral("Kniha jízd"));
    writer.setCreator(QStringLiteral("JizdomatMini"));
    WrappedRows rows;
    const int pageCount = LayOut(writer, nullptr, report, heading, 0, rows);
    QPainter painter(&writer);
    LayOut(writer, &painter, report, heading, pageCount, rows);
    if (!painter.end())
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

// The PDF's message for a file it cannot be written to, and why.
PdfError PdfRefused(const std::string& pdfPath, const std::string& why)
{
    return PdfError("PDF nelze zapsat do \"" + pdfPath + "\": " + why + ".");
}

void CheckPdfOutput(const std::string& pdfPath, const std::string& bookPath)
{
    std::filesystem::path target;
    try {
        target = FinalTarget(pdfPath);
    } catch (const SaveError& error) {
        throw PdfRefused(pdfPath, SaveFailureWords(error));
    }
    struct stat info { };
    if (stat(target.c_str(), &info) != 0)
        return;
    if (const std::optional<NonFile> kind = NonFileKind(target))
        throw PdfRefused(pdfPath, "je to " + NonFileNoun(*kind) + ", ne soubor PDF");
    struct stat book { };
    if (stat(bookPath.c_str(), &book) == 0 && info.st_dev == book.st_dev && info.st_ino == book.st_ino)
        throw PdfRefused(pdfPath, "je to sama kniha jízd");
    if (!IsPdfDocument(target))
        throw PdfRefused(pdfPath, "soubor tam už je a není to PDF; zvolte jiný název");
}

}  // namespace

void WriteTripBookPdf(const std::string& pdfPath, const TripBookReport& report, const ReportHeading& heading)
{
    CheckPdfOutput(pdfPath, heading.strBook);
    const QByteArray pdf = RenderPdf(report, heading);
    try {
        ReplaceFileSafely(pdfPath, [&](std::FILE* file) {
            if (std::fwrite(pdf.constData(), 1, static_cast<std::size_t>(pdf.size()), file) !=
                static_cast<std::size_t>(pdf.size()))
                throw std::system_error(errno, std::generic_category(), "write");
        });
    } catch (const SaveError& error) {
        throw PdfRefused(pdfPath, SaveFailureWords(error));
    } catch (const std::system_error& error) {
        throw PdfRefused(pdfPath, error.code().message());
    }
}

}  // namespace jizdomat
