// The ids of the main dialog's controls and of the about box's button. Each
// control carries its id as its object name, so tests and tools find it by id.
#pragma once

namespace jizdomat {

enum ControlId : int {
    IDOK = 1,
    IDC_LOAD = 1000,             // "Load"
    IDC_OPEN_WORKBOOK = 1001,    // "Open excel", opens the workbook
    IDC_MAKER_LINK = 1002,       // "KORDEX s.r.o."
    IDC_CHOOSE_WORKBOOK = 1003,  // "Open excel", chooses the workbook
    IDC_SHOW_ROUTE = 1004,       // "Earth"
    IDC_XLS_PATH = 1005,         // the workbook path
    IDC_RECORDS = 1006,          // the record files of the last Load
    IDC_SERVER_OSM = 1007,       // "Open street map"
    IDC_SERVER_MAPQUEST = 1008,  // "Mapquest"
    IDC_ADJUST_TIME = 1009,      // "Upravovat GPS čas na středoevropský"
    IDC_SERVER_OFFLINE = 1010,   // "Offline (bez sítě)"
};

}  // namespace jizdomat
