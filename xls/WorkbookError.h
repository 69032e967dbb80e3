// Why the codec could not read or save a workbook file. It says what is wrong
// with the file as a kind (the codec's own or the container's) with the detail
// the kind needs, and what() in a developer's words; the program above the codec
// words that for its user.
#pragma once

#include "compoundfile/BiffBytes.h"
#include "compoundfile/CompoundEntry.h"
#include "safereplace/SaveError.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace jizdomat {

// What the codec found wrong with a workbook, or what stopped it saving one.
enum class WorkbookFault {
    Container,                // the compound file around the workbook: see ContainerFault()
    RecordTooShort,           // a record ends before its fields
    SheetNotWhereStated,      // a sheet's substream does not start where BOUNDSHEET says
    StreamEndsInRecord,       // the workbook stream ends inside a record
    StreamEndsBeforeEof,      // the workbook stream ends before its EOF record
    NotBiff8,                 // the first BOF is no BIFF8 workbook globals BOF
    PasswordProtected,        // a FILEPASS record: the workbook is encrypted
    NoCellFormats,            // no XF record
    SharedTextSplitInChar,    // a CONTINUE splits a shared string inside a character
    SharedTextsEndInText,     // the SST ends inside a string
    SheetEndsBeforeEof,       // a sheet's substream ends before its EOF record
    MultiCellLengthWrong,     // MULRK or MULBLANK of a wrong length
    MultiCellPastLastColumn,  // MULRK or MULBLANK past the last column
    CellOutsideSheet,         // a cell record in a column past the sheet's last
    TooManyFormats,           // no room for another XF record
    NoPath,                   // Save without a path
    SaveFailed,               // the file was not written or replaced: see SaveFailure()
};

// The fault in the words of a developer reading a log.
inline const char* Describe(WorkbookFault fault)
{
    switch (fault) {
    case WorkbookFault::Container:
        return "compound file fault";
    case WorkbookFault::RecordTooShort:
        return "record shorter than its fields";
    case WorkbookFault::SheetNotWhereStated:
        return "sheet substream not at the offset its BOUNDSHEET states";
    case WorkbookFault::StreamEndsInRecord:
        return "workbook stream ends inside a record";
    case WorkbookFault::StreamEndsBeforeEof:
        return "workbook stream ends before its EOF record";
    case WorkbookFault::NotBiff8:
        return "not a BIFF8 workbook";
    case WorkbookFault::PasswordProtected:
        return "workbook is password protected (FILEPASS)";
    case WorkbookFault::NoCellFormats:
        return "workbook has no XF records";
    case WorkbookFault::SharedTextSplitInChar:
        return "shared string split inside a character";
    case WorkbookFault::SharedTextsEndInText:
        return "SST ends inside a string";
    case WorkbookFault::SheetEndsBeforeEof:
        return "sheet substream ends before its EOF record";
    case WorkbookFault::MultiCellLengthWrong:
        return "MULRK or MULBLANK record of a wrong length";
    case WorkbookFault::MultiCellPastLastColumn:
        return "MULRK or MULBLANK record past the last column";
    case WorkbookFault::CellOutsideSheet:
        return "cell record in a column outside the sheet";
    case WorkbookFault::TooManyFormats:
        return "workbook already has as many XF records as Excel allows";
    case WorkbookFault::NoPath:
        return "no path to save to";
    case WorkbookFault::SaveFailed:
        return "cannot write the workbook file";
    }
    return "unknown workbook fault";
}

// Thrown where the codec reads a damaged record, before it knows the file's
// path; Load and GetSheet turn it into a WorkbookError.
class DamagedWorkbook : public biff::DamagedRecord {
public:
    explicit DamagedWorkbook(WorkbookFault fault) : biff::DamagedRecord(Describe(fault)), m_fault(fault) { }
    WorkbookFault Fault() const { return m_fault; }

private:
    WorkbookFault m_fault;
};

// Thrown where the workbook can hold no more of something; Save turns it into
// a WorkbookError.
class WorkbookFull : public std::length_error {
public:
    explicit WorkbookFull(WorkbookFault fault) : std::length_error(Describe(fault)), m_fault(fault) { }
    WorkbookFault Fault() const { return m_fault; }

private:
    WorkbookFault m_fault;
};

class WorkbookError : public std::runtime_error {
public:
    enum class Kind {
        Unreadable,  // the file is there but is no BIFF8 workbook this codec reads
        Unsaved,     // the new file could not be written or put in place
    };

    WorkbookError(Kind kind, std::string path, WorkbookFault fault, std::string detail = {})
        : std::runtime_error(detail.empty() ? std::string(Describe(fault))
                                            : std::string(Describe(fault)) + " (" + detail + ")"),
          m_kind(kind), m_path(std::move(path)), m_fault(fault), m_detail(std::move(detail))
    {
    }
    WorkbookError(Kind kind, std::string path, const biff::CompoundFileError& error)
        : std::runtime_error(error.what()), m_kind(kind), m_path(std::move(path)), m_fault(WorkbookFault::Container),
          m_containerFault(error.Fault()), m_errno(error.Errno()), m_detail(error.Detail())
    {
    }
    WorkbookError(Kind kind, std::string path, const SaveError& error)
        : std::runtime_error(error.what()), m_kind(kind), m_path(std::move(path)), m_fault(WorkbookFault::SaveFailed),
          m_saveFailure(error)
    {
    }
    WorkbookError(Kind kind, std::string path, const biff::DamagedRecord& error)
        : WorkbookError(kind, std::move(path), FaultOf(error))
    {
    }

    Kind WhatFailed() const { return m_kind; }
    const std::string& Path() const { return m_path; }
    WorkbookFault Fault() const { return m_fault; }
    // Meaningful when Fault() is WorkbookFault::Container.
    biff::CompoundFileFault ContainerFault() const { return m_containerFault; }
    // The system's errno behind a container fault; 0 when it reported none.
    int Errno() const { return m_errno; }
    // What the kind needs beside it: an entry's name.
    const std::string& Detail() const { return m_detail; }
    // What the safe replace reported, when the save failed there.
    const std::optional<SaveError>& SaveFailure() const { return m_saveFailure; }

private:
    static WorkbookFault FaultOf(const biff::DamagedRecord& error)
    {
        const auto* found = dynamic_cast<const DamagedWorkbook*>(&error);
        return found != nullptr ? found->Fault() : WorkbookFault::RecordTooShort;
    }

    Kind m_kind;
    std::string m_path;
    WorkbookFault m_fault;
    biff::CompoundFileFault m_containerFault = biff::CompoundFileFault::CannotOpen;
    int m_errno = 0;
    std::string m_detail;
    std::optional<SaveError> m_saveFailure;
};

}  // namespace jizdomat
