#include "app/JizdomatMiniDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStringList>
#include <QThread>
#include <exception>

#include "app/AboutDlg.h"
#include "app/ControlIds.h"
#include "app/DesktopServices.h"
#include "app/DialogLoadHost.h"
#include "app/DialogUnits.h"
#include "app/LoadStopQuestion.h"
#include "app/NamedPlacesDlg.h"
#include "app/SummaryDlg.h"
#include "loadrun/BookMending.h"
#include "places/PlaceStorePaths.h"
#include "profile/Profile.h"
#include "tripbook/BookError.h"
#include "tripbook/TripBookColumns.h"
#include "route/RouteKml.h"
#include "route/RouteError.h"
#include "viewer/DefaultRoutePath.h"

namespace jizdomat {

namespace {

// The third server button: the places shipped with the program, no request.
constexpr int kOfflinePlaces = 2;

// The maker's web page behind the link; a profile value may name another one.
const QString kMakerWebPageKey = QStringLiteral("JizdomatMini/MakerWebPage");
const QString kMakerWebPage = QStringLiteral("https://www.kordex.cz/");

QUrl MakerWebPage()
{
    const QSettings settings(QStringLiteral("KORDEX"), QCoreApplication::applicationName());
    const QUrl url(settings.value(kMakerWebPageKey, kMakerWebPage).toString());
    // Only a web address: the link must not start a local program or file.
    if (url.isValid() && (url.scheme() == "http" || url.scheme() == "https"))
        return url;
    return QUrl(kMakerWebPage);
}

QString ApplicationName()
{
    return QCoreApplication::applicationName();
}

// A command button that shows its icon alone: its name is read out by a
// screen reader, its tip says what a click does.
QPushButton* CreateIconButton(QWidget& dialog, int id, const QString& name, const QString& tip, const QString& icon)
{
    auto* button = new QPushButton(&dialog);
    button->setObjectName(QString::number(id));
    button->setAccessibleName(name);
    button->setToolTip(tip);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(32, 32));
    return button;
}

}  // namespace

CJizdomatMiniDlg::CJizdomatMiniDlg(DesktopServices& desktop, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_desktop(desktop)
{
    m_hIcon = QIcon(QStringLiteral(":/icons/128.png"));
    m_strXlsPath = QString::fromStdString(ReadLastXlsFile(ApplicationName()));

    setWindowTitle(QStringLiteral("JizdomatMini"));
    setWindowIcon(m_hIcon);
    setFont(DialogFont());
    CreateControls();
    UpdateData(false);
    GetDlgItem(IDC_LOAD)->setFocus();
}

CJizdomatMiniDlg::~CJizdomatMiniDlg()
{
    // The run's calls wait on this window: serve them until the run is over.
    while (m_loadThread && !m_loadThread->isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    delete m_loadThread;
}

void CJizdomatMiniDlg::CreateControls()
{
    const DialogUnits units = DialogUnits::Of(font());
    // Ten units taller than the three rows of options need, so the path and the list sit below them.
    resize(units.ToPixels(320, 210));

    // Created in tab order; no control moves when the window is resized.
    QPushButton* load = CreateIconButton(*this, IDC_LOAD, QStringLiteral("Načíst jízdy"),
                                         QStringLiteral("Načíst jízdy ze záznamů ve složce a zapsat je do knihy jízd"),
                                         ":/icons/135.png");
    PlaceControl(*load, units, 7, 7, 30, 27);
    connect(load, &QPushButton::clicked, this, &CJizdomatMiniDlg::OnLoad);

    QPushButton* open = CreateIconButton(*this, IDC_OPEN_WORKBOOK, QStringLiteral("Otevřít knihu jízd"),
                                         QStringLiteral("Otevřít knihu jízd v tabulkovém programu"), ":/icons/132.png");
    PlaceControl(*open, units, 37, 7, 30, 27);
    connect(open, &QPushButton::clicked, this, &CJizdomatMiniDlg::OnOpenWorkbook);

    // The maker's link: a flat button drawn as a link, one tab stop like any button.
    auto* link = new QPushButton(QStringLiteral("KORDEX s.r.o."), this);
    link->setObjectName(QString::number(IDC_MAKER_LINK));
    link->setAccessibleName(link->text());
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    QFont underlined = link->font();
    underlined.setUnderline(true);
    link->setFont(underlined);
    QPalette linkColours = link->palette();
    linkColours.setColor(QPalette::ButtonText, linkColours.color(QPalette::Link));
    link->setPalette(linkColours);
    PlaceControl(*link, units, 259, 6, 47, 9);
    connect(link, &QPushButton::clicked, this, [this, url = MakerWebPage()] { m_desktop.OpenUrl(url); });

    QPushButton* choose = CreateIconButton(
        *this, IDC_CHOOSE_WORKBOOK, QStringLiteral("Zvolit knihu jízd"),
        QStringLiteral("Zvolit sešit knihy jízd (.xls), do kterého se jízdy zapisují"), ":/icons/136.png");
    PlaceControl(*choose, units, 67, 7, 30, 27);
    connect(choose, &QPushButton::clicked, this, &CJizdomatMiniDlg::OnChooseWorkbook);

    QPushButton* earth =
        CreateIconButton(*this, IDC_SHOW_ROUTE, QStringLiteral("Zobrazit trasu"),
                         QStringLiteral("Zobrazit trasu vybraného záznamu v Google Earth"), ":/icons/131.png");
    PlaceControl(*earth, units, 97, 7, 30, 27);
    connect(earth, &QPushButton::clicked, this, &CJizdomatMiniDlg::OnShowRoute);

    m_editXlsPath = new QLineEdit(this);
    m_editXlsPath->setObjectName(QString::number(IDC_XLS_PATH));
    PlaceControl(*m_editXlsPath, units, 7, 49, 306, 12);

    m_listRecords = new QListWidget(this);
    m_listRecords->setObjectName(QString::number(IDC_RECORDS));
    m_listRecords->setSortingEnabled(false);
    // Every line is one line of one font: without this the list measures all
    // its lines again at each insert, n²/2 texts for a Load of n files.
    m_listRecords->setUniformItemSizes(true);
    m_listRecords->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listRecords->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_listRecords->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PlaceControl(*m_listRecords, units, 7, 65, 306, 138);
    connect(m_listRecords, &QListWidget::itemDoubleClicked, this, &CJizdomatMiniDlg::OnShowRoute);

    // The server buttons are one group that the Tab key passes by.
    m_groupServer = new QButtonGroup(this);
    const struct {
        int id;
        const char* caption;
        int y;
    } servers[] = {{IDC_SERVER_OSM, "Open street map", 5},
                   {IDC_SERVER_MAPQUEST, "Mapquest", 15},
                   {IDC_SERVER_OFFLINE, "Offline (bez sítě)", 25}};
    for (int index = 0; index < 3; ++index) {
        auto* radio = new QRadioButton(QString::fromUtf8(servers[index].caption), this);
        radio->setObjectName(QString::number(servers[index].id));
        radio->setAccessibleName(radio->text());
        radio->setFocusPolicy(Qt::ClickFocus);
        PlaceControl(*radio, units, 131, servers[index].y, 72, 9);
        m_groupServer->addButton(radio, index);
        connect(radio, &QRadioButton::clicked, this, &CJizdomatMiniDlg::OnOptionClicked);
    }

    m_checkAdjustTime = new QCheckBox(QStringLiteral("Upravovat GPS čas na středoevropský"), this);
    m_checkAdjustTime->setObjectName(QString::number(IDC_ADJUST_TIME));
    m_checkAdjustTime->setAccessibleName(m_checkAdjustTime->text());
    PlaceControl(*m_checkAdjustTime, units, 131, 35, 139, 10);
    connect(m_checkAdjustTime, &QCheckBox::clicked, this, &CJizdomatMiniDlg::OnOptionClicked);
}

QWidget* CJizdomatMiniDlg::GetDlgItem(int id) const
{
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void CJizdomatMiniDlg::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strXlsPath = m_editXlsPath->text();
        m_nServer = m_groupServer->checkedId();
        m_bAdjustTime = m_checkAdjustTime->isChecked() ? 1 : 0;
    } else {
        m_editXlsPath->setText(m_strXlsPath);
        m_groupServer->button(m_nServer == kOfflinePlaces ? kOfflinePlaces : m_nServer == 0 ? 0 : 1)->setChecked(true);
        m_checkAdjustTime->setChecked(m_bAdjustTime != 0);
    }
}

void CJizdomatMiniDlg::OnOptionClicked()
{
    UpdateData(true);
}

void CJizdomatMiniDlg::OnChooseWorkbook()
{
    if (IsLoadRunning())
        return;
    const std::optional<QString> chosen = m_desktop.ChooseWorkbookFile(this);
    if (!chosen)
        return;
    m_strXlsPath = *chosen;
    WriteLastXlsFile(ApplicationName(), m_strXlsPath.toStdString());
    UpdateData(false);
}

void CJizdomatMiniDlg::OnOpenWorkbook()
{
    if (IsLoadRunning() || m_strXlsPath.isEmpty())
        return;
    m_desktop.OpenUrl(QUrl::fromLocalFile(m_strXlsPath));
}

void CJizdomatMiniDlg::OnShowRoute()
{
    if (IsLoadRunning())
        return;
    const QList<QListWidgetItem*> selected = m_listRecords->selectedItems();
    if (selected.isEmpty()) {
        m_desktop.ShowMessage(this, QStringLiteral("Vyberte soubor pro zobrazení"));
        return;
    }
    const std::string kmlPath = DefaultRouteKmlPath();
    const QString kmlName = QString::fromStdString(kmlPath);
    // A route that could not be written is not shown: the viewer would show an older one, or none.
    try {
        WriteRouteKml(kmlPath, selected.first()->text().toStdString());
    } catch (const RouteError& e) {
        m_desktop.ShowMessage(this, QString::fromUtf8(e.what()));
        return;
    }
    if (m_desktop.ShowRoute(kmlPath) == ViewerResult::NoViewer)
        m_desktop.ShowMessage(
            this,
            QStringLiteral("Nebyl nalezen program pro zobrazení trasy. Trasa je uložena v souboru %1.").arg(kmlName));
}

void CJizdomatMiniDlg::OnLoad()
{
    if (IsLoadRunning())
        return;
    // The run reads the members as they stand; it copies no control first.
    std::string kindWarning;
    std::string workHoursError;
    LoadSettings settings = ReadLoadSettings(ApplicationName(), kindWarning, workHoursError);
    if (!kindWarning.empty())
        m_desktop.ShowMessage(this, QString::fromStdString(kindWarning));
    // Working hours that cannot be read end the Load before it starts: no trip gets a guessed kind.
    if (!workHoursError.empty()) {
        m_desktop.ShowMessage(this, QString::fromStdString(workHoursError));
        return;
    }
    settings.strXlsPath = m_strXlsPath.toStdString();
    settings.server = ServerFromNumber(m_nServer);
    settings.bAdjustTime = m_bAdjustTime != 0;
    if (m_nServer == kOfflinePlaces) {
        settings.strOfflinePlacesPath = OfflinePlacesPath(ApplicationName());
        settings.strPlaceCachePath.clear();
    }

    m_loadHost = std::make_unique<DialogLoadHost>(*this, *m_listRecords, m_desktop, ReadReviewTrips(ApplicationName()),
                                                  settings.strNamedPlacesPath);
    m_loadThread = QThread::create([this, settings] {
        try {
            m_loadOutcome = RunLoad(*m_loadHost, settings);
        } catch (const std::exception& e) {
            // A thread must not let an exception out; the run reports its own errors.
            m_loadHost->ReportRunError(e.what());
            m_loadOutcome = LoadOutcome::Failed;
        }
    });
    connect(m_loadThread, &QThread::finished, this, &CJizdomatMiniDlg::OnLoadThreadFinished);
    EnableCommands(false);
    m_loadThread->start();
}

void CJizdomatMiniDlg::OnLoadThreadFinished()
{
    delete m_loadThread;
    m_loadThread = nullptr;
    // The run's warnings (skipped fixes, files that could not be read) in one box.
    QStringList warnings;
    for (const std::string& warning : m_loadHost->Warnings())
        warnings << QString::fromStdString(warning);
    m_tripPositions.clear();
    for (const TripRecord& trip : m_loadHost->AnalysedTrips())
        m_tripPositions.insert(QString::fromStdString(trip.strRecordFile),
                               {trip.dDepartureLat, trip.dDepartureLon, trip.dArrivalLat, trip.dArrivalLon,
                                QString::fromStdString(trip.strDeparturePlace),
                                QString::fromStdString(trip.strArrivalPlace)});
    m_loadHost.reset();
    setWindowTitle(QStringLiteral("JizdomatMini"));
    if (!warnings.isEmpty())
        m_desktop.ShowMessage(this, warnings.join('\n'));
    EnableCommands(true);
    emit LoadFinished(m_loadOutcome);
}

void CJizdomatMiniDlg::EnableCommands(bool enable)
{
    for (int id : {IDC_LOAD, IDC_OPEN_WORKBOOK, IDC_CHOOSE_WORKBOOK, IDC_SHOW_ROUTE})
        GetDlgItem(id)->setEnabled(enable);
    if (enable)
        GetDlgItem(IDC_LOAD)->setFocus();
}

void CJizdomatMiniDlg::accept()
{
    if (IsLoadRunning())
        return;
    UpdateData(true);
    QDialog::accept();
}

void CJizdomatMiniDlg::done(int result)
{
    if (!IsLoadRunning()) {
        QDialog::done(result);
        return;
    }
    const bool stop = m_desktop.AskYesNo(this, LoadStopQuestion());
    // The run may have ended while the question was open.
    if (stop && m_loadHost)
        m_loadHost->RequestStop();
}

void CJizdomatMiniDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter ends the dialog unless a push button has the focus (which then
    // takes the key itself); Escape is QDialog's.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !qobject_cast<QPushButton*>(focusWidget())) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CJizdomatMiniDlg::AddContextMenuItems(QMenu& menu, const QString& recordLine)
{
    menu.addAction(QStringLiteral("&About JizdomatMini..."), this, [this] {
        CAboutDlg about(m_hIcon, this);
        about.exec();
    });
    menu.addAction(QStringLiteral("Pojmenovaná místa…"), this, [this] { OpenNamedPlaces(); });
    menu.addAction(QStringLiteral("Souhrn…"), this, [this] { OpenSummary(); });
    QAction* review = menu.addAction(QStringLiteral("Zkontrolovat jízdy před zápisem"), this,
                                     [](bool checked) { WriteReviewTrips(ApplicationName(), checked); });
    review->setCheckable(true);
    review->setChecked(ReadReviewTrips(ApplicationName()));
    const auto trip = m_tripPositions.constFind(recordLine);
    if (trip == m_tripPositions.constEnd())
        return;
    const TripPositions positions = *trip;
    // A place stored in the window opened here mends the trip's row when it reaches the trip's end.
    const auto nameEnd = [this, recordLine](double lat, double lon, const QString& address, bool departure) {
        CNamedPlacesDlg* places = OpenNamedPlaces(std::pair(lat, lon), address);
        connect(places, &CNamedPlacesDlg::PlaceStored, this,
                [this, recordLine, lat, lon, departure](const NamedPlace& place) {
                    if (NamedPlaceAt({place}, lat, lon) != nullptr)
                        MendTripRow(recordLine, departure, place);
                });
    };
    menu.addAction(QStringLiteral("Pojmenovat místo odjezdu…"), this, [nameEnd, positions] {
        nameEnd(positions.dDepartureLat, positions.dDepartureLon, positions.strDeparturePlace, true);
    });
    menu.addAction(QStringLiteral("Pojmenovat místo příjezdu…"), this, [nameEnd, positions] {
        nameEnd(positions.dArrivalLat, positions.dArrivalLon, positions.strArrivalPlace, false);
    });
}

void CJizdomatMiniDlg::MendTripRow(const QString& recordFile, bool departure, const NamedPlace& place)
{
    const auto trip = m_tripPositions.constFind(recordFile);
    if (trip == m_tripPositions.constEnd())
        return;
    const int column = departure ? kDeparturePlace : kArrivalPlace;
    const std::string written = (departure ? trip->strDeparturePlace : trip->strArrivalPlace).toStdString();
    const std::string file = recordFile.toStdString();
    // The trip's row is the last one with its record file (a Load with --again writes it once more).
    const auto changes = [&](const Sheet& sheet) {
        int row = -1;
        sheet.ForEachRow([&](int index, const Sheet::RowCells& cells) {
            if (index > 0 && cells.TextIs(kRecordFile, file))
                row = index;
        });
        return row < 0 ? std::vector<CellChange>{} : NamePlaceInRow(sheet, row, column, {written}, place);
    };
    try {
        // A Load of this dialog holds the lock until it ends: no long wait for it.
        const std::vector<CellChange> changed =
            ChangeBookCells(m_strXlsPath.toStdString(), changes, BookWait{{}, {}, std::chrono::seconds(3)});
        if (!changed.empty())
            m_desktop.ShowMessage(this, QStringLiteral("Upraveno v knize jízd: ") +
                                            QString::fromStdString(ChangedRowsText(changed)));
    } catch (const BookError& e) {
        m_desktop.ShowMessage(this, QString::fromStdString(e.what()));
    }
}

CNamedPlacesDlg* CJizdomatMiniDlg::OpenNamedPlaces(std::optional<std::pair<double, double>> position,
                                                   const QString& address)
{
    auto* places = new CNamedPlacesDlg(m_desktop, DefaultNamedPlacesPath(), this);
    places->setAttribute(Qt::WA_DeleteOnClose);
    if (position)
        places->PrefillPosition(position->first, position->second, address);
    places->open();
    return places;
}

CSummaryDlg* CJizdomatMiniDlg::OpenSummary()
{
    if (m_strXlsPath.isEmpty()) {
        m_desktop.ShowMessage(this, QStringLiteral("Nejprve zvolte sešit knihy jízd."));
        return nullptr;
    }
    auto* summary = new CSummaryDlg(m_desktop, ApplicationName(), QFile::encodeName(m_strXlsPath).toStdString(), this);
    summary->setAttribute(Qt::WA_DeleteOnClose);
    summary->open();
    return summary;
}

void CJizdomatMiniDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // A right click on a line of the list offers to name that trip's places.
    QString recordLine;
    const QPoint onList = m_listRecords->viewport()->mapFrom(this, event->pos());
    if (m_listRecords->viewport()->rect().contains(onList))
        if (const QListWidgetItem* line = m_listRecords->itemAt(onList))
            recordLine = line->text();
    QMenu menu(this);
    AddContextMenuItems(menu, recordLine);
    menu.exec(event->globalPos());
}

}  // namespace jizdomat
