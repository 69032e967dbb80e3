#include "app/SummaryDlg.h"

#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>

#include "app/DesktopServices.h"
#include "app/DialogUnits.h"
#include "profile/CompanyId.h"
#include "profile/Profile.h"
#include "printout/ReportNotes.h"
#include "printout/ReportNumbers.h"
#include "printout/TripBookPdf.h"
#include "printout/PdfError.h"
#include "tripbook/BookError.h"

namespace jizdomat {

namespace {

const QColor kBusinessColour(0x00, 0x66, 0xCC);
const QColor kPrivateColour(0xFF, 0x80, 0x80);

QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// A period in the choice: month 0 stands for the whole year.
QVariant PeriodData(int year, int month)
{
    return year * 100 + month;
}

// The most lines the totals have: with both fuel rates, three of reimbursement.
constexpr int kMostTotalLines = 11;

// A path's bytes shown as text; bytes that are not UTF-8 show as U+FFFD.
QString PathText(const std::string& path)
{
    return QFile::decodeName(path.c_str());
}

BookStamp StampOf(const std::string& path)
{
    struct stat status { };
    if (stat(path.c_str(), &status) != 0)
        return {};
    return {true, status.st_dev, status.st_ino, status.st_size,
            static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec};
}

// Runs off the GUI thread: nothing of the window is touched here.
BookReading ReadWholeBook(const std::string& book, const ReimbursementRates& rates)
{
    BookReading reading;
    reading.stamp = StampOf(book);
    try {
        reading.report = ReadTripBookReport(book, {}, rates);
    } catch (const BookError& e) {
        reading.strError = e.what();
    } catch (const std::exception& e) {
        reading.strError = "Knihu jízd nelze přečíst: " + std::string(e.what());
    }
    return reading;
}

// "kniha-jizd-2026-03.pdf", or "kniha-jizd-2026.pdf" for a whole year.
std::string PdfFileName(const ReportPeriod& period)
{
    char name[32];
    if (period.span == ReportPeriod::Span::Month)
        std::snprintf(name, sizeof name, "kniha-jizd-%04d-%02d.pdf", period.nYear, period.nMonth);
    else
        std::snprintf(name, sizeof name, "kniha-jizd-%04d.pdf", period.nYear);
    return name;
}

// The chosen PDF's path as bytes. In the book's folder the folder's own bytes
// are kept: its name need not be UTF-8, and its text form cannot be opened.
std::string PdfPathBytes(const QString& chosen, const std::string& bookFolder)
{
    const QFileInfo file(chosen);
    if (file.absolutePath() == QFileInfo(PathText(bookFolder)).absoluteFilePath())
        return bookFolder + "/" + QFile::encodeName(file.fileName()).toStdString();
    return QFile::encodeName(chosen).toStdString();
}

}  // namespace

CMonthBars::CMonthBars(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(140);
}

void CMonthBars::SetYear(int year, const std::array<MonthKm, 12>& months)
{
    m_nYear = year;
    m_months = months;
    update();
}

void CMonthBars::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int legend = metrics.height() + 4;
    const int labels = metrics.height() + 2;
    const QRect plot = rect().adjusted(4, legend, -4, -labels);
    double most = 0.0;
    for (const MonthKm& month : m_months)
        most = std::max({most, month.dBusiness, month.dPrivate});

    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(4, 0, width() - 8, legend), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Km v roce %1").arg(m_nYear));
    const struct {
        const char* name;
        QColor colour;
    } keys[] = {{"služební", kBusinessColour}, {"soukromé", kPrivateColour}};
    int x = width() - 4;
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
        const QString name = QString::fromUtf8(key->name);
        x -= metrics.horizontalAdvance(name);
        painter.drawText(QRect(x, 0, metrics.horizontalAdvance(name), legend), Qt::AlignVCenter, name);
        x -= 14;
        painter.fillRect(QRect(x, legend / 2 - 5, 10, 10), key->colour);
        x -= 10;
    }

    const double slot = plot.width() / 12.0;
    for (int i = 0; i < 12; ++i) {
        const int left = plot.left() + static_cast<int>(i * slot);
        const int barWidth = std::max(2, static_cast<int>(slot / 2 - 3));
        const auto bar = [&](double km, int at, const QColor& colour) {
            if (most <= 0 || km <= 0)
                return;
            const int height = std::max(1, static_cast<int>(km / most * plot.height()));
            painter.fillRect(QRect(at, plot.bottom() - height + 1, barWidth, height), colour);
        };
        bar(m_months[static_cast<std::size_t>(i)].dBusiness, left + 2, kBusinessColour);
        bar(m_months[static_cast<std::size_t>(i)].dPrivate, left + 2 + barWidth, kPrivateColour);
        painter.drawText(QRect(left, plot.bottom() + 2, static_cast<int>(slot), labels), Qt::AlignHCenter,
                         QString::number(i + 1));
    }
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
}

CSummaryDlg::CSummaryDlg(DesktopServices& desktop, QString application, std::string bookPath, QWidget* parent)
    : QDialog(parent), m_desktop(desktop), m_strApplication(std::move(application)), m_strBook(std::move(bookPath)),
      m_strBookFolder(std::filesystem::absolute(m_strBook).parent_path().string())
{
    setWindowTitle(QStringLiteral("Souhrn"));
    setFont(DialogFont());

    m_comboPeriod = new QComboBox(this);
    m_comboPeriod->setObjectName(QStringLiteral("period"));
    m_tableTotals = new QTableWidget(0, 2, this);
    m_tableTotals->setObjectName(QStringLiteral("totals"));
    m_tableTotals->setHorizontalHeaderLabels({QStringLiteral("Položka"), QStringLiteral("Hodnota")});
    m_tableTotals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableTotals->verticalHeader()->hide();
    m_tableTotals->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tableTotals->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Tall enough for every line of the totals: a summary is read at a glance, not scrolled.
    m_tableTotals->setMinimumHeight(kMostTotalLines * m_tableTotals->verticalHeader()->defaultSectionSize() +
                                    m_tableTotals->horizontalHeader()->sizeHint().height() +
                                    2 * m_tableTotals->frameWidth());
    m_textNotes = new QPlainTextEdit(this);
    m_textNotes->setObjectName(QStringLiteral("notes"));
    m_textNotes->setReadOnly(true);
    m_textNotes->setFixedHeight(6 * QFontMetrics(font()).lineSpacing() + 2 * m_textNotes->frameWidth() + 8);
    m_bars = new CMonthBars(this);
    m_labelState = new QLabel(this);
    m_labelState->setObjectName(QStringLiteral("state"));
    m_labelState->setAlignment(Qt::AlignCenter);
    m_labelState->setWordWrap(true);
    m_labelState->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_editDriver = new QLineEdit(Text(ReadDriver(m_strApplication)), this);
    m_editDriver->setObjectName(QStringLiteral("driver"));
    m_editVehicle = new QLineEdit(Text(ReadBookVehicle(m_strApplication, m_strBook)), this);
    m_editVehicle->setObjectName(QStringLiteral("vehicle"));
    // Stored when an edit is finished (Enter, another field): the Load and the
    // report read them from the profile.
    connect(m_editDriver, &QLineEdit::editingFinished, this, &CSummaryDlg::StoreHeading);
    connect(m_editVehicle, &QLineEdit::editingFinished, this, &CSummaryDlg::StoreHeading);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Období"), m_comboPeriod);
    form->addRow(QStringLiteral("Řidič"), m_editDriver);
    form->addRow(QStringLiteral("Vozidlo"), m_editVehicle);

    auto* totals = new QWidget(this);
    auto* totalsLayout = new QVBoxLayout(totals);
    totalsLayout->setContentsMargins(0, 0, 0, 0);
    totalsLayout->addWidget(m_tableTotals);
    totalsLayout->addWidget(m_textNotes);
    totalsLayout->addWidget(m_bars, 1);
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_labelState);
    m_stack->addWidget(totals);

    auto* commands = new QHBoxLayout;
    m_buttonSavePdf = new QPushButton(QStringLiteral("Uložit PDF…"), this);
    m_buttonSavePdf->setObjectName(QStringLiteral("savePdf"));
    m_buttonSavePdf->setAutoDefault(false);
    connect(m_buttonSavePdf, &QPushButton::clicked, this, &CSummaryDlg::OnSavePdf);
    commands->addWidget(m_buttonSavePdf);
    commands->addStretch();
    auto* close = new QPushButton(QStringLiteral("Zavřít"), this);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    commands->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_stack, 1);
    layout->addLayout(commands);
    resize(DialogUnits::Of(font()).ToPixels(260, 260).expandedTo(sizeHint()));

    std::string badKey;
    m_rates = ReadReimbursementRates(m_strApplication, badKey);
    if (!badKey.empty())
        m_desktop.ShowMessage(this, QStringLiteral("Hodnota %1 v nastavení není číslo (např. 5,90); náhrada se "
                                                   "počítá bez ní.")
                                        .arg(Text(badKey)));
    if (!ReadVehicleUse(m_strApplication, m_rates.use))
        m_desktop.ShowMessage(this, QStringLiteral("Hodnota VehicleUse v nastavení není employee-car ani company-car; "
                                                   "souhrn je jako pro vlastní vozidlo zaměstnance (employee-car)."));
    if (!ReadFuel(m_strApplication, m_rates.fuel))
        m_desktop.ShowMessage(this, QStringLiteral("Hodnota Fuel v nastavení není benzin95, benzin98, nafta, lpg ani "
                                                   "elektrina; náhrada se počítá bez ceny paliva z vyhlášky."));

    connect(m_comboPeriod, &QComboBox::currentIndexChanged, this, &CSummaryDlg::OnPeriodChanged);
    connect(&m_reading, &QFutureWatcher<BookReading>::finished, this, &CSummaryDlg::OnBookRead);
    // A book saved anew is often a new file renamed over the old one: the
    // folder tells of that, the file itself only of changes in place.
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &CSummaryDlg::OnBookMaybeChanged);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &CSummaryDlg::OnBookMaybeChanged);
    for (const QString& path : {PathText(m_strBookFolder), PathText(m_strBook)})
        if (QFileInfo::exists(path))
            m_watcher.addPath(path);
    ReadBook();
}

CSummaryDlg::~CSummaryDlg()
{
    m_reading.waitForFinished();
}

void CSummaryDlg::ReadBook()
{
    m_labelState->setText(QStringLiteral("Načítá se kniha jízd…"));
    m_stack->setCurrentWidget(m_labelState);
    m_comboPeriod->setEnabled(false);
    m_buttonSavePdf->setEnabled(false);
    m_bReading = true;
    m_reading.setFuture(QtConcurrent::run(ReadWholeBook, m_strBook, m_rates));
}

void CSummaryDlg::OnBookRead()
{
    m_bReading = false;
    ShowReading(m_reading.result());
    // Changed again while it was read: what is shown is already old.
    if (StampOf(m_strBook) != m_shownStamp)
        ReadBook();
}

void CSummaryDlg::OnBookMaybeChanged()
{
    // A file renamed over the book is a new file: the watch follows the name.
    const QString book = PathText(m_strBook);
    if (!m_watcher.files().contains(book) && QFileInfo::exists(book))
        m_watcher.addPath(book);
    if (!m_bReading && StampOf(m_strBook) != m_shownStamp)
        ReadBook();
}

void CSummaryDlg::changeEvent(QEvent* event)
{
    // Back from the spreadsheet the book may have changed, and a folder the
    // watcher cannot name (not UTF-8) tells nothing.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        OnBookMaybeChanged();
    QDialog::changeEvent(event);
}

void CSummaryDlg::ShowReading(BookReading reading)
{
    m_shownStamp = reading.stamp;
    m_whole = std::move(reading.report);
    const bool hadPeriod = m_comboPeriod->currentIndex() >= 0;
    const QVariant before = m_comboPeriod->currentData();
    {
        const QSignalBlocker quiet(m_comboPeriod);
        m_comboPeriod->clear();
        // Newest first: the month just ended is the one wanted most.
        std::set<int> years;
        for (auto month = m_whole.months.rbegin(); month != m_whole.months.rend(); ++month) {
            if (years.insert(month->nYear).second)
                m_comboPeriod->addItem(QStringLiteral("celý rok %1").arg(month->nYear), PeriodData(month->nYear, 0));
            m_comboPeriod->addItem(Text(CzechMonth(month->nYear, month->nMonth)),
                                   PeriodData(month->nYear, month->nMonth));
        }
        const int kept = hadPeriod ? m_comboPeriod->findData(before) : -1;
        m_comboPeriod->setCurrentIndex(kept >= 0 ? kept : std::min(1, m_comboPeriod->count() - 1));
    }
    const bool any = reading.strError.empty() && !m_whole.months.empty();
    if (!reading.strError.empty())
        m_labelState->setText(QString::fromUtf8(reading.strError));
    else if (!any)
        m_labelState->setText(QStringLiteral("V knize jízd %1 není žádná jízda.").arg(PathText(m_strBook)));
    m_stack->setCurrentIndex(any ? 1 : 0);
    m_comboPeriod->setEnabled(any);
    m_buttonSavePdf->setEnabled(any);
    OnPeriodChanged();
}

ReportPeriod CSummaryDlg::ChosenPeriod() const
{
    const int data = m_comboPeriod->currentData().toInt();
    const int year = data / 100;
    const int month = data % 100;
    return month == 0 ? ReportPeriod{ReportPeriod::Span::Year, year, 0}
                      : ReportPeriod{ReportPeriod::Span::Month, year, month};
}

void CSummaryDlg::OnPeriodChanged()
{
    const bool chosen = m_comboPeriod->currentIndex() >= 0;
    m_chosen = chosen ? ReportOfPeriod(m_whole, ChosenPeriod()) : TripBookReport();
    ShowTotals(m_chosen);
    ShowYear(chosen ? ChosenPeriod().nYear : 0);
}

void CSummaryDlg::ShowTotals(const TripBookReport& chosen)
{
    const ReportSums& sums = chosen.total;
    std::vector<std::pair<QString, std::string>> rows = {
        {QStringLiteral("Počet jízd"), std::to_string(sums.nTrips)},
        {QStringLiteral("Služební km"), DecimalComma(sums.km.dBusiness, 1)},
        {QStringLiteral("Soukromé km"), DecimalComma(sums.km.dPrivate, 1)},
        {QStringLiteral("Nezařazené km"), DecimalComma(sums.km.dUnclassified, 1)},
        {QStringLiteral("Km dle GPS"), DecimalComma(sums.kmGps.Sum(), 1)},
        {QStringLiteral("Tachometr na začátku"), DecimalComma(sums.odometerStart, 1)},
        {QStringLiteral("Tachometr na konci"), DecimalComma(sums.odometerEnd, 1)},
        {QStringLiteral("Natankováno"), DecimalComma(sums.dFuelAdded, 2)},
    };
    if (sums.reimbursement) {
        rows.push_back({QStringLiteral("Náhrada za km (Kč)"), DecimalComma(sums.reimbursement->dKm, 2)});
        if (sums.reimbursement->fuel)
            rows.push_back({QStringLiteral("Náhrada za palivo (Kč)"), DecimalComma(*sums.reimbursement->fuel, 2)});
        rows.push_back({QStringLiteral("Náhrada celkem (Kč)"), DecimalComma(sums.reimbursement->dTotal, 2)});
    }
    if (chosen.use == VehicleUse::CompanyCar) {
        const std::optional<double> share = PrivateSharePercent(sums.km);
        rows.push_back({QStringLiteral("Podíl soukromých km"), share ? DecimalComma(*share, 1) + " %" : "–"});
    }
    m_tableTotals->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        m_tableTotals->setItem(row, 0, new QTableWidgetItem(rows[static_cast<std::size_t>(row)].first));
        auto* value = new QTableWidgetItem(Text(rows[static_cast<std::size_t>(row)].second));
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_tableTotals->setItem(row, 1, value);
    }
    // The lines `jizdomat report` prints under its table for the same period.
    QStringList notes;
    for (const std::string& line : ReportNotes(chosen))
        notes << Text(line);
    m_textNotes->setPlainText(notes.join('\n'));
}

void CSummaryDlg::ShowYear(int year)
{
    std::array<CMonthBars::MonthKm, 12> months{};
    for (const ReportSums& month : m_whole.months) {
        if (month.nYear == year && month.nMonth >= 1 && month.nMonth <= 12)
            months[static_cast<std::size_t>(month.nMonth - 1)] = {month.km.dBusiness, month.km.dPrivate};
    }
    m_bars->SetYear(year, months);
}

void CSummaryDlg::OnSavePdf()
{
    if (m_comboPeriod->currentIndex() < 0 || m_whole.months.empty())
        return;
    const ReportPeriod period = ChosenPeriod();
    const std::optional<QString> path =
        m_desktop.ChoosePdfFile(this, PathText(m_strBookFolder + "/" + PdfFileName(period)));
    if (!path)
        return;
    StoreHeading();
    const std::string pdf = PdfPathBytes(*path, m_strBookFolder);
    const std::string companyId = ReadCompanyId(m_strApplication);
    if (!companyId.empty() && !IsCompanyId(companyId)) {
        m_desktop.ShowError(this, QStringLiteral("Hodnota CompanyId v nastavení (%1) není platné IČO: osm číslic, "
                                                 "poslední z nich kontrolní.")
                                      .arg(Text(companyId)));
        return;
    }
    const ReportHeading heading{m_editVehicle->text().trimmed().toStdString(),
                                m_editDriver->text().trimmed().toStdString(), m_strBook, ReadCompany(m_strApplication),
                                companyId};
    try {
        WriteTripBookPdf(pdf, m_chosen, heading);
    } catch (const PdfError& e) {
        m_desktop.ShowError(this, QString::fromUtf8(e.what()));
        return;
    }
    m_desktop.ShowMessage(this, QStringLiteral("Kniha jízd za období %1 je uložena v souboru %2.")
                                    .arg(Text(CzechMonth(period.nYear, period.nMonth)), PathText(pdf)));
}

void CSummaryDlg::StoreHeading()
{
    // Only what changed: each write is a write of the user's profile.
    const std::string driver = m_editDriver->text().trimmed().toStdString();
    const std::string vehicle = m_editVehicle->text().trimmed().toStdString();
    if (driver != ReadDriver(m_strApplication))
        WriteDriver(m_strApplication, driver);
    if (vehicle != ReadBookVehicle(m_strApplication, m_strBook))
        WriteBookVehicle(m_strApplication, m_strBook, vehicle);
}

void CSummaryDlg::done(int result)
{
    StoreHeading();
    QDialog::done(result);
}

}  // namespace jizdomat
