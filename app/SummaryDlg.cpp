#include "app/SummaryDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "app/DesktopServices.h"
#include "app/DialogUnits.h"
#include "profile/CompanyId.h"
#include "profile/Profile.h"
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
    : QDialog(parent), m_desktop(desktop), m_strApplication(std::move(application)), m_strBook(std::move(bookPath))
{
    setWindowTitle(QStringLiteral("Souhrn"));
    setFont(DialogFont());
    resize(DialogUnits::Of(font()).ToPixels(260, 260));

    m_comboPeriod = new QComboBox(this);
    m_comboPeriod->setObjectName(QStringLiteral("period"));
    m_tableTotals = new QTableWidget(0, 2, this);
    m_tableTotals->setObjectName(QStringLiteral("totals"));
    m_tableTotals->setHorizontalHeaderLabels({QStringLiteral("Položka"), QStringLiteral("Hodnota")});
    m_tableTotals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableTotals->verticalHeader()->hide();
    m_tableTotals->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_bars = new CMonthBars(this);
    m_editDriver = new QLineEdit(Text(ReadDriver(m_strApplication)), this);
    m_editDriver->setObjectName(QStringLiteral("driver"));
    m_editVehicle = new QLineEdit(Text(ReadBookVehicle(m_strApplication, m_strBook)), this);
    m_editVehicle->setObjectName(QStringLiteral("vehicle"));
    // Kept in the profile as they are typed: the Load and the report read them from there.
    connect(m_editDriver, &QLineEdit::textEdited, this,
            [this](const QString& text) { WriteDriver(m_strApplication, text.trimmed().toStdString()); });
    connect(m_editVehicle, &QLineEdit::textEdited, this, [this](const QString& text) {
        WriteBookVehicle(m_strApplication, m_strBook, text.trimmed().toStdString());
    });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Období"), m_comboPeriod);
    form->addRow(QStringLiteral("Řidič"), m_editDriver);
    form->addRow(QStringLiteral("Vozidlo"), m_editVehicle);

    auto* commands = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("Uložit PDF…"), this);
    save->setObjectName(QStringLiteral("savePdf"));
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &CSummaryDlg::OnSavePdf);
    commands->addWidget(save);
    commands->addStretch();
    auto* close = new QPushButton(QStringLiteral("Zavřít"), this);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    commands->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_tableTotals, 1);
    layout->addWidget(m_bars, 1);
    layout->addLayout(commands);

    std::string badKey;
    m_rates = ReadReimbursementRates(m_strApplication, badKey);
    if (!badKey.empty())
        m_desktop.ShowMessage(this, QStringLiteral("Hodnota %1 v nastavení není číslo (např. 5,90); náhrada se "
                                                   "počítá bez ní.")
                                        .arg(Text(badKey)));
    ReadVehicleUse(m_strApplication, m_rates.use);
    if (!ReadFuel(m_strApplication, m_rates.fuel))
        m_desktop.ShowMessage(this, QStringLiteral("Hodnota Fuel v nastavení není benzin95, benzin98, nafta, lpg ani "
                                                   "elektrina; náhrada se počítá bez ceny paliva z vyhlášky."));
    try {
        m_all = ReadTripBookReport(m_strBook, {}, m_rates);
        m_bReadable = true;
    } catch (const BookError& e) {
        m_desktop.ShowError(this, QString::fromUtf8(e.what()));
    }
    // Newest first: the month just ended is the one wanted most.
    std::set<int> years;
    for (auto month = m_all.months.rbegin(); month != m_all.months.rend(); ++month) {
        if (years.insert(month->nYear).second)
            m_comboPeriod->addItem(QStringLiteral("celý rok %1").arg(month->nYear), PeriodData(month->nYear, 0));
        m_comboPeriod->addItem(Text(CzechMonth(month->nYear, month->nMonth)), PeriodData(month->nYear, month->nMonth));
    }
    if (m_comboPeriod->count() > 1)
        m_comboPeriod->setCurrentIndex(1);
    connect(m_comboPeriod, &QComboBox::currentIndexChanged, this, &CSummaryDlg::OnPeriodChanged);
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
    m_chosen = TripBookReport();
    if (m_bReadable && m_comboPeriod->currentIndex() >= 0) {
        try {
            m_chosen = ReadTripBookReport(m_strBook, ChosenPeriod(), m_rates);
        } catch (const BookError& e) {
            m_desktop.ShowError(this, QString::fromUtf8(e.what()));
        }
    }
    ShowTotals(m_chosen.total);
    ShowYear(m_comboPeriod->currentIndex() >= 0 ? ChosenPeriod().nYear : 0);
}

void CSummaryDlg::ShowTotals(const ReportSums& sums)
{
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
    m_tableTotals->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        m_tableTotals->setItem(row, 0, new QTableWidgetItem(rows[static_cast<std::size_t>(row)].first));
        auto* value = new QTableWidgetItem(Text(rows[static_cast<std::size_t>(row)].second));
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_tableTotals->setItem(row, 1, value);
    }
}

void CSummaryDlg::ShowYear(int year)
{
    std::array<CMonthBars::MonthKm, 12> months{};
    for (const ReportSums& month : m_all.months) {
        if (month.nYear == year && month.nMonth >= 1 && month.nMonth <= 12)
            months[static_cast<std::size_t>(month.nMonth - 1)] = {month.km.dBusiness, month.km.dPrivate};
    }
    m_bars->SetYear(year, months);
}

void CSummaryDlg::OnSavePdf()
{
    if (!m_bReadable)
        return;
    const std::optional<QString> path = m_desktop.ChoosePdfFile(this);
    if (!path)
        return;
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
        WriteTripBookPdf(path->toStdString(), m_chosen, heading);
    } catch (const PdfError& e) {
        m_desktop.ShowError(this, QString::fromUtf8(e.what()));
    }
}

}  // namespace jizdomat
